// Zoom-dependent Douglas-Peucker simplification of integer polylines.
//
// Coordinates are the complex-point units (value x 100). The tolerance of
// zoom level L is T = 4 * 2^(18 - L) unscaled units (4 at level 18, 1024 at
// level 10); a point is kept when its squared distance in stored units from
// the current chord is at least T * T * 100 * 100. First and last points of a
// run are always kept. The split search uses an explicit stack, so stack use
// does not grow with the line length; the worst case stays quadratic in time.
// Inputs are borrowed; outputs are filled in place. Thread-compatible.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_SIMPLIFY_H
#define TESSEL_VI_COM_UTIL_SPATIAL_SIMPLIFY_H

#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VBaseType.h"
#include "vi/vos/VDefine.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {

/// Simplifies src into dst (replaced by the kept points in input order).
/// Returns the number kept; -1 when src has fewer than 2 points or the work
/// buffers cannot be allocated (dst untouched).
VI_EXPORT int smooth_dp(const CVArray<_VPoint, _VPoint>& src, CVArray<_VPoint, _VPoint>& dst, int level);

/// Simplifies every part of src and appends the non-empty results to dst
/// (not cleaned first); dst then gets src's type and rectangle. With
/// originFirst != 0 each part is origin first (the absolute first point,
/// then points relative to it, as SGeoToComplexPt builds): the origin is
/// kept in front and only the rest is simplified. Returns dst's part count;
/// 0 for null arguments or a level outside 1-22 (dst untouched).
VI_EXPORT int smooth_dp(const CComplexPt* src, int level, CComplexPt* dst, int originFirst);

/// As the array form on the points start .. start + count - 1 of every part
/// (a part that ends earlier uses the points it has of that range). Results
/// are appended to dst as parts; dst gets src's type and rectangle. Returns
/// dst's part count; 0 for null arguments, a level outside 1-20, start < 0
/// or count <= 0.
VI_EXPORT int smooth_dp_ex(const CComplexPt* src, int start, int count, int level, CComplexPt* dst);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_SIMPLIFY_H
