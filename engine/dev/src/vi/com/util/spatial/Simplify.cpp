// Douglas-Peucker simplification by zoom level.
#include "vi/com/util/spatial/Simplify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "vi/com/util/spatial/SimplifyInternal.h"
#include "vi/vos/VMem.h"

#if defined(__SSE2__)
#define TESSEL_SIMPLIFY_SSE2 1
#include <emmintrin.h>
#else
#define TESSEL_SIMPLIFY_SSE2 0
#endif

#define SIMPLIFY_FILE "engine/dev/src/vi/com/util/spatial/Simplify"

namespace _mirvo_vi {

namespace spatial_internal {

double segment_distance_sq(const _VPoint& p, const _VPoint& a, const _VPoint& b) {
  const double abx = static_cast<double>(a.x) - b.x, aby = static_cast<double>(a.y) - b.y;
  const double apx = static_cast<double>(a.x) - p.x, apy = static_cast<double>(a.y) - p.y;
  const double n = abx * abx + aby * aby;
  if (n > -1e-5 && n < 1e-5) return apx * apx + apy * apy;
  const double r = (abx * apx + aby * apy) / n;
  if (r > 1 || r < 0) {
    const double bpx = static_cast<double>(b.x) - p.x, bpy = static_cast<double>(b.y) - p.y;
    const double da = apx * apx + apy * apy, db = bpx * bpx + bpy * bpy;
    return da < db ? da : db;
  }
  const double cross = abx * apy - aby * apx;
  return cross * cross / n;
}

double dp_tolerance(int level) {
  long long e = 18LL - level;
  if (e > 2000) e = 2000;
  if (e < -2000) e = -2000;
  return std::ldexp(4.0, static_cast<int>(e));
}

namespace {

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
void ScanRangeScalar(const _VPoint* points, const Chord& c, int lo, int hi, Farthest& f) {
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

#if TESSEL_SIMPLIFY_SSE2
// The SSE2 scan: two points per step, lane 0 and lane 1 each keeping their
// own farthest point (strictly greater values only, so the earliest of
// equal ones), with every distance formed exactly as segment_distance_sq
// forms it, the perpendicular quotient divided in full. No branch depends
// on how the distances rise or fall, so a range whose distances keep rising
// costs what any other does. The two end point distances are formed only
// for a pair with a point outside the chord's span (dot < 0 or dot > n),
// which is rare in the short ranges this scan serves.
struct PairScan {
  __m128d ax, ay, abx, aby, n;
  __m128d best;  // per lane
  int split0, split1;

  explicit PairScan(const Chord& c)
      : ax(_mm_set1_pd(c.a.x)),
        ay(_mm_set1_pd(c.a.y)),
        abx(_mm_set1_pd(c.abx)),
        aby(_mm_set1_pd(c.aby)),
        n(_mm_set1_pd(c.n)),
        best(_mm_set1_pd(-1.0)),
        split0(0),
        split1(0) {}

  // Points i (lane 0) and i + 1 (lane 1); steps come in rising i.
  void Step(const _VPoint* points, const Chord& c, int i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points + i));
    const __m128d px = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128d py = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128d apx = _mm_sub_pd(ax, px), apy = _mm_sub_pd(ay, py);
    const __m128d dot = _mm_add_pd(_mm_mul_pd(abx, apx), _mm_mul_pd(aby, apy));
    const __m128d outside = _mm_or_pd(_mm_cmpgt_pd(dot, n), _mm_cmplt_pd(dot, _mm_setzero_pd()));
    const __m128d cross = _mm_sub_pd(_mm_mul_pd(abx, apy), _mm_mul_pd(aby, apx));
    __m128d d = _mm_div_pd(_mm_mul_pd(cross, cross), n);
    if (__builtin_expect(_mm_movemask_pd(outside) != 0, 0)) {
      const __m128d bpx = _mm_sub_pd(_mm_set1_pd(c.b.x), px), bpy = _mm_sub_pd(_mm_set1_pd(c.b.y), py);
      const __m128d da = _mm_add_pd(_mm_mul_pd(apx, apx), _mm_mul_pd(apy, apy));
      const __m128d db = _mm_add_pd(_mm_mul_pd(bpx, bpx), _mm_mul_pd(bpy, bpy));
      // minpd keeps da only when da < db, as the scalar `da < db ? da : db`.
      d = _mm_or_pd(_mm_and_pd(outside, _mm_min_pd(da, db)), _mm_andnot_pd(outside, d));
    }
    const int greater = _mm_movemask_pd(_mm_cmpgt_pd(d, best));
    best = _mm_max_pd(d, best);  // d when greater, else best
    split0 ^= (split0 ^ i) & -(greater & 1);
    split1 ^= (split1 ^ (i + 1)) & -(greater >> 1);
  }
};

// ScanRangeScalar's result with the SSE2 scan.
// REQUIRES: lo < hi and a chord that is not degenerate.
void ScanRangeSse2(const _VPoint* points, const Chord& c, int lo, int hi, Farthest& f) {
  PairScan s(c);
  s.split0 = s.split1 = lo;
  for (int i = lo; i < hi - 1; i += 2) s.Step(points, c, i);
  // The last pair ends at hi; with an odd count it repeats point hi - 1,
  // which lane 1 has already seen (equal values keep the earlier index).
  s.Step(points, c, hi - 1);
  const __m128d upper = _mm_unpackhi_pd(s.best, s.best);
  const int greater = _mm_movemask_pd(_mm_cmpgt_sd(upper, s.best)) & 1;
  const int equal = _mm_movemask_pd(_mm_cmpeq_sd(upper, s.best)) & 1;
  const int pick1 = greater | (equal & (s.split1 < s.split0));
  const double best = _mm_cvtsd_f64(_mm_max_sd(upper, s.best));
  const int split = s.split0 ^ ((s.split0 ^ s.split1) & -pick1);
  if (best > f.best || (best == f.best && split < f.split)) {
    f.best = best;
    f.split = split;
  }
}
#endif

// Scans points [lo, hi] against the chord into `f` (see ScanRangeScalar),
// with the SSE2 scan when `simd` allows it.
inline void ScanRange(const _VPoint* points, const Chord& c, int lo, int hi, Farthest& f, bool simd) {
#if TESSEL_SIMPLIFY_SSE2
  if (simd && lo < hi && !c.degenerate) return ScanRangeSse2(points, c, lo, hi, f);
#else
  (void)simd;
#endif
  ScanRangeScalar(points, c, lo, hi, f);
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

  // Builds the tree over points [first, last], with SSE2 when `simd`
  // allows it (the same boxes); false when out of memory. The leaf scans of
  // Search take the same path.
  bool Build(const _VPoint* points, int first, int last, bool simd) {
    points_ = points;
    first_ = first;
    simd_ = simd;
    const long long count = static_cast<long long>(last) - first + 1;
    const long long blocks = (count + kBlock - 1) / kBlock;
    leaves_ = 1;
    while (leaves_ < blocks) leaves_ *= 2;
    if (2LL * leaves_ * static_cast<long long>(sizeof(Box)) > 0x7FFFFFFFLL) return false;
    boxes_ = static_cast<Box*>(CVMem::Allocate(
        static_cast<unsigned int>(2 * leaves_ * sizeof(Box)), SIMPLIFY_FILE, __LINE__));
    if (boxes_ == nullptr) return false;
#if TESSEL_SIMPLIFY_SSE2
    if (simd) {
      BuildSse2(points, first, last);
      return true;
    }
#endif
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
  static_assert(sizeof(Box) == 16, "a box is one 16-byte vector: xmin, ymin, xmax, ymax");

#if TESSEL_SIMPLIFY_SSE2
  // Signed 32-bit lane-wise minimum and maximum (SSE2 has neither).
  static __m128i Min32(__m128i a, __m128i b) {
    const __m128i lt = _mm_cmplt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(lt, a), _mm_andnot_si128(lt, b));
  }
  static __m128i Max32(__m128i a, __m128i b) {
    const __m128i gt = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
  }

  // Build's boxes without a branch per coordinate: two points (x, y, x, y)
  // per step, a running minimum and maximum per lane, the two halves folded
  // at the end of each block; a parent takes the lower half of the lane-wise
  // minimum of its children and the upper half of their maximum.
  void BuildSse2(const _VPoint* points, int first, int last) {
    for (long long b = 0; b < leaves_; ++b) {
      const long long lo = first + b * kBlock;
      const long long hi = lo + kBlock - 1 < last ? lo + kBlock - 1 : last;
      __m128i mn = _mm_set1_epi32(INT32_MAX), mx = _mm_set1_epi32(INT32_MIN);
      long long i = lo;
      for (; i < hi; i += 2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points + i));
        mn = Min32(v, mn);
        mx = Max32(v, mx);
      }
      if (i == hi) {  // an odd point at the end: (x, y, x, y) from 8 bytes
        const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(points + i));
        const __m128i v = _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 1, 0));
        mn = Min32(v, mn);
        mx = Max32(v, mx);
      }
      mn = Min32(mn, _mm_shuffle_epi32(mn, _MM_SHUFFLE(1, 0, 3, 2)));
      mx = Max32(mx, _mm_shuffle_epi32(mx, _MM_SHUFFLE(1, 0, 3, 2)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(boxes_ + leaves_ + b), _mm_unpacklo_epi64(mn, mx));
    }
    for (long long k = leaves_ - 1; k >= 1; --k) {
      const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boxes_ + 2 * k));
      const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(boxes_ + 2 * k + 1));
      // (low half of the minimum, high half of the maximum)
      const __m128d box = _mm_move_sd(_mm_castsi128_pd(Max32(l, r)), _mm_castsi128_pd(Min32(l, r)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(boxes_ + k), _mm_castpd_si128(box));
    }
  }
