// Which region rule of the coordinate shifts applies to a point, and how
// much of the shift it gets. The library shifts points inside the territory
// fully, leaves points far outside unchanged, and fades the shift out over a
// border zone (20 km for WGS84 -> GCJ-02, 40 km for GCJ-02 -> MV-09), which
// surprises users: Kathmandu gets part of the shift, Seoul none. This reads
// the answer off the library's own conversion: the applied shift compared
// with the full, unfaded shift at the same point.
// Pure functions: thread-safe.
#ifndef TESSEL_TOOL_REGION_H
#define TESSEL_TOOL_REGION_H

#include "CoordSystems.h"
#include "vi/vos/VBaseType.h"

namespace tessel_tool {

enum class ShiftRule {
  kInside,   // the full shift (inside the territory's boxes or outline)
  kFading,   // in the border zone: a fraction of the shift
  kOutside,  // unchanged
};

struct RegionReport {
  ShiftRule rule = ShiftRule::kOutside;
  double fraction = 0.0;        // of the full shift applied, 0 .. 1
  double appliedMetres = 0.0;   // length of the shift applied
  double fullMetres = 0.0;      // length of the full shift at the point (0 when outside)
  double borderMetres = 0.0;    // fading: distance from the territory's outline
  double zoneMetres = 0.0;      // width of the border zone of this shift
};

/// The rule of the WGS84 -> GCJ-02 shift at a WGS84 point.
RegionReport WhereGcjShift(const _mirvo_vi::_VDPoint& wgs84);

/// The rule of the GCJ-02 -> MV-09 distortion at a GCJ-02 point.
RegionReport WhereMvShift(const _mirvo_vi::_VDPoint& gcj02);

/// The rule of the shift a conversion from `from` to `to` crosses, for a
/// point `in` that converted to `out`: the WGS84 -> GCJ-02 shift when either
/// end is wgs84 (judged at the WGS84 point), else the GCJ-02 -> MV-09
/// distortion when the conversion crosses it (judged at the GCJ-02 point).
/// False when the conversion crosses neither (mv09ll <-> mv09mc, or a
/// system to itself).
bool ShiftRuleOf(CoordSystem from, CoordSystem to, const _mirvo_vi::_VDPoint& in,
                 const _mirvo_vi::_VDPoint& out, RegionReport* report);

/// "inside", "fading" or "outside".
const char* ShiftRuleName(ShiftRule rule);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_REGION_H
