#include "vi/com/util/spatial/Simplify.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SpatialTestUtil.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/SimplifyInternal.h"
#include "vi/vos/VMem.h"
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

// ---- Against the previous marking: the farthest points are found with SSE2
// (two points per step, no branch on the distances), ranges are taken a
// generation at a time and one-point ranges decided in pairs. The kept
// points must stay exactly those of the previous code, kept here verbatim
// as the reference (only its namespace and file tag differ), on both paths.
namespace previous {

constexpr const char* kPreviousFile = "tests/engine/dev/src/vi/com/util/spatial/Simplify_test";
using spatial_internal::segment_distance_sq;

struct Range {
  int first;
  int last;
};

// The farthest interior point of one range from its chord: the largest
// segment_distance_sq, the earliest index among equal values.
struct Farthest {
  double best = -1;
  int split;
};

// The terms of one chord a-b, taken once for all the points measured.
struct Chord {
  _VPoint a, b;
  double abx, aby, n;
  bool degenerate;

  Chord(_VPoint from, _VPoint to) : a(from), b(to) {
    abx = static_cast<double>(a.x) - b.x;
    aby = static_cast<double>(a.y) - b.y;
    n = abx * abx + aby * aby;
    degenerate = n > -1e-5 && n < 1e-5;
  }

  // segment_distance_sq(p, a, b), the same double bit for bit.
  double Distance(double px, double py) const {
    const double apx = a.x - px, apy = a.y - py;
    if (degenerate) return apx * apx + apy * apy;
    const double dot = abx * apx + aby * apy;
    if (dot > n || dot < 0) {
      const double bpx = b.x - px, bpy = b.y - py;
      const double da = apx * apx + apy * apy, db = bpx * bpx + bpy * bpy;
      return da < db ? da : db;
    }
    const double cross = abx * apy - aby * apx;
    return cross * cross / n;
  }
};

// Scans points [lo, hi] against the chord into `f`, in index order: a value
// replaces the best when greater, or equal at an earlier index (the scan may
// come after a later part of the range). The values compared are those of
// segment_distance_sq bit for bit, with fewer divisions:
// - with integer coordinates every product and sum is a whole number, so
//   r = dot / n lies outside [0, 1] exactly when dot < 0 or dot > n;
// - in the perpendicular case the quotient cross^2 / n grows with cross^2
//   (n is fixed for the scan), so cross^2 is compared with two bounds taken
//   from the best so far, `skipUpTo` and `takeAbove`, each with a relative
//   margin of 1e-12 that covers the rounding of the bounds and of both
//   quotients: at or below the first the quotient is surely below the best,
//   above the second surely above it. Only between them is it divided and
//   compared exactly. A point taken above `takeAbove` keeps its cross^2
//   (`pendingCc`) and is divided only when another comparison needs the
//   best's value or the scan ends: along a range whose distances keep
//   rising, every point is a new best, and a division per point (on the
//   chain that forms the next bounds) was most of the scan's time.
void ScanRange(const _VPoint* points, const Chord& c, int lo, int hi, Farthest& f) {
  const double ax = c.a.x, ay = c.a.y, bx = c.b.x, by = c.b.y;
  const double abx = c.abx, aby = c.aby, n = c.n;
  double best = f.best;
  int split = f.split;
  bool pending = false;  // best is pendingCc / n, not formed yet
  double pendingCc = 0;
  double skipUpTo = best * n * (1 - 1e-12);
  double takeAbove = best * n * (1 + 1e-12);
  for (int i = lo; i <= hi; ++i) {
    const _VPoint p = points[i];
    const double apx = ax - p.x, apy = ay - p.y;
    double d;
    if (c.degenerate) {
      d = apx * apx + apy * apy;
    } else {
      const double dot = abx * apx + aby * apy;
      if (dot > n || dot < 0) {
        const double bpx = bx - p.x, bpy = by - p.y;
        const double da = apx * apx + apy * apy, db = bpx * bpx + bpy * bpy;
        d = da < db ? da : db;
      } else {
        const double cross = abx * apy - aby * apx;
        const double cc = cross * cross;
        if (cc <= skipUpTo) continue;
        if (cc > takeAbove) {
          pending = true;
          pendingCc = cc;
          split = i;
          skipUpTo = cc * (1 - 1e-12);
          takeAbove = cc * (1 + 1e-12);
          continue;
        }
        d = cc / n;
      }
    }
    if (pending) {
      best = pendingCc / n;
      pending = false;
    }
    if (d > best || (d == best && i < split)) {
      best = d;
      split = i;
      skipUpTo = best * n * (1 - 1e-12);
      takeAbove = best * n * (1 + 1e-12);
    }
  }
  if (pending) best = pendingCc / n;
  f.best = best;
  f.split = split;
}

// Bounding boxes of the points in blocks of kBlock, and of runs of 2^k
// blocks above them (a complete binary tree over the blocks), for the
// farthest-point search of long ranges. The squared distance from a segment
// is a convex function of the point, so over a box it is largest at a
// corner: a subtree whose corners all lie (with a rounding margin) nearer
// than the best point found so far cannot hold the farthest point and is
// skipped. Children are visited farther corner first, so the best value
// rises early. This keeps the search near O(log n) per range where the plain
// scan is O(n), so a zigzag that peels one point off per split (n splits)
// takes O(n log n) instead of O(n^2). Owns its arrays (CVMem);
// thread-compatible.
class BoxTree {
 public:
  static constexpr int kBlock = 32;