#endif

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
        ScanRange(points_, c, static_cast<int>(first_ + from), static_cast<int>(first_ + to), f, simd_);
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
  bool simd_ = false;
  long long leaves_ = 0;
  Box* boxes_ = nullptr;
};

// Ranges with fewer interior points than this are scanned plainly: the box
// tree pays only for long ranges.
constexpr int kTreeRange = 2048;

#if TESSEL_SIMPLIFY_SSE2
// segment_distance_sq of p0 from a0-b0 (lane 0) and of p1 from a1-b1 (lane
// 1), the same doubles, without a branch: all three cases formed, a
// degenerate chord (a = b, so both end distances are |p - a|^2) taken as
// one whose point lies outside.
__m128d PairDistance(_VPoint a0, _VPoint b0, _VPoint p0, _VPoint a1, _VPoint b1, _VPoint p1) {
  const __m128d ax = _mm_set_pd(a1.x, a0.x), ay = _mm_set_pd(a1.y, a0.y);
  const __m128d bx = _mm_set_pd(b1.x, b0.x), by = _mm_set_pd(b1.y, b0.y);
  const __m128d px = _mm_set_pd(p1.x, p0.x), py = _mm_set_pd(p1.y, p0.y);
  const __m128d abx = _mm_sub_pd(ax, bx), aby = _mm_sub_pd(ay, by);
  const __m128d n = _mm_add_pd(_mm_mul_pd(abx, abx), _mm_mul_pd(aby, aby));
  const __m128d apx = _mm_sub_pd(ax, px), apy = _mm_sub_pd(ay, py);
  const __m128d dot = _mm_add_pd(_mm_mul_pd(abx, apx), _mm_mul_pd(aby, apy));
  const __m128d cross = _mm_sub_pd(_mm_mul_pd(abx, apy), _mm_mul_pd(aby, apx));
  const __m128d perpendicular = _mm_div_pd(_mm_mul_pd(cross, cross), n);  // NaN when degenerate
  const __m128d bpx = _mm_sub_pd(bx, px), bpy = _mm_sub_pd(by, py);
  const __m128d da = _mm_add_pd(_mm_mul_pd(apx, apx), _mm_mul_pd(apy, apy));
  const __m128d db = _mm_add_pd(_mm_mul_pd(bpx, bpx), _mm_mul_pd(bpy, bpy));
  __m128d ends = _mm_or_pd(_mm_cmpgt_pd(dot, n), _mm_cmplt_pd(dot, _mm_setzero_pd()));
  ends = _mm_or_pd(ends, _mm_cmplt_pd(n, _mm_set1_pd(1e-5)));  // n >= 0 always
  return _mm_or_pd(_mm_and_pd(ends, _mm_min_pd(da, db)), _mm_andnot_pd(ends, perpendicular));
}
#endif

