#include "vi/com/util/spatial/Simplify.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "SpatialTestUtil.h"
#include "vi/com/util/spatial/SimplifyInternal.h"
#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

using testing_spatial::MakeGeometry;
using testing_spatial::MakePart;
using testing_spatial::PartPoints;
using testing_spatial::PointsOf;
typedef std::vector<_VPoint> Pts;

Pts Simplify(const Pts& in, int level) {
  CVArray<_VPoint, _VPoint> src = MakePart(in), dst;
  const int n = smooth_dp(src, dst, level);
  EXPECT_EQ(n, dst.GetSize());
  return PointsOf(dst);
}

// The textbook recursion the iterative marking must reproduce.
void ReferenceMark(const Pts& p, std::vector<int>& flags, int first, int last, double t) {
  if (first + 1 >= last) return;
  double best = -1;
  int split = first;
  for (int i = first + 1; i < last; ++i) {
    const double d = spatial_internal::segment_distance_sq(p[i], p[first], p[last]);
    if (d > best) {
      best = d;
      split = i;
    }
  }
  if (t * t * 100 * 100 <= best) {
    ReferenceMark(p, flags, first, split, t);
    ReferenceMark(p, flags, split, last, t);
  } else {
    for (int i = first + 1; i < last; ++i) flags[i] = 0;
  }
}

Pts ReferenceSimplify(const Pts& p, int level) {
  std::vector<int> flags(p.size(), 1);
  ReferenceMark(p, flags, 0, static_cast<int>(p.size()) - 1, spatial_internal::dp_tolerance(level));
  Pts out;
  for (size_t i = 0; i < p.size(); ++i) {
    if (flags[i]) out.push_back(p[i]);
  }
  return out;
}

TEST(SmoothDpTest, ToleranceByLevel) {
  EXPECT_EQ(spatial_internal::dp_tolerance(18), 4.0);
  EXPECT_EQ(spatial_internal::dp_tolerance(17), 8.0);
  EXPECT_EQ(spatial_internal::dp_tolerance(10), 1024.0);
  EXPECT_EQ(spatial_internal::dp_tolerance(22), 0.25);
}

TEST(SmoothDpTest, SegmentDistance) {
  const struct {
    _VPoint p, a, b;
    double d;
  } cases[] = {
      {{5, 3}, {0, 0}, {10, 0}, 9.0},    // perpendicular
      {{-3, 4}, {0, 0}, {10, 0}, 25.0},  // before A
      {{13, 4}, {0, 0}, {10, 0}, 25.0},  // beyond B
      {{3, 4}, {1, 1}, {1, 1}, 13.0},    // degenerate segment
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(spatial_internal::segment_distance_sq(c.p, c.a, c.b), c.d);
}

TEST(SmoothDpTest, StraightLinesKeepTheirEnds) {
  for (int n : {2, 3, 17, 1000}) {
    for (int level : {1, 10, 18, 22}) {
      SCOPED_TRACE(testing::Message() << n << " points, level " << level);
      Pts line;
      for (int i = 0; i < n; ++i) line.push_back(_VPoint{i * 70, -i * 30});
      EXPECT_EQ(Simplify(line, level), (Pts{line.front(), line.back()}));
    }
  }
}

TEST(SmoothDpTest, ThresholdAtLevel18) {
  EXPECT_EQ(Simplify({{0, 0}, {1000, 399}, {2000, 0}}, 18), (Pts{{0, 0}, {2000, 0}}));
  EXPECT_EQ(Simplify({{0, 0}, {1000, 400}, {2000, 0}}, 18), (Pts{{0, 0}, {1000, 400}, {2000, 0}}));
  // One level coarser doubles the tolerance.
  EXPECT_EQ(Simplify({{0, 0}, {1000, 799}, {2000, 0}}, 17), (Pts{{0, 0}, {2000, 0}}));
  EXPECT_EQ(Simplify({{0, 0}, {1000, 800}, {2000, 0}}, 17), (Pts{{0, 0}, {1000, 800}, {2000, 0}}));
}

TEST(SmoothDpTest, EarliestFarthestPointWinsTies) {
  // Both interior points lie 500 from the chord; splitting at the first
  // leaves the second 242 from the new chord, so it is dropped.
  EXPECT_EQ(Simplify({{0, 0}, {1000, 500}, {2000, 500}, {3000, 0}}, 18),
            (Pts{{0, 0}, {1000, 500}, {3000, 0}}));
}

TEST(SmoothDpTest, ArrayFormRejectsShortInputAndKeepsDst) {
  CVArray<_VPoint, _VPoint> one = MakePart({{1, 1}}), dst = MakePart({{9, 9}});
  EXPECT_EQ(smooth_dp(one, dst, 18), -1);
  EXPECT_EQ(PointsOf(dst), (Pts{{9, 9}}));
  CVArray<_VPoint, _VPoint> none;
  EXPECT_EQ(smooth_dp(none, dst, 18), -1);

  CVArray<_VPoint, _VPoint> src = MakePart({{0, 0}, {5, 5}, {10, 0}});
  {
    CVMemFailureScopeForTesting fail(1);  // the flag buffer
    EXPECT_EQ(smooth_dp(src, dst, 18), -1);
  }
  EXPECT_EQ(PointsOf(dst), (Pts{{9, 9}}));

  // src and dst may be one array.
  EXPECT_EQ(smooth_dp(src, src, 18), 2);
  EXPECT_EQ(PointsOf(src), (Pts{{0, 0}, {10, 0}}));
}

TEST(SmoothDpTest, MatchesTheRecursiveDefinition) {
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    const int n = 2 + static_cast<int>(rng() % 3000);
    Pts line;
    int32_t x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
      x += static_cast<int32_t>(rng() % 2001) - 1000;
      y += static_cast<int32_t>(rng() % 2001) - 1000;
      line.push_back(_VPoint{x, y});
    }
    for (int level : {8, 14, 18, 21}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " level " << level);
      EXPECT_EQ(Simplify(line, level), ReferenceSimplify(line, level));
    }
  }
  // A sawtooth: every split peels off one point, the deepest recursion.
  Pts saw;
  for (int i = 0; i < 500; ++i) saw.push_back(_VPoint{i * 100, (i % 2) * 100000});
  EXPECT_EQ(Simplify(saw, 18), ReferenceSimplify(saw, 18));
}