  BoxTree() = default;
  BoxTree(const BoxTree&) = delete;
  BoxTree& operator=(const BoxTree&) = delete;
  ~BoxTree() { CVMem::Deallocate(boxes_); }

  // Builds the tree over points [first, last]; false when out of memory.
  bool Build(const _VPoint* points, int first, int last) {
    points_ = points;
    first_ = first;
    const long long count = static_cast<long long>(last) - first + 1;
    const long long blocks = (count + kBlock - 1) / kBlock;
    leaves_ = 1;
    while (leaves_ < blocks) leaves_ *= 2;
    if (2LL * leaves_ * static_cast<long long>(sizeof(Box)) > 0x7FFFFFFFLL) return false;
    boxes_ = static_cast<Box*>(CVMem::Allocate(
        static_cast<unsigned int>(2 * leaves_ * sizeof(Box)), kPreviousFile, __LINE__));
    if (boxes_ == nullptr) return false;
    for (long long b = 0; b < leaves_; ++b) {
      Box& box = boxes_[leaves_ + b];
      box = Box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      const long long lo = first + b * kBlock;
      const long long hi = lo + kBlock - 1 < last ? lo + kBlock - 1 : last;
      for (long long i = lo; i <= hi; ++i) box.Add(points[i]);
    }
    for (long long k = leaves_ - 1; k >= 1; --k) {
      boxes_[k] = boxes_[2 * k];
      boxes_[k].Add(boxes_[2 * k + 1]);
    }
    return true;
  }

  // The farthest point of [lo, hi] from the chord into `f`.
  void Search(const Chord& c, int lo, int hi, Farthest& f) const {
    Visit(1, 0, leaves_ - 1, c, lo - first_, hi - first_, f);
  }

 private:
  struct Box {
    int32_t xmin, ymin, xmax, ymax;
    void Add(_VPoint p) {
      if (p.x < xmin) xmin = p.x;
      if (p.x > xmax) xmax = p.x;
      if (p.y < ymin) ymin = p.y;
      if (p.y > ymax) ymax = p.y;
    }
    void Add(const Box& o) {
      if (o.xmin < xmin) xmin = o.xmin;
      if (o.xmax > xmax) xmax = o.xmax;
      if (o.ymin < ymin) ymin = o.ymin;
      if (o.ymax > ymax) ymax = o.ymax;
    }
    bool Empty() const { return xmin > xmax; }
  };

  // Above every computed distance of a point in `box`: the largest corner
  // value plus a margin for the rounding of both values (coordinates below
  // 2^31 give errors far below one unit of the distance, plus a relative
  // 2^-50).
  static double Bound(const Chord& c, const Box& box) {
    double u = c.Distance(box.xmin, box.ymin);
    u = std::max(u, c.Distance(box.xmin, box.ymax));
    u = std::max(u, c.Distance(box.xmax, box.ymin));
    u = std::max(u, c.Distance(box.xmax, box.ymax));
    return u + u * 1e-9 + 1e-5 * std::sqrt(u) + 1.0;
  }

  // Node k covers blocks [bl, bh]; the query is points [lo, hi] relative to
  // first_.
  void Visit(long long k, long long bl, long long bh, const Chord& c, long long lo, long long hi,
             Farthest& f) const {
    if (bl == bh) {
      const long long s = bl * kBlock, e = s + kBlock - 1;
      const long long from = s > lo ? s : lo, to = e < hi ? e : hi;
      if (from <= to) {
        ScanRange(points_, c, static_cast<int>(first_ + from), static_cast<int>(first_ + to), f);
      }
      return;
    }
    const long long mid = (bl + bh) / 2;
    long long child[2] = {2 * k, 2 * k + 1};
    long long cl[2] = {bl, mid + 1}, ch[2] = {mid, bh};
    double bound[2];
    bool live[2];
    for (int s = 0; s < 2; ++s) {
      const long long ps = cl[s] * kBlock, pe = (ch[s] + 1) * kBlock - 1;
      live[s] = !(pe < lo || ps > hi) && !boxes_[child[s]].Empty();
      bound[s] = live[s] ? Bound(c, boxes_[child[s]]) : -1;
    }
    const int order[2] = {bound[1] > bound[0] ? 1 : 0, bound[1] > bound[0] ? 0 : 1};
    for (int o : order) {
      if (!live[o] || bound[o] < f.best) continue;
      Visit(child[o], cl[o], ch[o], c, lo, hi, f);
    }
  }