// Decides the ranges with one interior point: it stays exactly when its
// distance from the chord reaches the threshold (its range's split test).
// `kept` is indexed from `first`.
void DecideSingles(const _VPoint* points, const Range* singles, int count, double threshold, int first,
                   unsigned char* kept, bool simd) {
  int j = 0;
#if TESSEL_SIMPLIFY_SSE2
  if (simd) {
    const __m128d bound = _mm_set1_pd(threshold);
    for (; j + 1 < count; j += 2) {
      const Range r0 = singles[j], r1 = singles[j + 1];
      const __m128d d = PairDistance(points[r0.first], points[r0.last], points[r0.first + 1], points[r1.first],
                                     points[r1.last], points[r1.first + 1]);
      const int stays = _mm_movemask_pd(_mm_cmple_pd(bound, d));
      kept[r0.first + 1 - first] = static_cast<unsigned char>(stays & 1);
      kept[r1.first + 1 - first] = static_cast<unsigned char>(stays >> 1);
    }
  }
#else
  (void)simd;
#endif
  for (; j < count; ++j) {
    const Range r = singles[j];
    const _VPoint p = points[r.first + 1];
    const double d = Chord(points[r.first], points[r.last]).Distance(p.x, p.y);
    kept[r.first + 1 - first] = threshold <= d ? 1 : 0;
  }
}

