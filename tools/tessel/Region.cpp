/*
 * Classifies a point by running the library's real conversion and comparing the result with the
 * unfaded shift at the same point. WhereGcjShift and WhereMvShift each obtain the two positions,
 * and Report turns them into a rule, a fraction and lengths. ShiftRuleOf picks which of the two to
 * ask, and at which end of a conversion.
 */
#include "Region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "FullShift.h"
#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/GeoMath.h"

namespace tessel_tool {
namespace {

using _mirvo_vi::_VDPoint;

constexpr double kGcjZoneMetres = 20000.0;
constexpr double kMvZoneMetres = 40000.0;


// Faded output = p + w * (full - p): w is read back as the projection of
// the applied shift on the full one.
RegionReport Report(const _VDPoint& p, const _VDPoint& applied, const _VDPoint& full,
                    double zoneMetres) {
  RegionReport r;
  r.zoneMetres = zoneMetres;
  if (applied.x == p.x && applied.y == p.y) return r;  // w = 0 gives p exactly
  const double fx = full.x - p.x, fy = full.y - p.y;
  const double ax = applied.x - p.x, ay = applied.y - p.y;
  const double n = fx * fx + fy * fy;
  // Example: a full shift of (0.004, 0) and an applied one of (0.001, 0) give w = 0.25, so a 20000
  // m zone yields borderMetres = 15000. A zero full shift cannot be divided by and counts as w =
  // 1.
  const double w = n > 0.0 ? (ax * fx + ay * fy) / n : 1.0;
  r.appliedMetres = _mirvo_vi::distance_ex(p, applied);
  r.fullMetres = _mirvo_vi::distance_ex(p, full);
  // The tolerance keeps rounding in the subtractions from turning a full shift into a fading one.
  if (w >= 1.0 - 1e-9) {
    r.rule = ShiftRule::kInside;
    r.fraction = 1.0;
  } else {
    r.rule = ShiftRule::kFading;
    r.fraction = w < 0.0 ? 0.0 : w;
    r.borderMetres = zoneMetres * (1.0 - r.fraction);
  }
  return r;
}

}  // namespace

RegionReport WhereGcjShift(const _VDPoint& wgs84) {
  _VDPoint applied = {0.0, 0.0};
  _mirvo_vi::wgsll_to_gcjll(wgs84, &applied);
  // An unmoved point makes Report return before it reads full, so wgs84 merely fills the parameter
  // and FullGcjShift is not needed.
  if (applied.x == wgs84.x && applied.y == wgs84.y) return Report(wgs84, applied, wgs84, kGcjZoneMetres);
  return Report(wgs84, applied, FullGcjShift(wgs84), kGcjZoneMetres);
}

RegionReport WhereMvShift(const _VDPoint& gcj02) {
  _VDPoint applied = {0.0, 0.0};
  _mirvo_vi::gcjll_to_mvll(gcj02, &applied);
  _VDPoint full = {0.0, 0.0};
  _mirvo_vi::mv_encrypt(gcj02, &full);
  return Report(gcj02, applied, full, kMvZoneMetres);
}

bool ShiftRuleOf(CoordSystem from, CoordSystem to, const _VDPoint& in, const _VDPoint& out,
                 RegionReport* report) {
  if (from == CoordSystem::kWgs84 || to == CoordSystem::kWgs84) {
    if (from == to) return false;
    *report = WhereGcjShift(from == CoordSystem::kWgs84 ? in : out);
    return true;
  }
  // Relies on the enum placing kGcj02 below kMv09ll: the pair crosses the distortion when lo is
  // not above the first and hi not below the second.
  const int lo = std::min(static_cast<int>(from), static_cast<int>(to));
  const int hi = std::max(static_cast<int>(from), static_cast<int>(to));
  if (lo > static_cast<int>(CoordSystem::kGcj02) || hi < static_cast<int>(CoordSystem::kMv09ll)) {
    return false;
  }
  // Neither end is wgs84, so the lower end is gcj02 itself.
  *report = WhereMvShift(from == CoordSystem::kGcj02 ? in : out);
  return true;
}

const char* ShiftRuleName(ShiftRule rule) {
  switch (rule) {
    case ShiftRule::kInside:
      return "inside";
    case ShiftRule::kFading:
      return "fading";
    case ShiftRule::kOutside:
      break;
  }
  return "outside";
}

}  // namespace tessel_tool