  const _VPoint* points_ = nullptr;
  int first_ = 0;
  long long leaves_ = 0;
  Box* boxes_ = nullptr;
};

// Ranges with fewer interior points than this are scanned plainly: the box
// tree pays only for long ranges.
constexpr int kTreeRange = 2048;

template <class Flag>
bool DpMark(const _VPoint* points, Flag* flags, int first, int last, double t) {
  if (first + 1 >= last) return true;
  const double threshold = t * t * 100 * 100;
  // Pending ranges each span at least two segments and have disjoint
  // interiors, so this many slots always suffice.
  const long long slots = (static_cast<long long>(last) - first) / 2 + 1;
  if (slots * static_cast<long long>(sizeof(Range)) > 0x7FFFFFFFLL) return false;
  Range* stack = static_cast<Range*>(
      CVMem::Allocate(static_cast<unsigned int>(slots * sizeof(Range)), kPreviousFile, __LINE__));
  if (stack == nullptr) return false;
  BoxTree tree;
  if (last - first - 1 >= kTreeRange && !tree.Build(points, first, last)) {
    CVMem::Deallocate(stack);
    return false;
  }
  int top = 0;
  stack[top++] = Range{first, last};
  while (top > 0) {
    const Range r = stack[--top];
    const Chord chord(points[r.first], points[r.last]);
    Farthest f;
    f.split = r.first;
    if (r.last - r.first - 1 >= kTreeRange) {
      tree.Search(chord, r.first + 1, r.last - 1, f);
    } else {
      ScanRange(points, chord, r.first + 1, r.last - 1, f);
    }
    if (threshold <= f.best) {
      // Both halves are independent (flags are only written, never read),
      // so the visiting order does not change the result.
      const int split = f.split;
      if (split + 1 < r.last) stack[top++] = Range{split, r.last};
      if (r.first + 1 < split) stack[top++] = Range{r.first, split};
    } else {
      for (int i = r.first + 1; i < r.last; ++i) flags[i] = 0;
    }
  }
  CVMem::Deallocate(stack);
  return true;
}

}  // namespace previous

// Flags after the previous code and after dp_mark on each path, for
// points[first..last] of `points` (held in an exact-size heap block, so an
// over-read is caught under ASan).
template <class Flag>
void ExpectPreviousMarkingAt(const Pts& line, int first, int last, double t) {
  std::unique_ptr<_VPoint[]> points(new _VPoint[line.size()]);
  std::copy(line.begin(), line.end(), points.get());
  std::vector<Flag> expected(line.size(), 1);
  ASSERT_TRUE(previous::DpMark(points.get(), expected.data(), first, last, t));
  for (bool simd : {false, true}) {
    SCOPED_TRACE(simd ? "SSE2 path" : "scalar path");
    std::vector<Flag> flags(line.size(), 1);
    ASSERT_TRUE(spatial_internal::dp_mark(points.get(), flags.data(), first, last, t, simd));
    EXPECT_EQ(flags, expected);
  }
}

template <class Flag>
void ExpectPreviousMarking(const Pts& line, int first, int last, int level) {
  ExpectPreviousMarkingAt<Flag>(line, first, last, spatial_internal::dp_tolerance(level));
}

Pts RandomWalk(std::mt19937& rng, int n, int32_t step, int32_t x0, int32_t y0) {
  Pts line;
  int32_t x = x0, y = y0;
  for (int i = 0; i < n; ++i) {
    x += static_cast<int32_t>(rng() % (2 * static_cast<uint32_t>(step) + 1)) - step;
    y += static_cast<int32_t>(rng() % (2 * static_cast<uint32_t>(step) + 1)) - step;
    line.push_back(_VPoint{x, y});
  }
  return line;
}