// Long ranges search their farthest point through bounding boxes of blocks
// of points; the kept points must stay those of the plain scan, also where
// distances tie (the earliest index wins), where coordinates are large
// enough for the products to round, and where every split peels off one
// point.
TEST(SmoothDpTest, LongRangesMatchTheRecursiveDefinition) {
  std::mt19937 rng(23);
  auto walk = [&rng](int n, int32_t step, int32_t x0, int32_t y0) {
    Pts line;
    int32_t x = x0, y = y0;
    for (int i = 0; i < n; ++i) {
      x += static_cast<int32_t>(rng() % (2 * step + 1)) - step;
      y += static_cast<int32_t>(rng() % (2 * step + 1)) - step;
      line.push_back(_VPoint{x, y});
    }
    return line;
  };
  Pts growingZigzag, flatTops, plateau, wide, arc, outline;
  // Distances that keep rising along a range (every point a new farthest
  // one) and then fall: an arc, and a wobbly outline walked round three
  // times like the border line of the benchmarks.
  for (int i = 0; i < 3000; ++i) {
    const double a = 3.141592653589793 * i / 2999;
    arc.push_back(_VPoint{static_cast<int32_t>(50000000 * std::cos(a)),
                          static_cast<int32_t>(50000000 * std::sin(a))});
  }
  for (int lap = 0; lap < 3; ++lap) {
    for (int k = 0; k < 2000; ++k) {
      const double a = 6.283185307179586 * k / 2000;
      const int32_t wobble = static_cast<int32_t>(rng() % 40001) - 20000;
      outline.push_back(_VPoint{static_cast<int32_t>(40000000 * std::cos(a)) + wobble,
                                static_cast<int32_t>(30000000 * std::sin(3 * a + 1)) + wobble});
    }
  }
  for (int i = 0; i < 6000; ++i) {
    growingZigzag.push_back(_VPoint{100 * i, (i % 2 ? -50 : 50) * i});
    // Runs of points at one height: many exactly equal distances.
    flatTops.push_back(_VPoint{1000 * i, ((i / 7) % 2) * 400000});
    plateau.push_back(_VPoint{10 * i, i == 0 || i == 5999 ? 0 : 777777});
  }
  // Corners of the coordinate range: products far beyond 2^53.
  for (int i = 0; i < 5000; ++i) {
    const int32_t big = 2147483647 - static_cast<int32_t>(rng() % 1000000);
    wide.push_back(_VPoint{i % 2 ? big : -big, static_cast<int32_t>(rng() % 2000001) - 1000000});
  }
  const struct {
    const char* name;
    Pts line;
  } cases[] = {
      {"random walk", walk(20000, 1000, 0, 0)},
      {"walk in MV-09 centimetres", walk(20000, 5000, 1295000000, 480000000)},
      {"walk near the coordinate limit", walk(5000, 1000000, 2000000000, -2000000000)},
      {"growing zigzag", growingZigzag},
      {"flat tops", flatTops},
      {"plateau", plateau},
      {"alternating extremes", wide},
      {"arc", arc},
      {"outline walked round", outline},
  };
  for (const auto& c : cases) {
    for (int level : {6, 12, 18, 22}) {
      SCOPED_TRACE(testing::Message() << c.name << " level " << level);
      EXPECT_EQ(Simplify(c.line, level), ReferenceSimplify(c.line, level));
    }
  }
}

