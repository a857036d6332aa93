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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The polynomial sine of taylor_sin, inlined into the shift.
inline double TaylorSin(double a) {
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


// TaylorSin of two arguments side by side: the same operations in the same
// order on two SSE2 lanes, so each result is TaylorSin's bit for bit. A pair
// whose turn count the reciprocal does not settle (near a whole turn, huge,
// infinite or NaN) is left to TaylorSin.
inline void TaylorSin2(double a, double b, double* sa, double* sb) {
#if defined(__SSE2__)
  constexpr double kInvTwoPi = 1.0 / kTwoPi;
  const __m128d ab = _mm_set_pd(b, a);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d negative = _mm_cmplt_pd(ab, _mm_setzero_pd());
  __m128d v = _mm_andnot_pd(sign, ab);  // |a|, |b|
  const __m128d guess = _mm_mul_pd(v, _mm_set1_pd(kInvTwoPi));
  const __m128d inRange = _mm_cmplt_pd(guess, _mm_set1_pd(2147483647.0));
  // Whole turns by truncation (as whole_turns' int32 conversion); lanes out
  // of range are not used.
  const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_and_pd(guess, inRange)));
  const __m128d frac = _mm_sub_pd(guess, whole);
  const __m128d margin = _mm_mul_pd(guess, _mm_set1_pd(1e-12));
  const __m128d settled =
      _mm_and_pd(inRange, _mm_and_pd(_mm_cmpgt_pd(frac, margin),
                                     _mm_cmplt_pd(frac, _mm_sub_pd(_mm_set1_pd(1.0), margin))));
  if (_mm_movemask_pd(settled) != 3) {
    *sa = TaylorSin(a);
    *sb = TaylorSin(b);
    return;
  }
  v = _mm_sub_pd(v, _mm_mul_pd(whole, _mm_set1_pd(kTwoPi)));
  const __m128d over = _mm_cmpgt_pd(v, _mm_set1_pd(kPi));
  v = _mm_sub_pd(v, _mm_and_pd(over, _mm_set1_pd(kPi)));  // v - 0.0 is v
  const __m128d flip = _mm_xor_pd(negative, over);
  const __m128d q = _mm_mul_pd(v, v);
  const __m128d v3 = _mm_mul_pd(v, q);
  const __m128d v5 = _mm_mul_pd(v3, q);
  const __m128d v7 = _mm_mul_pd(v5, q);
  const __m128d v9 = _mm_mul_pd(v7, q);
  const __m128d v11 = _mm_mul_pd(v9, q);
  __m128d r = _mm_sub_pd(v, _mm_mul_pd(_mm_set1_pd(0.166666666666667), v3));
  r = _mm_add_pd(r, _mm_mul_pd(_mm_set1_pd(0.00833333333333333), v5));
  r = _mm_sub_pd(r, _mm_mul_pd(_mm_set1_pd(0.000198412698412698), v7));
  r = _mm_add_pd(r, _mm_mul_pd(_mm_set1_pd(2.75573192239859e-06), v9));
  r = _mm_sub_pd(r, _mm_mul_pd(_mm_set1_pd(2.50521083854417e-08), v11));
  r = _mm_xor_pd(r, _mm_and_pd(flip, sign));
  *sa = _mm_cvtsd_f64(r);
  *sb = _mm_cvtsd_f64(_mm_unpackhi_pd(r, r));
#else
  *sa = TaylorSin(a);
  *sb = TaylorSin(b);
#endif
}

}  // namespace

uint32_t shift_units(double degrees) {
  const double v = degrees * kShiftUnitsPerDegree;
  // Truncate through 64 bits and keep the low 32 (modulo 2^32).
  return vbase_internal::TruncToUint32Wrapping(v, 0x80000000u);
}

double taylor_sin(double a) { return TaylorSin(a); }

void taylor_sin_pair(double a, double b, double* sa, double* sb) { TaylorSin2(a, b, sa, sb); }

double gcj_offset_lng(double x, double y) {
  double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * sqrt_abs(x);
  r += 0.6667 * (20.0 * TaylorSin(k6Pi * x) + 20.0 * TaylorSin(k2Pi * x));
  r += 0.6667 * (20.0 * TaylorSin(kPiOffset * x) + 40.0 * TaylorSin(kPiBy3 * x));
  r += 0.6667 * (150.0 * TaylorSin(kPiBy12 * x) + 300.0 * TaylorSin(kPiBy30 * x));
  return r;
}

