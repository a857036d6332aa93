// Douglas-Peucker simplification by zoom level.
#include "vi/com/util/spatial/Simplify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "vi/com/util/spatial/SimplifyInternal.h"
#include "vi/vos/VMem.h"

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
        static_cast<unsigned int>(2 * leaves_ * sizeof(Box)), SIMPLIFY_FILE, __LINE__));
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
      CVMem::Allocate(static_cast<unsigned int>(slots * sizeof(Range)), SIMPLIFY_FILE, __LINE__));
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

}  // namespace

bool dp_mark(const _VPoint* points, int* flags, int first, int last, double t) {
  return DpMark(points, flags, first, last, t);
}

bool dp_mark(const _VPoint* points, unsigned char* flags, int first, int last, double t) {
  return DpMark(points, flags, first, last, t);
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
