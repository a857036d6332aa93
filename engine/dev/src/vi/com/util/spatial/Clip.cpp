// Rectangle clipping of lines (Liang-Barsky) and point sets.
#include "vi/com/util/spatial/Clip.h"

#include <cstring>

#include "vi/com/util/spatial/ClipInternal.h"
#include "vi/com/util/spatial/SpatialInternal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace _mirvo_vi {

namespace spatial_internal {

int clip_segment(const _VPoint& p0, const _VPoint& p1, const tagMBR& rect, _VPoint& q0, _VPoint& q1) {
  q0 = p0;
  q1 = p1;
  // Shortcuts for the common cases, with the outcome the full computation
  // below reaches for them (coordinates are integers, so every difference
  // is exact in double): both ends inside the rectangle (boundary included)
  // leave u1 = 0 and u2 = 1, code 0; both ends beyond the same edge make
  // that edge reject the segment.
  const bool in0 = rect.xmin <= p0.x && p0.x <= rect.xmax && rect.ymin <= p0.y && p0.y <= rect.ymax;
  const bool in1 = rect.xmin <= p1.x && p1.x <= rect.xmax && rect.ymin <= p1.y && p1.y <= rect.ymax;
  if (in0 && in1) return kClipUnchanged;
  if ((p0.x < rect.xmin && p1.x < rect.xmin) || (p0.x > rect.xmax && p1.x > rect.xmax) ||
      (p0.y < rect.ymin && p1.y < rect.ymin) || (p0.y > rect.ymax && p1.y > rect.ymax)) {
    return kClipOutside;
  }
  double u1 = 0, u2 = 1;
  const double dx = static_cast<double>(p1.x) - p0.x;
  const double dy = static_cast<double>(p1.y) - p0.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(p0.x) - rect.xmin, static_cast<double>(rect.xmax) - p0.x,
                       static_cast<double>(p0.y) - rect.ymin, static_cast<double>(rect.ymax) - p0.y};
  for (int e = 0; e < 4; ++e) {  // left, right, bottom, top
    if (p[e] > -1e-5 && p[e] < 1e-5) {
      if (q[e] < 0) return kClipOutside;  // parallel to this edge and beyond it
    } else {
      const double r = q[e] / p[e];
      if (p[e] < 0) {
        if (r > u1) u1 = r;
      } else if (r < u2) {
        u2 = r;
      }
    }
    if (u1 > u2) return kClipOutside;
  }
  int code = kClipUnchanged;
  if (u2 < 1) {
    q1 = _VPoint{TruncToInt32(p0.x + dx * u2), TruncToInt32(p0.y + dy * u2)};
    code += kClipEndMoved;
  }
  if (u1 > 0) {
    q0 = _VPoint{TruncToInt32(p0.x + dx * u1), TruncToInt32(p0.y + dy * u1)};
    code += kClipStartMoved;
  }
  return code;
}

namespace {

#if defined(__SSE2__)
// Lanes x, y, x, y of pts[0, 2) and pts[2, 4): all-ones where a coordinate
// lies below the rectangle's minimum / above its maximum.
struct Block4 {
  __m128i belowA, belowB, aboveA, aboveB;
};

inline Block4 Compare4(const _VPoint* pts, __m128i lowBounds, __m128i highBounds) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pts));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pts + 2));
  return Block4{_mm_cmpgt_epi32(lowBounds, a), _mm_cmpgt_epi32(lowBounds, b),
                _mm_cmpgt_epi32(a, highBounds), _mm_cmpgt_epi32(b, highBounds)};
}

// All four points inside the rectangle (boundary included).
inline bool Inside4(const Block4& k) {
  return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(k.belowA, k.belowB),
                                        _mm_or_si128(k.aboveA, k.aboveB))) == 0;
}

// The sides (bits as in clip_part) that all four points lie beyond.
inline int BeyondAll4(const Block4& k) {
  int below = _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(k.belowA, k.belowB)));
  int above = _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(k.aboveA, k.aboveB)));
  below &= below >> 2;  // bit 0: every x below, bit 1: every y below
  above &= above >> 2;
  return (below & 1) | (above & 1) << 1 | (below & 2) << 1 | (above & 2) << 2;
}
#endif

}  // namespace

