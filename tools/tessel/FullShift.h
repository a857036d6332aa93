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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// TaylorSin of both lanes at once: per lane the same operations in the same
// order (SSE2 doubles round exactly as scalar ones), so each lane equals
// TaylorSin of its input bit for bit. Whole turns: the reciprocal's guess
// where it lies clearly between two integers, else the quotient, chosen per
// lane (the quotient only computed when a lane needs it).
inline __m128d TaylorSinPair(__m128d a) {
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128d twoPi = _mm_set1_pd(kTwoPi);
  __m128d negative = _mm_cmplt_pd(a, _mm_setzero_pd());
  __m128d v = _mm_andnot_pd(signBit, a);
  const __m128d guess = _mm_mul_pd(v, _mm_set1_pd(1.0 / kTwoPi));
  const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(guess));
  const __m128d frac = _mm_sub_pd(guess, whole);
  const __m128d margin = _mm_mul_pd(guess, _mm_set1_pd(1e-12));
  const __m128d clear = _mm_and_pd(_mm_cmpgt_pd(frac, margin),
                                   _mm_cmplt_pd(frac, _mm_sub_pd(_mm_set1_pd(1.0), margin)));
  __m128d turns = whole;
  if (_mm_movemask_pd(clear) != 3) {  // rare: a lane next to a whole turn
    const __m128d exact = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_div_pd(v, twoPi)));
    turns = _mm_or_pd(_mm_and_pd(clear, whole), _mm_andnot_pd(clear, exact));
  }
  v = _mm_sub_pd(v, _mm_mul_pd(turns, twoPi));
  const __m128d pi = _mm_set1_pd(kPi);
  const __m128d over = _mm_cmpgt_pd(v, pi);
  v = _mm_or_pd(_mm_and_pd(over, _mm_sub_pd(v, pi)), _mm_andnot_pd(over, v));
  negative = _mm_xor_pd(negative, over);
  const __m128d b = _mm_mul_pd(v, v);
  const __m128d v3 = _mm_mul_pd(v, b);
  const __m128d v5 = _mm_mul_pd(v3, b);
  const __m128d v7 = _mm_mul_pd(v5, b);
  const __m128d v9 = _mm_mul_pd(v7, b);
  const __m128d v11 = _mm_mul_pd(v9, b);
  __m128d s = _mm_sub_pd(v, _mm_mul_pd(_mm_set1_pd(0.166666666666667), v3));
  s = _mm_add_pd(s, _mm_mul_pd(_mm_set1_pd(0.00833333333333333), v5));
  s = _mm_sub_pd(s, _mm_mul_pd(_mm_set1_pd(0.000198412698412698), v7));
  s = _mm_add_pd(s, _mm_mul_pd(_mm_set1_pd(2.75573192239859e-06), v9));
  s = _mm_sub_pd(s, _mm_mul_pd(_mm_set1_pd(2.50521083854417e-08), v11));
  return _mm_xor_pd(s, _mm_and_pd(negative, signBit));
}
#endif

// The shifted point from the offsets in metres: MetresToDlng and
// MetresToDlat with the sine of the latitude they share taken once.
inline _mirvo_vi::_VDPoint ShiftedUnits(double L, double B, double lngMetres, double latMetres) {
  const double dx = (lngMetres + 0.001) + 0.5;
  const double dy = (latMetres + 0.001) + 0.5;
  const double phi = B * kDegToRad;
  const double s = TaylorSin(phi);
  const double w = std::sqrt(1.0 - s * (kEccSquared * s));
  const double dlng = dx * 180.0 / ((kSemiMajor / w) * std::cos(phi) * kShiftPi);
  const double q = 1.0 - (kEccSquared * s) * s;
  const double dlat = dy * 180.0 / ((kMeridianNumerator / (q * std::sqrt(q))) * kShiftPi);
  const int32_t u = static_cast<int32_t>((L + dlng) * kUnitsPerDegree);
  const int32_t v = static_cast<int32_t>((dlat + B) * kUnitsPerDegree);
  return _mirvo_vi::_VDPoint{static_cast<uint32_t>(u) / kUnitsPerDegree,
                             static_cast<uint32_t>(v) / kUnitsPerDegree};
}

}  // namespace full_shift_internal

/// FullGcjShift one sine at a time: the fallback without SSE2, and the
/// reference its paired form is tested against.
/// REQUIRES: as FullGcjShift.
inline _mirvo_vi::_VDPoint FullGcjShiftScalar(const _mirvo_vi::_VDPoint& in) {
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

/// The shifted point, a whole number of 1/3686400-degree units. Inline, so
/// every user of the core compiles it in without another source file. With
/// SSE2 the ten series sines of the offsets run as five pairs (the two of
/// x that both offsets use taken once); the same doubles either way.
/// REQUIRES: `wgs84` within longitude 72-137 and latitude -1-55 (the
/// converter's outer bounds), where every truncation is in range.
inline _mirvo_vi::_VDPoint FullGcjShift(const _mirvo_vi::_VDPoint& in) {
#if defined(__SSE2__)
  using namespace full_shift_internal;
  const double L = Units(in.x) / kUnitsPerDegree;
  const double B = Units(in.y) / kUnitsPerDegree;
  const double x = L - 105.0;
  const double y = B - 35.0;
  // Lanes: low = x term, high = y term (the first pair both of x).
  double s0[2], s1[2], s2[2], s3[2], s4[2];
  _mm_storeu_pd(s0, TaylorSinPair(_mm_set_pd(k2Pi * x, k6Pi * x)));
  _mm_storeu_pd(s1, TaylorSinPair(_mm_set_pd(kPiOffset * y, kPiOffset * x)));
  _mm_storeu_pd(s2, TaylorSinPair(_mm_set_pd(kPiBy3 * y, kPiBy3 * x)));
  _mm_storeu_pd(s3, TaylorSinPair(_mm_set_pd(kPiBy12 * y, kPiBy12 * x)));
  _mm_storeu_pd(s4, TaylorSinPair(_mm_set_pd(kPiBy30 * y, kPiBy30 * x)));
  const double common = 0.6667 * (20.0 * s0[0] + 20.0 * s0[1]);
  double lng = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * SqrtAbs(x);
  lng += common;
  lng += 0.6667 * (20.0 * s1[0] + 40.0 * s2[0]);
  lng += 0.6667 * (150.0 * s3[0] + 300.0 * s4[0]);
  double lat = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * SqrtAbs(x);
  lat += common;
  lat += 0.6667 * (20.0 * s1[1] + 40.0 * s2[1]);
  lat += 0.6667 * (160.0 * s3[1] + 320.0 * s4[1]);
  return ShiftedUnits(L, B, lng, lat);
#else
  return FullGcjShiftScalar(in);
#endif
}

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_FULLSHIFT_H
