// The GCJ-02 shift and the MV-09 distortion. The constants (0.6667, the
// truncated pi 3.1415926, 3.141592653589794) and the grouping of every sum
// and product are deliberate: published coordinates were computed this way,
// and results must agree with them to the last unit.
#include <cmath>
#include <cstdint>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/CoordSysInternal.h"
#include "vi/vos/VCheck.h"
#include "vi/vos/vbase/VTruncate.h"

namespace _mirvo_vi {
namespace {

constexpr double kTwoPi = 6.28318530717959;
constexpr double kPi = 3.141592653589793;

// Angle factors of the offset series: 6pi, 2pi, pi (one ulp above), pi/3,
// pi/12, pi/30, as stored doubles.
constexpr double k6Pi = 18.849555921538762;
constexpr double k2Pi = 6.283185307179588;
constexpr double kPiOffset = 3.141592653589794;
constexpr double kPiBy3 = 1.047197551196598;
constexpr double kPiBy12 = 0.2617993877991495;
constexpr double kPiBy30 = 0.1047197551196598;

constexpr double kSemiMajor = 6378245.0;            // Krasovsky 1940, metres
constexpr double kEccSquared = 0.00669342;
constexpr double kMeridianNumerator = 6335552.7273521;  // a * (1 - e^2)
constexpr double kShiftPi = 3.1415926;
constexpr double kShiftDegToRad = 0.0174532925199433;

constexpr double kMvDegToRad = 0.0174532925194;

// Truncation toward zero into a signed 32-bit count, defined for every
// input: out-of-range values and NaN give INT32_MIN, the value the x86
// conversion instruction produces.
int32_t truncate_i32(double v) { return vbase_internal::TruncToInt32(v); }

// truncate_i32(v / kTwoPi) for v >= 0 (or NaN), mostly without the
// division: the product with the reciprocal differs from the quotient by a
// few units in the last place (far less than the margin), so when it lies
// clearly between two integers both truncate to the same one. Near an
// integer, and for large or odd values, the quotient itself decides.
int32_t whole_turns(double v) {
  constexpr double kInvTwoPi = 1.0 / kTwoPi;
  const double guess = v * kInvTwoPi;
  if (guess < 2147483647.0) {
    const double whole = static_cast<double>(static_cast<int32_t>(guess));
    const double frac = guess - whole;
    const double margin = guess * 1e-12;
    if (frac > margin && frac < 1.0 - margin) return static_cast<int32_t>(whole);
  }
  return truncate_i32(v / kTwoPi);
}

// sqrt(|x|) formed as sqrt(sqrt(x * x)).
double sqrt_abs(double x) { return std::sqrt(std::sqrt(x * x)); }

}  // namespace

uint32_t shift_units(double degrees) {
  const double v = degrees * kShiftUnitsPerDegree;
  // Truncate through 64 bits and keep the low 32 (modulo 2^32).
  return vbase_internal::TruncToUint32Wrapping(v, 0x80000000u);
}

double taylor_sin(double a) {
  bool negative = a < 0.0;
  double v = std::fabs(a);
  const int32_t turns = whole_turns(v);
  v = v - turns * kTwoPi;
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

double gcj_offset_lng(double x, double y) {
  double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * sqrt_abs(x);
  r += 0.6667 * (20.0 * taylor_sin(k6Pi * x) + 20.0 * taylor_sin(k2Pi * x));
  r += 0.6667 * (20.0 * taylor_sin(kPiOffset * x) + 40.0 * taylor_sin(kPiBy3 * x));
  r += 0.6667 * (150.0 * taylor_sin(kPiBy12 * x) + 300.0 * taylor_sin(kPiBy30 * x));
  return r;
}

double gcj_offset_lat(double x, double y) {
  double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * sqrt_abs(x);
  r += 0.6667 * (20.0 * taylor_sin(k6Pi * x) + 20.0 * taylor_sin(k2Pi * x));
  r += 0.6667 * (20.0 * taylor_sin(kPiOffset * y) + 40.0 * taylor_sin(kPiBy3 * y));
  r += 0.6667 * (160.0 * taylor_sin(kPiBy12 * y) + 320.0 * taylor_sin(kPiBy30 * y));
  return r;
}

double meters_to_dlng(double lat, double d) {
  const double phi = lat * kShiftDegToRad;
  const double s = taylor_sin(phi);
  const double w = std::sqrt(1.0 - s * (kEccSquared * s));
  return d * 180.0 / ((kSemiMajor / w) * std::cos(phi) * kShiftPi);
}

double meters_to_dlat(double lat, double d) {
  const double phi = lat * kShiftDegToRad;
  const double s = taylor_sin(phi);
  const double q = 1.0 - (kEccSquared * s) * s;
  return d * 180.0 / ((kMeridianNumerator / (q * std::sqrt(q))) * kShiftPi);
}

int gcj_shift(const _VDPoint& in, _VDPoint* out) {
  VI_DCHECK(out != nullptr);
  // Everything below works on the input rounded down to whole units.
  const double L = shift_units(in.x) / kShiftUnitsPerDegree;
  const double B = shift_units(in.y) / kShiftUnitsPerDegree;
  const double x = L - 105.0;
  const double y = B - 35.0;
  const double dx = (gcj_offset_lng(x, y) + 0.001) + 0.5;
  const double dy = (gcj_offset_lat(x, y) + 0.001) + 0.5;
  const int32_t u = truncate_i32((L + meters_to_dlng(B, dx)) * kShiftUnitsPerDegree);
  const int32_t v = truncate_i32((meters_to_dlat(B, dy) + B) * kShiftUnitsPerDegree);
  out->x = static_cast<uint32_t>(u) / kShiftUnitsPerDegree;
  out->y = static_cast<uint32_t>(v) / kShiftUnitsPerDegree;
  return 0;
}

int mv_encrypt(const _VDPoint& in, _VDPoint* out) {
  if (out == nullptr) return -1;
  const double x = in.x;
  const double y = in.y;
  const double z = std::sqrt(x * x + y * y) + 2e-5 * std::sin(y * 3000.0 * kMvDegToRad);
  const double theta = std::atan2(y, x) + 3e-6 * std::cos(x * 3000.0 * kMvDegToRad);
  out->x = z * std::cos(theta) + 0.0065;
  out->y = z * std::sin(theta) + 0.006;
  return 0;
}

int mv_decrypt(const _VDPoint& in, _VDPoint* out) {
  if (out == nullptr) return -1;
  const double x = in.x - 0.0065;
  const double y = in.y - 0.006;
  const double z = std::sqrt(x * x + y * y) - 2e-5 * std::sin(y * 3000.0 * kMvDegToRad);
  const double theta = std::atan2(y, x) - 3e-6 * std::cos(x * 3000.0 * kMvDegToRad);
  out->x = z * std::cos(theta);
  out->y = z * std::sin(theta);
  return 0;
}

}  // namespace _mirvo_vi
