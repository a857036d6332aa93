// GCJ-02 to WGS84: the library converts only WGS84 to GCJ-02, so the tool
// inverts wgsll_to_gcjll numerically. Pure function: thread-safe.
#ifndef TESSEL_TOOL_INVERSE_H
#define TESSEL_TOOL_INVERSE_H

#include "vi/vos/VBaseType.h"

namespace tessel_tool {

/// One GCJ-02 unit of the shift, 1/3686400 degree: inside the territory the
/// forward conversion reads its input in whole units and writes whole
/// units, so no WGS84 point maps closer to an arbitrary GCJ-02 point than
/// half a unit per coordinate.
constexpr double kGcjQuantum = 1.0 / 3686400.0;

/// The WGS84 point whose GCJ-02 image lies closest to `gcj`: fixed-point
/// iteration w(k+1) = w(k) - (F(w(k)) - g) from w0 = g, stopping once the
/// image is within half a unit of g in both coordinates, or when the error
/// stops shrinking (the unit steps of F), after at most 30 steps; where it
/// stalls farther off (F jumps at the edges of the territory's boxes) it
/// goes on with half steps. The iterate whose image came closest is
/// returned. A point that F leaves
/// unchanged (outside the territory and its border zone) comes back
/// unchanged after one forward conversion. Approximate: the image of the
/// result is within about one unit (3e-7 degree) of g.
_mirvo_vi::_VDPoint GcjToWgs(const _mirvo_vi::_VDPoint& gcj);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_INVERSE_H