// The longest outline of the territory file in MV-09 Mercator centimetres,
// walked round until `n` points (the line of the border benchmark, shorter).
Pts BorderLine(size_t n) {
  std::ifstream in(std::string(TESSEL_SOURCE_DIR) + "/data/territory/territory-10m.geojson", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  cJSON* root = cJSON_Parse(json.c_str(), 1);
  if (root == nullptr) return Pts();
  cJSON* longest = nullptr;
  int longestSize = 0;
  cJSON* features = cJSON_GetObjectItem(root, "features");
  for (cJSON* f = features ? features->child : nullptr; f; f = f->next) {
    cJSON* g = cJSON_GetObjectItem(f, "geometry");
    cJSON* type = g ? cJSON_GetObjectItem(g, "type") : nullptr;
    cJSON* coords = g ? cJSON_GetObjectItem(g, "coordinates") : nullptr;
    if (!type || !coords || !type->textValue) continue;
    const bool multi = std::string(type->textValue) == "MultiPolygon";
    for (cJSON* poly = coords->child; poly; poly = poly->next) {
      for (cJSON* ring = multi ? poly->child : poly; ring; ring = multi ? ring->next : nullptr) {
        if (cJSON_GetArraySize(ring) > longestSize) {
          longestSize = cJSON_GetArraySize(ring);
          longest = ring;
        }
      }
    }
  }
  Pts ring;
  for (cJSON* pt = longest ? longest->child : nullptr; pt; pt = pt->next) {
    if (!pt->child || !pt->child->next) continue;
    const _VDPoint mc = ll2mc(_VDPoint{pt->child->numberValue, pt->child->next->numberValue});
    ring.push_back(_VPoint{static_cast<int32_t>(mc.x * 100.0), static_cast<int32_t>(mc.y * 100.0)});
  }
  cJSON_Delete(root);
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  Pts line;
  for (size_t i = 0; !ring.empty() && i < n; ++i) line.push_back(ring[i % ring.size()]);
  return line;
}

TEST(SmoothDpTest, MarkingMatchesThePreviousCode) {
  std::mt19937 rng(31);
  const Pts border = BorderLine(30000);
  ASSERT_EQ(border.size(), 30000u);
  Pts zigzag, duplicates, collinear, runs, extremes, minimum, tent, backAndForth;
  for (int i = 0; i < 5000; ++i) {
    // Back to one far point every other step: many chords end there.
    backAndForth.push_back(i % 2 ? _VPoint{static_cast<int32_t>(rng() % 200001), static_cast<int32_t>(rng() % 200001)}
                                 : _VPoint{30000000, -20000000});
    zigzag.push_back(_VPoint{12900000 + 100 * i, 4800000 + (i % 2 ? -50 : 50) * i});
    duplicates.push_back(_VPoint{1295000000, 480000000});
    collinear.push_back(_VPoint{-7 * i, 3 * i});
    // Collinear runs between corners, each run with repeated points.
    runs.push_back(_VPoint{(i / 3) * 1000, ((i / 300) % 2) * 500000 + (i / 3 % 100) * 17});
    extremes.push_back(_VPoint{i % 2 ? INT32_MAX : -INT32_MAX, i % 3 ? INT32_MAX - i : INT32_MIN + i});
    minimum.push_back(_VPoint{INT32_MIN + static_cast<int32_t>(rng() % 4096), INT32_MIN});
    // Equal distances on both sides of every peak: ties everywhere.
    tent.push_back(_VPoint{100 * i, 1000 * std::abs((i % 40) - 20)});
  }
  const struct {
    const char* name;
    Pts line;
  } cases[] = {
      {"border", border},
      {"random walk", RandomWalk(rng, 20000, 5000, 1295000000, 480000000)},
      {"short steps", RandomWalk(rng, 20000, 3, 0, 0)},
      {"walk near the coordinate limit", RandomWalk(rng, 5000, 1000000, 2000000000, -2000000000)},
      {"zigzag", zigzag},
      {"one point repeated", duplicates},
      {"straight line", collinear},
      {"collinear runs with repeats", runs},
      {"alternating extremes", extremes},
      {"the minimum coordinate", minimum},
      {"tent", tent},
      {"back and forth", backAndForth},
  };
  for (const auto& c : cases) {
    for (int level : {6, 12, 18, 22}) {
      SCOPED_TRACE(testing::Message() << c.name << " level " << level);
      const int n = static_cast<int>(c.line.size());
      ExpectPreviousMarking<int>(c.line, 0, n - 1, level);
      ExpectPreviousMarking<unsigned char>(c.line, 0, n - 1, level);
      // A range inside the array: the flags outside it stay.
      ExpectPreviousMarking<int>(c.line, 5, n - 7, level);
    }
  }
}

// Short lines on a small grid: every range size from one interior point up,
// odd and even counts, the tree's threshold crossed, and many exactly equal
// distances (the earliest index must win).
TEST(SmoothDpTest, ShortLinesMatchThePreviousCode) {
  std::mt19937 rng(47);
  for (int round = 0; round < 600; ++round) {
    const int n = 2 + static_cast<int>(rng() % (round < 500 ? 40 : 5000));
    // Seven values a side, 100 apart: repeated points, coinciding chord
    // ends and equal distances; or a finer grid, or one spanning the range.
    const int32_t grid = round % 3 == 0 ? 3 : round % 3 == 1 ? 1000 : 1000000000;
    const int32_t unit = round % 3 == 0 ? 100 : 1;
    Pts line;
    for (int i = 0; i < n; ++i) {
      line.push_back(
          _VPoint{unit * (static_cast<int32_t>(rng() % (2 * static_cast<uint32_t>(grid) + 1)) - grid),
                  unit * (static_cast<int32_t>(rng() % (2 * static_cast<uint32_t>(grid) + 1)) - grid)});
    }
    for (int level : {10, 18, 20, 22}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " points, level " << level);
      ExpectPreviousMarking<int>(line, 0, n - 1, level);
    }
    // No tolerance: every range is split, also at points 0 from their
    // chord, so chords whose ends coincide reach the one-point ranges.
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " points, tolerance 0");
    ExpectPreviousMarkingAt<int>(line, 0, n - 1, 0.0);
  }
}

