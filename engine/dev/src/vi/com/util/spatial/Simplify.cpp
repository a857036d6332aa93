// Douglas-Peucker simplification by zoom level.
#include "vi/com/util/spatial/Simplify.h"

#include <cmath>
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
  int top = 0;
  stack[top++] = Range{first, last};
  while (top > 0) {
    const Range r = stack[--top];
    double best = -1;
    int split = r.first;
    // segment_distance_sq of every interior point against this range's
    // chord, computed as it does but with the chord's terms taken once and
    // with fewer divisions (the values found are the same bit for bit):
    // - with integer coordinates every product and sum is a whole number,
    //   so r = dot / n lies outside [0, 1] exactly when dot < 0 or dot > n;
    // - the perpendicular case divides cross^2 by n only when the quotient
    //   can exceed the best so far: below `skipUpTo` it is surely not above
    //   it (the margin covers the rounding of the bound), and only a
    //   strictly greater value replaces the best.
    const _VPoint a = points[r.first], b = points[r.last];
    const double abx = static_cast<double>(a.x) - b.x, aby = static_cast<double>(a.y) - b.y;
    const double n = abx * abx + aby * aby;
    const bool degenerate = n > -1e-5 && n < 1e-5;
    double skipUpTo = -1;
    for (int i = r.first + 1; i < r.last; ++i) {
      const _VPoint p = points[i];
      const double apx = static_cast<double>(a.x) - p.x, apy = static_cast<double>(a.y) - p.y;
      double d;
      if (degenerate) {
        d = apx * apx + apy * apy;
      } else {
        const double dot = abx * apx + aby * apy;
        if (dot > n || dot < 0) {
          const double bpx = static_cast<double>(b.x) - p.x, bpy = static_cast<double>(b.y) - p.y;
          const double da = apx * apx + apy * apy, db = bpx * bpx + bpy * bpy;
          d = da < db ? da : db;
        } else {
          const double cross = abx * apy - aby * apx;
          const double c = cross * cross;
          if (c <= skipUpTo) continue;
          d = c / n;
        }
      }
      if (d > best) {  // strictly greater: the earliest index wins ties
        best = d;
        split = i;
        skipUpTo = best * n * (1 - 1e-12);
      }
    }
    if (threshold <= best) {
      // Both halves are independent (flags are only written, never read),
      // so the visiting order does not change the result.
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
