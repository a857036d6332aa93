#include "vi/com/util/spatial/Clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "SpatialTestUtil.h"
#include "vi/com/util/spatial/ClipInternal.h"

namespace _mirvo_vi {
namespace {

using spatial_internal::clip_part;
using spatial_internal::clip_segment;
using testing_spatial::MakeGeometry;
using testing_spatial::MakePart;
using testing_spatial::PartPoints;
using testing_spatial::PointsOf;
typedef std::vector<_VPoint> Pts;

const tagMBR kRect{0, 0, 20, 20};

TEST(ClipSegmentTest, Codes) {
  const struct {
    _VPoint p0, p1;
    int code;
    _VPoint q0, q1;
  } cases[] = {
      {{-10, 5}, {10, 5}, 1, {0, 5}, {10, 5}},
      {{5, 5}, {30, 5}, 10, {5, 5}, {20, 5}},
      {{-10, 5}, {30, 5}, 11, {0, 5}, {20, 5}},
      {{-10, -10}, {-5, 30}, -1, {-10, -10}, {-5, 30}},
      {{5, 5}, {15, 15}, 0, {5, 5}, {15, 15}},
      {{0, 0}, {20, 20}, 0, {0, 0}, {20, 20}},       // on the boundary counts as inside
      {{0, 25}, {0, -5}, 11, {0, 20}, {0, 0}},       // along the left edge
      {{-5, 30}, {5, 30}, -1, {-5, 30}, {5, 30}},    // parallel, above
      {{7, 7}, {7, 7}, 0, {7, 7}, {7, 7}},           // a point inside
      {{30, 10}, {10, 30}, 11, {20, 20}, {20, 20}},  // touches a corner
      {{-5, 10}, {10, -5}, 11, {0, 5}, {5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p0.x << "," << c.p0.y << ")-(" << c.p1.x << "," << c.p1.y << ")");
    _VPoint q0{99, 99}, q1{99, 99};
    EXPECT_EQ(clip_segment(c.p0, c.p1, kRect, q0, q1), c.code);
    EXPECT_EQ(q0, c.q0);
    EXPECT_EQ(q1, c.q1);
  }
}

TEST(ClipSegmentTest, MovedPointsTruncateTowardZero) {
  _VPoint q0, q1;
  // Enters the left edge at y = 1/3: truncated to 0.
  EXPECT_EQ(clip_segment(_VPoint{-1, 0}, _VPoint{2, 1}, kRect, q0, q1), 1);
  EXPECT_EQ(q0, (_VPoint{0, 0}));
  // Leaves through the bottom at x = -2/3 from a negative side: toward zero.
  const tagMBR neg{-10, -10, 10, 10};
  EXPECT_EQ(clip_segment(_VPoint{-1, 0}, _VPoint{-2, -30}, neg, q0, q1), 10);
  EXPECT_EQ(q1, (_VPoint{-1, -10}));
}

TEST(ClipPartTest, JoinsInsidePiecesInOnePart) {
  CVArray<_VPoint, _VPoint> src = MakePart({{-10, 5}, {10, 5}, {30, 5}, {30, 15}, {10, 15}}), out;
  EXPECT_EQ(clip_part(src, kRect, out), 5);
  EXPECT_EQ(PointsOf(out), (Pts{{0, 5}, {10, 5}, {20, 5}, {20, 15}, {10, 15}}));

  const struct {
    Pts in;
    Pts out;
  } cases[] = {
      {{{1, 1}, {2, 2}, {3, 3}}, {{1, 1}, {2, 2}, {3, 3}}},          // all inside
      {{{-5, -5}, {-1, -1}}, {}},                                      // all outside
      {{{5, 5}, {30, 5}, {40, 5}}, {{5, 5}, {20, 5}}},                 // leaves, stays out
      {{{-10, 5}, {-5, 5}, {10, 5}}, {{0, 5}, {10, 5}}},               // enters at the last segment
      {{{-10, 5}, {30, 5}, {30, 10}, {-10, 10}}, {{0, 5}, {20, 5}, {20, 10}, {0, 10}}},
  };
  for (const auto& c : cases) {
    CVArray<_VPoint, _VPoint> in = MakePart(c.in), o = MakePart({{9, 9}});
    EXPECT_EQ(clip_part(in, kRect, o), static_cast<int>(c.out.size()));
    EXPECT_EQ(PointsOf(o), c.out);
  }
  CVArray<_VPoint, _VPoint> one = MakePart({{1, 1}});
  EXPECT_EQ(clip_part(one, kRect, out), -1);
  EXPECT_EQ(out.GetSize(), 0);
}

// Runs inside or beyond a side are passed four points at a time; the result
// must be the point-by-point loop's: on random walks through rectangles of
// every size, with points on the boundary lines and long runs on each side.
TEST(ClipPartTest, BlocksOfFourGiveThePointByPointResult) {
  std::mt19937 rng(83);
  for (int round = 0; round < 300; ++round) {
    const int n = 2 + static_cast<int>(rng() % 3000);
    const int step = 1 + static_cast<int>(rng() % 50);
    std::vector<_VPoint> line;
    int32_t x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
      // Mostly small steps, now and then a stay on one coordinate (points
      // on a boundary line) or a jump.
      const unsigned k = rng() % 16;
      if (k != 0) x += static_cast<int32_t>(rng() % (2 * step + 1)) - step;
      if (k != 1) y += static_cast<int32_t>(rng() % (2 * step + 1)) - step;
      if (k == 2) x += static_cast<int32_t>(rng() % 2001) - 1000;
      line.push_back(_VPoint{x, y});
    }
    const int32_t cx = line[rng() % n].x, cy = line[rng() % n].y;
    const int32_t w = static_cast<int32_t>(rng() % 400), h = static_cast<int32_t>(rng() % 400);
    const tagMBR rect = {cx - w, cy - h, cx + w, cy + h};
    SCOPED_TRACE(testing::Message() << "round " << round << " points " << n);
    CVArray<_VPoint, _VPoint> src = MakePart(line), blocks, plain;
    EXPECT_EQ(clip_part(src, rect, blocks, true), clip_part(src, rect, plain, false));
    EXPECT_EQ(PointsOf(blocks), PointsOf(plain));
  }
}

TEST(LineClipTest, PartsAndErrors) {
  CComplexPt src = MakeGeometry(2,
                                {{{-10, 5}, {10, 5}, {30, 5}, {30, 15}, {10, 15}},
                                 {{-5, -5}, {-1, -1}},
                                 {{1, 1}, {2, 2}}},
                                tagMBR{-10, -5, 30, 15});
  CComplexPt dst = MakeGeometry(3, {{{9, 9}}}, tagMBR{1, 1, 1, 1});
  EXPECT_EQ(line_clip(&src, kRect, &dst), 2);
  EXPECT_EQ(dst.GetType(), 0);
  EXPECT_EQ(dst.GetMBR(), (tagMBR{0, 0, 0, 0}));
  EXPECT_EQ(PartPoints(dst, 0), (Pts{{0, 5}, {10, 5}, {20, 5}, {20, 15}, {10, 15}}));
  EXPECT_EQ(PartPoints(dst, 1), (Pts{{1, 1}, {2, 2}}));

  CComplexPt bad = MakeGeometry(2, {{{1, 1}, {2, 2}}, {{3, 3}}, {{4, 4}, {5, 5}}});
  EXPECT_EQ(line_clip(&bad, kRect, &dst), -2);
  EXPECT_EQ(dst.GetPartSize(), 1);  // the part before the failure stays
  EXPECT_EQ(line_clip(nullptr, kRect, &dst), -1);
  EXPECT_EQ(line_clip(&src, kRect, nullptr), -1);

  CComplexPt self = src;
  EXPECT_EQ(line_clip(&self, kRect, &self), 2);
  EXPECT_EQ(PartPoints(self, 1), (Pts{{1, 1}, {2, 2}}));
}

// Liang-Barsky edge by edge, without the shortcuts clip_segment and
// clip_part take for segments with both ends inside or beyond one side.
int ReferenceSegment(_VPoint p0, _VPoint p1, const tagMBR& r, _VPoint& q0, _VPoint& q1) {
  q0 = p0;
  q1 = p1;
  double u1 = 0, u2 = 1;
  const double dx = static_cast<double>(p1.x) - p0.x, dy = static_cast<double>(p1.y) - p0.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(p0.x) - r.xmin, static_cast<double>(r.xmax) - p0.x,
                       static_cast<double>(p0.y) - r.ymin, static_cast<double>(r.ymax) - p0.y};
  for (int e = 0; e < 4; ++e) {
    if (-1e-5 < p[e] && p[e] < 1e-5) {
      if (q[e] < 0) return -1;
    } else if (p[e] < 0) {
      u1 = std::max(u1, q[e] / p[e]);
    } else {
      u2 = std::min(u2, q[e] / p[e]);
    }
    if (u1 > u2) return -1;
  }
  int code = 0;
  if (u2 < 1) {
    q1 = _VPoint{static_cast<int32_t>(p0.x + dx * u2), static_cast<int32_t>(p0.y + dy * u2)};
    code += 10;
  }
  if (u1 > 0) {
    q0 = _VPoint{static_cast<int32_t>(p0.x + dx * u1), static_cast<int32_t>(p0.y + dy * u1)};
    code += 1;
  }
  return code;
}

// The run walk of one part: -2 for an entry that does not start a run.
int ReferencePart(const Pts& src, const tagMBR& r, Pts& out) {
  out.clear();
  const int n = static_cast<int>(src.size());
  int d = 0;
  _VPoint s = src[0];
  auto appendRun = [&](int endBefore, _VPoint last) {
    out.push_back(s);
    for (int k = d + 1; k < endBefore; ++k) out.push_back(src[k]);
    out.push_back(last);
  };
  for (int i = 1; i < n; ++i) {
    _VPoint q0, q1;
    const int code = ReferenceSegment(src[i - 1], src[i], r, q0, q1);
    bool appended = false;
    if (code == -1) {
      d = i;
      s = src[i];
    } else if (code == 1 || code == 11 || code == 10) {
      if (code != 10) {
        if (i != d + 1) return -2;
        s = q0;
      }
      if (code != 1) {
        appendRun(i, q1);
        d = i;
        s = src[i];
        appended = true;
      }
    }
    if (i == n - 1 && code != -1 && !appended) appendRun(n - 1, src[n - 1]);
  }
  return static_cast<int>(out.size());
}

TEST(LineClipTest, MatchesTheSegmentBySegmentWalk) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    // Small coordinates around a small rectangle put many points on its
    // boundary lines and corners.
    const bool small = round % 3 == 0;
    const tagMBR rect = small ? kRect : tagMBR{100, 200, 700, 600};
    const int span = small ? 50 : 1020;
    const int n = 2 + static_cast<int>(rng() % 11);
    Pts line;
    for (int i = 0; i < n; ++i) {
      line.push_back(_VPoint{static_cast<int32_t>(rng() % span) - 10, static_cast<int32_t>(rng() % span) - 10});
    }
    Pts expected;
    const int reference = ReferencePart(line, rect, expected);
    CComplexPt src = MakeGeometry(2, {line}), dst;
    SCOPED_TRACE(testing::Message() << "round " << round);
    if (reference < 0) {
      EXPECT_EQ(line_clip(&src, rect, &dst), -2);
    } else {
      EXPECT_EQ(line_clip(&src, rect, &dst), expected.empty() ? 0 : 1);
      EXPECT_EQ(PartPoints(dst, 0), expected);
    }
  }
}

TEST(PointClipTest, StrictlyInside) {
  CComplexPt src = MakeGeometry(1, {{{0, 5}, {5, 5}, {20, 5}, {5, 0}, {5, 20}, {19, 19}}, {{0, 0}}, {{-1, 3}}},
                                tagMBR{0, 0, 20, 20});
  CComplexPt dst = MakeGeometry(2, {{{9, 9}}}, tagMBR{1, 1, 1, 1});
  EXPECT_EQ(point_clip(&src, kRect, &dst), 1);
  EXPECT_EQ(PartPoints(dst, 0), (Pts{{5, 5}, {19, 19}}));
  EXPECT_EQ(dst.GetType(), 0);
  EXPECT_EQ(dst.GetMBR(), (tagMBR{0, 0, 0, 0}));
  EXPECT_EQ(point_clip(nullptr, kRect, &dst), -1);
  EXPECT_EQ(point_clip(&src, kRect, nullptr), -1);
}

}  // namespace
}  // namespace _mirvo_vi