// One-point ranges wait in a batch of this many before they are decided.
constexpr int kSingleBatch = 256;

// dp_mark, a generation of ranges at a time: the halves of the kept ranges
// of one generation form the next. The ranges of a generation do not depend
// on each other, so the processor overlaps their scans, where a stack makes
// every range wait for the split of the one before it; the order does not
// change the result, since each range only decides its own interior. The
// interior points that stay are exactly the splits of kept ranges, so they
// are marked in a byte map and the other flags cleared once at the end.
// Halves with one interior point are collected and decided in batches.
// Appends are written without branches (a slot is always written and
// counted only when used), since whether a range is kept and how its halves
// fall is not predictable.
template <class Flag>
bool DpMark(const _VPoint* points, Flag* flags, int first, int last, double t, bool simd) {
  if (first + 1 >= last) return true;
  const double threshold = t * t * 100 * 100;
  const long long span = static_cast<long long>(last) - first;
  // Ranges with two or more interior points and disjoint interiors number
  // at most span / 3. A generation is read from one end of the array while
  // the next is written from the other end; the ranges not yet read and the
  // halves written so far are such a set (a range read gives way to its
  // halves), so they never meet. The slots more take the writes that are
  // not counted.
  const long long slots = span / 3 + 4;
  const long long bytes = (slots + kSingleBatch) * static_cast<long long>(sizeof(Range)) + span + 1;
  if (bytes > 0x7FFFFFFFLL) return false;
  Range* const ranges =
      static_cast<Range*>(CVMem::Allocate(static_cast<unsigned int>(bytes), SIMPLIFY_FILE, __LINE__));
  if (ranges == nullptr) return false;
  Range* const singles = ranges + slots;
  unsigned char* const kept = reinterpret_cast<unsigned char*>(singles + kSingleBatch);  // index - first
  std::memset(kept, 0, static_cast<size_t>(span + 1));
  BoxTree tree;
  if (span - 1 >= kTreeRange && !tree.Build(points, first, last, simd)) {
    CVMem::Deallocate(ranges);
    return false;
  }
  int count = 0;  // the current generation: ranges[0, count) or ranges[slots - count, slots)
  int pending = 0;  // singles[0, pending)
  if (span == 2) {
    singles[pending++] = Range{first, last};
  } else {
    ranges[count++] = Range{first, last};
  }
  for (bool atFront = true; count > 0; atFront = !atFront) {
    const int n = count;
    count = 0;
    for (int j = 0; j < n; ++j) {
      // At the front: read downwards from the top, write from the back
      // downwards; at the back the other way round.
      const Range r = atFront ? ranges[n - 1 - j] : ranges[slots - n + j];
      const Chord chord(points[r.first], points[r.last]);
      Farthest f;
      f.split = r.first;
      if (r.last - r.first - 1 >= kTreeRange) {
        tree.Search(chord, r.first + 1, r.last - 1, f);
      } else {
        ScanRange(points, chord, r.first + 1, r.last - 1, f, simd);
      }
      const int keep = threshold <= f.best ? 1 : 0;
      const int split = f.split;
      kept[split - first] |= static_cast<unsigned char>(keep);
      const int left = split - r.first - 1, right = r.last - split - 1;  // interior points
      ranges[atFront ? slots - 1 - count : count] = Range{r.first, split};
      count += keep & (left >= 2 ? 1 : 0);
      ranges[atFront ? slots - 1 - count : count] = Range{split, r.last};
      count += keep & (right >= 2 ? 1 : 0);
      singles[pending] = Range{r.first, split};
      pending += keep & (left == 1 ? 1 : 0);
      singles[pending] = Range{split, r.last};
      pending += keep & (right == 1 ? 1 : 0);
      if (pending > kSingleBatch - 3) {
        DecideSingles(points, singles, pending, threshold, first, kept, simd);
        pending = 0;
      }
    }
  }
  DecideSingles(points, singles, pending, threshold, first, kept, simd);
  for (int i = first + 1; i < last; ++i) flags[i] = kept[i - first] ? flags[i] : 0;
  CVMem::Deallocate(ranges);
  return true;
}

}  // namespace

bool dp_mark(const _VPoint* points, int* flags, int first, int last, double t, bool allowSimd) {
  return DpMark(points, flags, first, last, t, allowSimd);
}

bool dp_mark(const _VPoint* points, unsigned char* flags, int first, int last, double t, bool allowSimd) {
  return DpMark(points, flags, first, last, t, allowSimd);
}

}  // namespace spatial_internal

