// The full WGS84 -> GCJ-02 shift of a point, without the regional fading:
// what wgsll_to_gcjll gives inside the territory. The library keeps this
// closed form internal, so the tool carries the same one (same constants,
// same order of operations; a test holds it equal to wgsll_to_gcjll inside
// the territory). Region.h reads the fraction of the shift applied off it;
// Inverse.h starts its iteration from it. Pure function: thread-safe.
#ifndef TESSEL_TOOL_FULLSHIFT_H
#define TESSEL_TOOL_FULLSHIFT_H

#include "vi/vos/VBaseType.h"

namespace tessel_tool {

/// The shifted point, a whole number of 1/3686400-degree units.
/// REQUIRES: `wgs84` within longitude 72-137 and latitude -1-55 (the
/// converter's outer bounds), where every truncation is in range.
_mirvo_vi::_VDPoint FullGcjShift(const _mirvo_vi::_VDPoint& wgs84);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_FULLSHIFT_H