struct StackRun {
  const CVArray<_VPoint, _VPoint>* src;
  CVArray<_VPoint, _VPoint>* dst;
  int result;
};

void* RunSmoothDp(void* arg) {
  StackRun* run = static_cast<StackRun*>(arg);
  run->result = smooth_dp(*run->src, *run->dst, 18);
  return nullptr;
}

// Runs smooth_dp on a thread whose stack is far smaller than a recursion
// over the input would need.
int SmoothOnSmallStack(const CVArray<_VPoint, _VPoint>& src, CVArray<_VPoint, _VPoint>& dst) {
  StackRun run{&src, &dst, -100};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attr, RunSmoothDp, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return run.result;
}

TEST(SmoothDpTest, DeepSplitsNeedNoDeepStack) {
  // About 12 000 splits deep: a recursion of that depth overflows a 256 KB
  // stack.
  Pts saw;
  for (int i = 0; i < 12000; ++i) saw.push_back(_VPoint{i * 100, (i % 2) * 100000});
  CVArray<_VPoint, _VPoint> src = MakePart(saw), dst;
  const Pts expected = ReferenceSimplify(saw, 18);  // on the main thread's big stack
  EXPECT_GT(expected.size(), 11000u);
  EXPECT_EQ(SmoothOnSmallStack(src, dst), static_cast<int>(expected.size()));
  EXPECT_EQ(PointsOf(dst), expected);
}

TEST(SmoothDpTest, MillionPointLine) {
  std::mt19937 rng(11);
  const int n = 1000000;
  CVArray<_VPoint, _VPoint> walk;
  walk.SetSize(n);
  int32_t x = 0, y = 0;
  for (int i = 0; i < n; ++i) {
    x += static_cast<int32_t>(rng() % 1001);
    y += static_cast<int32_t>(rng() % 1001) - 500;
    walk[i] = _VPoint{x, y};
  }
  CVArray<_VPoint, _VPoint> dst;
  const int kept = SmoothOnSmallStack(walk, dst);
  ASSERT_GE(kept, 2);
  EXPECT_LT(kept, n);
  EXPECT_EQ(dst[0], walk[0]);
  EXPECT_EQ(dst[kept - 1], walk[n - 1]);

  CVArray<_VPoint, _VPoint> straight;
  straight.SetSize(n);
  for (int i = 0; i < n; ++i) straight[i] = _VPoint{i, 2 * i};
  EXPECT_EQ(SmoothOnSmallStack(straight, dst), 2);
}