// A chord whose ends coincide measures from that point alone, also where a
// range has one interior point (decided apart from the scans); level 18
// keeps a squared distance of at least 160000.
TEST(SmoothDpTest, ChordsWhoseEndsCoincide) {
  const struct {
    Pts line;
    Pts kept;
  } cases[] = {
      {{{0, 0}, {300, 400}, {0, 0}}, {{0, 0}, {300, 400}, {0, 0}}},
      {{{0, 0}, {240, 320}, {0, 0}}, {{0, 0}, {240, 320}, {0, 0}}},  // exactly at the threshold
      {{{0, 0}, {239, 320}, {0, 0}}, {{0, 0}, {0, 0}}},
      {{{7, 7}, {7, 7}, {7, 7}}, {{7, 7}, {7, 7}}},
      {{{0, 0}, {5000, 0}, {0, 0}, {0, 399}, {0, 0}}, {{0, 0}, {5000, 0}, {0, 0}}},
      // (0, 0) in the middle lies 398.7 from the chord (5000, 0)-(0, 400).
      {{{0, 0}, {5000, 0}, {0, 0}, {0, 400}, {0, 0}}, {{0, 0}, {5000, 0}, {0, 400}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line.size() << " points, " << c.line[1].x << ", " << c.line[1].y);
    EXPECT_EQ(Simplify(c.line, 18), c.kept);
    EXPECT_EQ(ReferenceSimplify(c.line, 18), c.kept);
    ExpectPreviousMarking<int>(c.line, 0, static_cast<int>(c.line.size()) - 1, 18);
  }
  // With no tolerance every range is split, also at points 0 from their
  // chord: here the last one-point ranges, [2, 4] and [6, 8], come in the
  // same round, the second with both ends at (9, 9). Every point stays.
  const Pts runs = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {5, 100}, {9, 9}, {9, 9}, {9, 9}, {9, 9}};
  for (bool simd : {false, true}) {
    SCOPED_TRACE(simd ? "SSE2 path" : "scalar path");
    std::vector<int> flags(runs.size(), 1);
    ASSERT_TRUE(spatial_internal::dp_mark(runs.data(), flags.data(), 0, 8, 0.0, simd));
    EXPECT_EQ(flags, std::vector<int>(runs.size(), 1));
  }
  ExpectPreviousMarkingAt<int>(runs, 0, 8, 0.0);
}

TEST(SmoothDpTest, MarkingFailsCleanlyWithoutWorkSpace) {
  Pts line;
  for (int i = 0; i < 3000; ++i) line.push_back(_VPoint{i, (i % 7) * 1000});
  for (bool simd : {false, true}) {
    // The first allocation is the work space, the second the box tree.
    for (int nth : {1, 2}) {
      SCOPED_TRACE(testing::Message() << (simd ? "SSE2" : "scalar") << ", allocation " << nth);
      std::vector<int> flags(line.size(), 1);
      {
        CVMemFailureScopeForTesting fail(nth);
        EXPECT_FALSE(spatial_internal::dp_mark(line.data(), flags.data(), 0, 2999, 1.0, simd));
      }
      EXPECT_EQ(flags, std::vector<int>(line.size(), 1));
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