double gcj_offset_lat(double x, double y) {
  double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * sqrt_abs(x);
  r += 0.6667 * (20.0 * TaylorSin(k6Pi * x) + 20.0 * TaylorSin(k2Pi * x));
  r += 0.6667 * (20.0 * TaylorSin(kPiOffset * y) + 40.0 * TaylorSin(kPiBy3 * y));
  r += 0.6667 * (160.0 * TaylorSin(kPiBy12 * y) + 320.0 * TaylorSin(kPiBy30 * y));
  return r;
}

namespace {

// gcj_offset_lng and gcj_offset_lat together: the two sines of x that both
// use are taken once; every sum is grouped as in those functions, so the
// values are the same bit for bit.
inline void GcjOffsets(double x, double y, double* lng, double* lat) {
  double s6, s2, sPx, s3x, s12x, s30x, sPy, s3y, s12y, s30y;
  TaylorSin2(k6Pi * x, k2Pi * x, &s6, &s2);
  TaylorSin2(kPiOffset * x, kPiBy3 * x, &sPx, &s3x);
  TaylorSin2(kPiBy12 * x, kPiBy30 * x, &s12x, &s30x);
  TaylorSin2(kPiOffset * y, kPiBy3 * y, &sPy, &s3y);
  TaylorSin2(kPiBy12 * y, kPiBy30 * y, &s12y, &s30y);
  const double s6x = 20.0 * s6 + 20.0 * s2;
  const double sqx = sqrt_abs(x);
  double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * sqx;
  r += 0.6667 * s6x;
  r += 0.6667 * (20.0 * sPx + 40.0 * s3x);
  r += 0.6667 * (150.0 * s12x + 300.0 * s30x);
  double t = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * sqx;
  t += 0.6667 * s6x;
  t += 0.6667 * (20.0 * sPy + 40.0 * s3y);
  t += 0.6667 * (160.0 * s12y + 320.0 * s30y);
  *lng = r;
  *lat = t;
}

}  // namespace

double meters_to_dlng(double lat, double d) {
  const double phi = lat * kShiftDegToRad;
  const double s = TaylorSin(phi);
  const double w = std::sqrt(1.0 - s * (kEccSquared * s));
  return d * 180.0 / ((kSemiMajor / w) * std::cos(phi) * kShiftPi);
}

double meters_to_dlat(double lat, double d) {
  const double phi = lat * kShiftDegToRad;
  const double s = TaylorSin(phi);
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
  double offsetLng, offsetLat;
  GcjOffsets(x, y, &offsetLng, &offsetLat);
  const double dx = (offsetLng + 0.001) + 0.5;
  const double dy = (offsetLat + 0.001) + 0.5;
  // meters_to_dlng(B, dx) and meters_to_dlat(B, dy), with their shared
  // sine of the latitude taken once.
  const double phi = B * kShiftDegToRad;
  const double sinPhi = TaylorSin(phi);
  const double w = std::sqrt(1.0 - sinPhi * (kEccSquared * sinPhi));
  const double dLng = dx * 180.0 / ((kSemiMajor / w) * std::cos(phi) * kShiftPi);
  const double q = 1.0 - (kEccSquared * sinPhi) * sinPhi;
  const double dLat = dy * 180.0 / ((kMeridianNumerator / (q * std::sqrt(q))) * kShiftPi);
  const int32_t u = truncate_i32((L + dLng) * kShiftUnitsPerDegree);
  const int32_t v = truncate_i32((dLat + B) * kShiftUnitsPerDegree);
  out->x = static_cast<uint32_t>(u) / kShiftUnitsPerDegree;
  out->y = static_cast<uint32_t>(v) / kShiftUnitsPerDegree;
  return 0;
}

TESSEL_SCALAR_PAIRS void mv_encrypt_xy(double x, double y, _VDPoint* out) {
  const double z = std::sqrt(x * x + y * y) + 2e-5 * std::sin(y * 3000.0 * kMvDegToRad);
  const double theta = std::atan2(y, x) + 3e-6 * std::cos(x * 3000.0 * kMvDegToRad);
  out->x = z * std::cos(theta) + 0.0065;
  out->y = z * std::sin(theta) + 0.006;
}

int mv_encrypt(const _VDPoint& in, _VDPoint* out) {
  if (out == nullptr) return -1;
  mv_encrypt_xy(in.x, in.y, out);
  return 0;
}

TESSEL_SCALAR_PAIRS int mv_decrypt(const _VDPoint& in, _VDPoint* out) {
  if (out == nullptr) return -1;
  mv_decrypt_xy(in.x, in.y, out);
  return 0;
}

}  // namespace _mirvo_vi
