// Clipping internals (hidden; reachable from the unit tests).
#ifndef TESSEL_SRC_VI_COM_UTIL_SPATIAL_CLIPINTERNAL_H
#define TESSEL_SRC_VI_COM_UTIL_SPATIAL_CLIPINTERNAL_H

#include "vi/vos/VBaseType.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {
namespace spatial_internal {

/// Segment clip codes.
enum : int {
  kClipOutside = -1,
  kClipUnchanged = 0,
  kClipStartMoved = 1,
  kClipEndMoved = 10,
  kClipBothMoved = 11,
};

/// Liang-Barsky in double precision: q0/q1 receive the (possibly moved,
/// truncated toward zero) end points of p0-p1 inside rect. Returns a code
/// above; q0/q1 are p0/p1 for the unmoved ends (and for -1).
int clip_segment(const _VPoint& p0, const _VPoint& p1, const tagMBR& rect, _VPoint& q0, _VPoint& q1);

/// Clips one part; the inside runs are appended, one after the other, to out
/// (emptied first). Returns the point count of out, -1 for fewer than two
/// points, -2 for an entry that does not start a run. With `allowSimd`
/// (and SSE2) runs of points inside or beyond a side are passed four at a
/// time; false keeps to the point-by-point loop (the same result).
int clip_part(const CVArray<_VPoint, _VPoint>& src, const tagMBR& rect, CVArray<_VPoint, _VPoint>& out,
              bool allowSimd = true);

}  // namespace spatial_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_SRC_VI_COM_UTIL_SPATIAL_CLIPINTERNAL_H
