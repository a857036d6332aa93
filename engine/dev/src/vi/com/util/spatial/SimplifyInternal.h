// Douglas-Peucker internals (hidden; reachable from the unit tests).
#ifndef TESSEL_SRC_VI_COM_UTIL_SPATIAL_SIMPLIFYINTERNAL_H
#define TESSEL_SRC_VI_COM_UTIL_SPATIAL_SIMPLIFYINTERNAL_H

#include "vi/vos/VBaseType.h"

namespace _mirvo_vi {
namespace spatial_internal {

/// Squared distance of p from the segment a-b, in double precision.
double segment_distance_sq(const _VPoint& p, const _VPoint& a, const _VPoint& b);

/// Tolerance of a zoom level in unscaled units: 4 * 2^(18 - level).
double dp_tolerance(int level);

/// Clears the keep flags of the points between first and last that the
/// Douglas-Peucker split with tolerance t drops. Equal to the recursive
/// definition (split at the earliest farthest point while
/// t * t * 100 * 100 <= its squared distance), but without recursion.
/// Returns false, flags untouched, when its work space cannot be allocated.
/// With `allowSimd` the farthest points are found with SSE2 where the build
/// has it (the same result); without, with the scalar scan only (tests run
/// both).
bool dp_mark(const _VPoint* points, int* flags, int first, int last, double t, bool allowSimd = true);
bool dp_mark(const _VPoint* points, unsigned char* flags, int first, int last, double t,
             bool allowSimd = true);

}  // namespace spatial_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_SRC_VI_COM_UTIL_SPATIAL_SIMPLIFYINTERNAL_H