int clip_part(const CVArray<_VPoint, _VPoint>& src, const tagMBR& rect, CVArray<_VPoint, _VPoint>& out,
              bool allowSimd) {
  (void)allowSimd;
  out.RemoveAll();
  const int n = src.GetSize();
  if (n < 2) return -1;
  // Grow in large steps: room for the whole part (and moved points) at the
  // first growth instead of many small reallocations.
  out.SetSize(0, n + n / 2 + 2);
  const _VPoint* pts = src.GetData();
  int d = 0;           // index where the current inside run started
  _VPoint s = pts[0];  // the run's (possibly moved) start point
  // Appends s, src[d + 1] .. src[endBefore - 1], last, in one growth.
  auto appendRun = [&](int endBefore, const _VPoint& last) {
    const int middle = endBefore - (d + 1) > 0 ? endBefore - (d + 1) : 0;
    const int at = out.GetSize();
    if (!out.SetSize(at + middle + 2)) return;
    _VPoint* w = out.GetData() + at;
    w[0] = s;
    std::memcpy(static_cast<void*>(w + 1), pts + d + 1, static_cast<size_t>(middle) * sizeof(_VPoint));
    w[1 + middle] = last;
  };
  // Which sides of the rectangle a point lies beyond, one bit per side.
  // (The bounds are copied: writes to `out` could otherwise alias them.)
  const int xmin = rect.xmin, ymin = rect.ymin, xmax = rect.xmax, ymax = rect.ymax;
  auto sides = [=](const _VPoint& p) {
    return (p.x < xmin ? 1 : 0) | (p.x > xmax ? 2 : 0) | (p.y < ymin ? 4 : 0) | (p.y > ymax ? 8 : 0);
  };
  int prevSides = sides(pts[0]);
#if defined(__SSE2__)
  const __m128i lowBounds = _mm_setr_epi32(xmin, ymin, xmin, ymin);
  const __m128i highBounds = _mm_setr_epi32(xmax, ymax, xmax, ymax);
#endif
  for (int i = 1; i < n; ++i) {
#if defined(__SSE2__)
    // Four points at once while the line stays inside (every segment code
    // 0: nothing to do) or beyond a side the point before shares (every
    // code -1: the run restarts at each point, so at the last of them). The
    // last point of the part always takes the path below.
    if (allowSimd && prevSides == 0) {
      while (i + 4 < n && Inside4(Compare4(pts + i, lowBounds, highBounds))) i += 4;
    } else if (allowSimd) {
      // Sides shared by every point passed so far: each segment between
      // them lies beyond one of these.
      int shared = prevSides;
      const int from = i;
      while (i + 4 < n) {
        shared &= BeyondAll4(Compare4(pts + i, lowBounds, highBounds));
        if (shared == 0) break;
        i += 4;
      }
      if (i != from) {
        d = i - 1;
        s = pts[d];
        prevSides = sides(pts[d]);
      }
    }
#endif
    _VPoint q0, q1;
    // The shortcuts of clip_segment, taken here without the call: both ends
    // inside give code 0, both beyond one side code -1.
    const int curSides = sides(pts[i]);
    int code;
    if ((prevSides | curSides) == 0) {
      code = kClipUnchanged;
    } else if ((prevSides & curSides) != 0) {
      code = kClipOutside;
    } else {
      code = clip_segment(pts[i - 1], pts[i], rect, q0, q1);
    }
    prevSides = curSides;
    bool appended = false;
    switch (code) {
      case kClipOutside:
        d = i;
        s = pts[d];
        break;
      case kClipStartMoved:
      case kClipBothMoved:
        if (i != d + 1) return -2;  // an entry must start a run
        s = q0;
        if (code == kClipStartMoved) break;
        [[fallthrough]];
      case kClipEndMoved:
        appendRun(i, q1);
        d = i;
        s = pts[d];
        appended = true;
        break;
      default:
        break;
    }
    if (i == n - 1 && code != kClipOutside && !appended) appendRun(n - 1, pts[n - 1]);
  }
  return out.GetSize();
}

}  // namespace spatial_internal

int line_clip(const CComplexPt* src, const tagMBR& rect, CComplexPt* dst) {
  if (src == nullptr || dst == nullptr) return -1;
  if (src == dst) {  // clip a copy: dst is cleaned first
    CComplexPt copy(*src);
    return line_clip(&copy, rect, dst);
  }
  dst->Clean();
  for (int p = 0; p < src->GetPartSize(); ++p) {
    CVArray<_VPoint, _VPoint> out;
    if (spatial_internal::clip_part(*src->GetPart(p), rect, out) < 0) return -2;
    if (out.GetSize() > 0) dst->AddPart(&out);
  }
  return dst->GetPartSize();
}

int point_clip(const CComplexPt* src, const tagMBR& rect, CComplexPt* dst) {
  if (src == nullptr || dst == nullptr) return -1;
  if (src == dst) {
    CComplexPt copy(*src);
    return point_clip(&copy, rect, dst);
  }
  dst->Clean();
  for (int p = 0; p < src->GetPartSize(); ++p) {
    const CVArray<_VPoint, _VPoint>& part = *src->GetPart(p);
    CVArray<_VPoint, _VPoint> inside;
    for (int i = 0; i < part.GetSize(); ++i) {
      const _VPoint& pt = part[i];
      if (rect.xmin < pt.x && pt.x < rect.xmax && rect.ymin < pt.y && pt.y < rect.ymax) inside.Add(pt);
    }
    if (inside.GetSize() > 0) dst->AddPart(&inside);
  }
  return dst->GetPartSize();
}

}  // namespace _mirvo_vi