namespace {

using spatial_internal::dp_mark;
using spatial_internal::dp_tolerance;
typedef CVArray<_VPoint, _VPoint> PointArray;

// Copies the flagged points of pts[0, n) into out (replaced). False when out
// cannot be sized.
template <class Flag>
bool CollectKept(const _VPoint* pts, const Flag* flags, int n, PointArray& out) {
  int kept = 0;
  for (int i = 0; i < n; ++i) kept += flags[i] ? 1 : 0;
  if (!out.SetSize(kept)) return false;
  for (int i = 0, k = 0; i < n; ++i) {
    if (flags[i]) out[k++] = pts[i];
  }
  return true;
}

// Array form into a fresh result; -1 on failure.
int SimplifyPoints(const _VPoint* pts, int n, int level, PointArray& out) {
  if (n < 2) return -1;
  int* flags = static_cast<int*>(
      CVMem::Allocate(static_cast<unsigned int>(n) * sizeof(int), SIMPLIFY_FILE, __LINE__));
  if (flags == nullptr) return -1;
  for (int i = 0; i < n; ++i) flags[i] = 1;
  int result = -1;
  if (dp_mark(pts, flags, 0, n - 1, dp_tolerance(level)) && CollectKept(pts, flags, n, out)) {
    result = out.GetSize();
  }
  CVMem::Deallocate(flags);
  return result;
}

}  // namespace

int smooth_dp(const CVArray<_VPoint, _VPoint>& src, CVArray<_VPoint, _VPoint>& dst, int level) {
  PointArray kept;  // src and dst may be the same array
  const int n = SimplifyPoints(src.GetData(), src.GetSize(), level, kept);
  if (n < 0) return -1;
  if (!dst.SetSize(n)) return -1;
  for (int i = 0; i < n; ++i) dst[i] = kept[i];
  return n;
}

int smooth_dp(const CComplexPt* src, int level, CComplexPt* dst, int originFirst) {
  if (src == nullptr || dst == nullptr || level < 1 || level > 22) return 0;
  const EVECTORTYPE type = src->GetType();
  const tagMBR mbr = src->GetMBR();
  const int partCount = src->GetPartSize();  // dst may be src: only the original parts
  for (int p = 0; p < partCount; ++p) {
    const PointArray* part = src->GetPart(p);
    const int n = part->GetSize();
    if (n == 0) continue;
    PointArray result;
    if (originFirst == 0) {
      if (SimplifyPoints(part->GetData(), n, level, result) < 0) continue;
    } else {
      const _VPoint origin = (*part)[0];
      PointArray rest;
      if (n - 1 >= 2 && SimplifyPoints(part->GetData() + 1, n - 1, level, rest) < 0) continue;
      if (!result.SetSize(1 + rest.GetSize())) continue;
      result[0] = origin;
      for (int i = 0; i < rest.GetSize(); ++i) result[1 + i] = rest[i];
    }
    if (result.GetSize() > 0) dst->AddPart(&result);
  }
  dst->SetType(type);
  dst->SetMBR(mbr);
  return dst->GetPartSize();
}

int smooth_dp_ex(const CComplexPt* src, int start, int count, int level, CComplexPt* dst) {
  if (src == nullptr || dst == nullptr || level < 1 || level > 20 || start < 0 || count <= 0) return 0;
  const EVECTORTYPE type = src->GetType();
  const tagMBR mbr = src->GetMBR();
  const double t = dp_tolerance(level);
  const int partCount = src->GetPartSize();
  for (int p = 0; p < partCount; ++p) {
    const PointArray* part = src->GetPart(p);
    // The range is cut at the end of a shorter part.
    const long long end = static_cast<long long>(start) + count;
    const int stop = end < part->GetSize() ? static_cast<int>(end) : part->GetSize();
    const int m = stop - start;
    if (m < 2) continue;
    unsigned char* flags = static_cast<unsigned char*>(
        CVMem::Allocate(static_cast<unsigned int>(m), SIMPLIFY_FILE, __LINE__));
    if (flags == nullptr) continue;
    std::memset(flags, 1, static_cast<size_t>(m));
    const _VPoint* pts = part->GetData() + start;
    PointArray result;
    if (dp_mark(pts, flags, 0, m - 1, t) && CollectKept(pts, flags, m, result) && result.GetSize() > 0) {
      dst->AddPart(&result);
    }
    CVMem::Deallocate(flags);
  }
  dst->SetType(type);
  dst->SetMBR(mbr);
  return dst->GetPartSize();
}

}  // namespace _mirvo_vi
