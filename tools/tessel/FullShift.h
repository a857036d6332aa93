// The full WGS84 -> GCJ-02 shift of a point, without the regional fading:
// what wgsll_to_gcjll gives inside the territory. The library keeps this
// closed form internal, so the tool carries the same one (same constants,
// same order of operations; a test holds it equal to wgsll_to_gcjll inside
// the territory). Region.h reads the fraction of the shift applied off it;
// Inverse.h starts its iteration from it. Pure function: thread-safe.
#ifndef TESSEL_TOOL_FULLSHIFT_H
#define TESSEL_TOOL_FULLSHIFT_H

#include <cmath>
#include <cstdint>

#include "vi/vos/VBaseType.h"

namespace tessel_tool {
namespace full_shift_internal {

constexpr double kUnitsPerDegree = 3686400.0;
constexpr double kTwoPi = 6.28318530717959;
constexpr double kPi = 3.141592653589793;
constexpr double k6Pi = 18.849555921538762;
constexpr double k2Pi = 6.283185307179588;
constexpr double kPiOffset = 3.141592653589794;
constexpr double kPiBy3 = 1.047197551196598;
constexpr double kPiBy12 = 0.2617993877991495;
constexpr double kPiBy30 = 0.1047197551196598;
constexpr double kSemiMajor = 6378245.0;
constexpr double kEccSquared = 0.00669342;
constexpr double kMeridianNumerator = 6335552.7273521;
constexpr double kShiftPi = 3.1415926;
constexpr double kDegToRad = 0.0174532925199433;

// Whole turns in v >= 0, truncated: mostly by the product with the
// reciprocal, which differs from the quotient by a few units in the last
// place, so when it lies clearly between two integers both truncate alike;
// near an integer the quotient itself decides (as the library does).
inline int32_t WholeTurns(double v) {
  constexpr double kInvTwoPi = 1.0 / kTwoPi;
  const double guess = v * kInvTwoPi;
  const double whole = static_cast<double>(static_cast<int32_t>(guess));
  const double frac = guess - whole;
  const double margin = guess * 1e-12;
  if (frac > margin && frac < 1.0 - margin) return static_cast<int32_t>(whole);
  return static_cast<int32_t>(v / kTwoPi);
}

// Only called for points inside the converter's outer bounds (longitude
// 72-137, latitude -1-55), where every truncation below is in range.
inline double TaylorSin(double a) {
  bool negative = a < 0.0;
  double v = std::fabs(a);
  v = v - WholeTurns(v) * kTwoPi;
  if (v > kPi) {
    v = v - kPi;
    negative = !negative;
  }
  const double b = v * v;
  const double v3 = v * b;
  const double v5 = v3 * b;
  const double v7 = v5 * b;
  const double v9 = v7 * b;
  const double v11 = v9 * b;
  const double s = v - 0.166666666666667 * v3 + 0.00833333333333333 * v5 -
                   0.000198412698412698 * v7 + 2.75573192239859e-06 * v9 -
                   2.50521083854417e-08 * v11;
  return negative ? -s : s;
}

inline double SqrtAbs(double x) { return std::sqrt(std::sqrt(x * x)); }

inline double OffsetLng(double x, double y) {
  double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * SqrtAbs(x);
  r += 0.6667 * (20.0 * TaylorSin(k6Pi * x) + 20.0 * TaylorSin(k2Pi * x));
  r += 0.6667 * (20.0 * TaylorSin(kPiOffset * x) + 40.0 * TaylorSin(kPiBy3 * x));
  r += 0.6667 * (150.0 * TaylorSin(kPiBy12 * x) + 300.0 * TaylorSin(kPiBy30 * x));
  return r;
}

inline double OffsetLat(double x, double y) {
  double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * SqrtAbs(x);
  r += 0.6667 * (20.0 * TaylorSin(k6Pi * x) + 20.0 * TaylorSin(k2Pi * x));
  r += 0.6667 * (20.0 * TaylorSin(kPiOffset * y) + 40.0 * TaylorSin(kPiBy3 * y));
  r += 0.6667 * (160.0 * TaylorSin(kPiBy12 * y) + 320.0 * TaylorSin(kPiBy30 * y));
  return r;
}

inline double MetresToDlng(double lat, double d) {
  const double phi = lat * kDegToRad;
  const double s = TaylorSin(phi);
  const double w = std::sqrt(1.0 - s * (kEccSquared * s));
  return d * 180.0 / ((kSemiMajor / w) * std::cos(phi) * kShiftPi);
}

inline double MetresToDlat(double lat, double d) {
  const double phi = lat * kDegToRad;
  const double s = TaylorSin(phi);
  const double q = 1.0 - (kEccSquared * s) * s;
  return d * 180.0 / ((kMeridianNumerator / (q * std::sqrt(q))) * kShiftPi);
}

inline uint32_t Units(double degrees) {
  return static_cast<uint32_t>(static_cast<int64_t>(degrees * kUnitsPerDegree));
}

}  // namespace full_shift_internal

/// The shifted point, a whole number of 1/3686400-degree units. Inline, so
/// every user of the core compiles it in without another source file.
/// REQUIRES: `wgs84` within longitude 72-137 and latitude -1-55 (the
/// converter's outer bounds), where every truncation is in range.
inline _mirvo_vi::_VDPoint FullGcjShift(const _mirvo_vi::_VDPoint& in) {
  using namespace full_shift_internal;
  const double L = Units(in.x) / kUnitsPerDegree;
  const double B = Units(in.y) / kUnitsPerDegree;
  const double x = L - 105.0;
  const double y = B - 35.0;
  const double dx = (OffsetLng(x, y) + 0.001) + 0.5;
  const double dy = (OffsetLat(x, y) + 0.001) + 0.5;
  const int32_t u = static_cast<int32_t>((L + MetresToDlng(B, dx)) * kUnitsPerDegree);
  const int32_t v = static_cast<int32_t>((MetresToDlat(B, dy) + B) * kUnitsPerDegree);
  return _mirvo_vi::_VDPoint{static_cast<uint32_t>(u) / kUnitsPerDegree,
                             static_cast<uint32_t>(v) / kUnitsPerDegree};
}

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_FULLSHIFT_H