TEST(SmoothDpTest, ComplexFormLevelsAndParts) {
  CComplexPt src = MakeGeometry(2, {{{0, 0}, {1000, 399}, {2000, 0}}, {}, {{5, 5}}, {{0, 0}, {1, 1}}},
                                tagMBR{0, 0, 2000, 399});
  for (int level : {0, 23, -5}) {
    SCOPED_TRACE(level);
    CComplexPt dst = MakeGeometry(3, {{{7, 7}}}, tagMBR{1, 1, 1, 1});
    EXPECT_EQ(smooth_dp(&src, level, &dst, 0), 0);
    EXPECT_EQ(dst.GetType(), 3);
    EXPECT_EQ(dst.GetPartSize(), 1);
  }
  EXPECT_EQ(smooth_dp(nullptr, 18, &src, 0), 0);
  EXPECT_EQ(smooth_dp(&src, 18, nullptr, 0), 0);

  CComplexPt dst = MakeGeometry(1, {{{7, 7}}});
  // The empty and the one-point part contribute nothing; dst is appended to.
  EXPECT_EQ(smooth_dp(&src, 18, &dst, 0), 3);
  EXPECT_EQ(dst.GetType(), 2);
  EXPECT_EQ(dst.GetMBR(), (tagMBR{0, 0, 2000, 399}));
  EXPECT_EQ(PartPoints(dst, 0), (Pts{{7, 7}}));
  EXPECT_EQ(PartPoints(dst, 1), (Pts{{0, 0}, {2000, 0}}));
  EXPECT_EQ(PartPoints(dst, 2), (Pts{{0, 0}, {1, 1}}));

  CComplexPt edge1 = MakeGeometry(2, {{{0, 0}, {1, 1}}});
  CComplexPt out1, out22;
  EXPECT_EQ(smooth_dp(&edge1, 1, &out1, 0), 1);
  EXPECT_EQ(smooth_dp(&edge1, 22, &out22, 0), 1);
}

TEST(SmoothDpTest, OriginFirstKeepsTheOrigin) {
  CComplexPt src = MakeGeometry(2, {{{5000, 6000}, {0, 0}, {100, 1}, {200, 0}}, {{9, 9}, {1, 1}}, {{3, 3}}});
  CComplexPt dst;
  EXPECT_EQ(smooth_dp(&src, 18, &dst, 1), 3);
  EXPECT_EQ(PartPoints(dst, 0), (Pts{{5000, 6000}, {0, 0}, {200, 0}}));
  EXPECT_EQ(PartPoints(dst, 1), (Pts{{9, 9}}));  // one relative point: origin alone
  EXPECT_EQ(PartPoints(dst, 2), (Pts{{3, 3}}));

  // Without originFirst the absolute origin would take part in the split.
  CComplexPt plain;
  smooth_dp(&src, 18, &plain, 0);
  EXPECT_NE(PartPoints(plain, 0), PartPoints(dst, 0));
}

TEST(SmoothDpExTest, RangeOnly) {
  CComplexPt src = MakeGeometry(3, {{{-1, -1}, {0, 0}, {1000, 399}, {2000, 0}, {5, 5}}, {{0, 0}, {1, 1}, {9, 9}}},
                                tagMBR{1, 2, 3, 4});
  CComplexPt dst;
  EXPECT_EQ(smooth_dp_ex(&src, 1, 3, 18, &dst), 2);
  EXPECT_EQ(dst.GetType(), 3);
  EXPECT_EQ(dst.GetMBR(), (tagMBR{1, 2, 3, 4}));
  EXPECT_EQ(PartPoints(dst, 0), (Pts{{0, 0}, {2000, 0}}));
  // The second part ends inside the range: its points 1..2 are used.
  EXPECT_EQ(PartPoints(dst, 1), (Pts{{1, 1}, {9, 9}}));

  const struct {
    int start, count, level;
  } rejected[] = {{0, 3, 21}, {0, 3, 0}, {-1, 3, 18}, {0, 0, 18}, {0, -2, 18}};
  for (const auto& c : rejected) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.count << " " << c.level);
    CComplexPt untouched;
    EXPECT_EQ(smooth_dp_ex(&src, c.start, c.count, c.level, &untouched), 0);
    EXPECT_EQ(untouched.GetType(), 0);
  }
  CComplexPt level20;
  EXPECT_EQ(smooth_dp_ex(&src, 0, 2, 20, &level20), 2);
  CComplexPt single;
  EXPECT_EQ(smooth_dp_ex(&src, 0, 1, 18, &single), 0);  // count < 2: no part
  EXPECT_EQ(single.GetType(), 3);
  EXPECT_EQ(smooth_dp_ex(nullptr, 0, 2, 18, &single), 0);
  EXPECT_EQ(smooth_dp_ex(&src, 0, 2, 18, nullptr), 0);
}

}  // namespace
}  // namespace _mirvo_vi
