// Internal building blocks of the coordinate conversions (CoordSys.h): the
// GCJ-02 shift and its parts, the region tests, the regional fading and the
// numeric inverse. Hidden from the shared library's interface; reachable from
// the unit tests and the region-table checks through the static archive.
// All pure functions: thread-safe.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_COORDSYSINTERNAL_H
#define TESSEL_VI_COM_UTIL_SPATIAL_COORDSYSINTERNAL_H

#include <cmath>
#include <cstdint>

#include "vi/vos/VBaseType.h"

namespace _mirvo_vi {

/// Shape of a forward conversion (gcj_shift, mv_encrypt, gcjll_to_mvll...).
using CoordTransform = int (*)(const _VDPoint& in, _VDPoint* out);

// ---- GCJ-02 shift (CoordSysShift.cpp) ------------------------------------

/// Fixed-point unit of the shift: 1/3686400 degree (1/1024 arc-second).
constexpr double kShiftUnitsPerDegree = 3686400.0;

/// Degrees to shift units: multiplied by 3686400 and truncated toward zero
/// into 32 bits, wrapping modulo 2^32 as the x86 conversion does (a negative
/// latitude becomes a large count).
uint32_t shift_units(double degrees);

/// Sine by a polynomial after reduction to [0, pi]; the shift never uses
/// the math library's sine.
double taylor_sin(double a);

/// taylor_sin of a and b at once (two SSE2 lanes where available): the same
/// values bit for bit.
void taylor_sin_pair(double a, double b, double* sa, double* sb);

/// Longitude and latitude offsets in metres at x = longitude - 105 and
/// y = latitude - 35 (degrees).
double gcj_offset_lng(double x, double y);
double gcj_offset_lat(double x, double y);

/// A metre offset `d` at latitude `lat` (degrees) in degrees of longitude /
/// latitude, on the Krasovsky 1940 ellipsoid.
double meters_to_dlng(double lat, double d);
double meters_to_dlat(double lat, double d);

// The MV-09 distortion pairs sin and cos of one angle into one sincos call,
// whose two results come back through memory; packing them into one vector
// for the two products then loads 16 bytes from two 8-byte stores, which the
// store buffer cannot forward (a stall of a dozen cycles per call). Functions
// marked with this read them as two scalars (the same products). GCC
// inlines such a function only into one marked the same way.
#if defined(__GNUC__) && !defined(__clang__)
#define TESSEL_SCALAR_PAIRS __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define TESSEL_SCALAR_PAIRS
#endif

/// Degrees to radians of the MV-09 distortion (a shortened constant).
constexpr double kMvDegToRad = 0.0174532925194;

/// mv_encrypt and mv_decrypt of (x, y) into `out` (never null), for the
/// converters here: the same values, called directly rather than through
/// the exported (interposable) symbols; mv_decrypt_xy inline for
/// mvll_to_gcjll's boxes.
void mv_encrypt_xy(double x, double y, _VDPoint* out);
TESSEL_SCALAR_PAIRS inline void mv_decrypt_xy(double mx, double my, _VDPoint* out) {
  const double x = mx - 0.0065;
  const double y = my - 0.006;
  const double z = std::sqrt(x * x + y * y) - 2e-5 * std::sin(y * 3000.0 * kMvDegToRad);
  const double theta = std::atan2(y, x) - 3e-6 * std::cos(x * 3000.0 * kMvDegToRad);
  out->x = z * std::cos(theta);
  out->y = z * std::sin(theta);
}

/// The full GCJ-02 shift of one point, without regional fading. The result
/// is a whole number of shift units in each coordinate. Always 0.
/// REQUIRES: `out` is valid (it may alias `in`).
int gcj_shift(const _VDPoint& in, _VDPoint* out);

// ---- Regions and fading (CoordSys.cpp) -----------------------------------

/// is_in_china's test of (x, y) against `count` box entries, inline for the
/// converters.
inline bool in_boxes(double x, double y, const double* lng, const double* lat, unsigned count) {
  for (unsigned i = 0; i + 1 < count; i += 2) {
    if (lng[i] <= x && x <= lng[i + 1] && lat[i] <= y && y <= lat[i + 1]) return true;
  }
  return false;
}

/// Winding-number test of `p` against the closed ring of `n` vertices
/// (xs[k], ys[k]); n = 0 is outside.
bool point_in_ring(const _VDPoint& p, const double* xs, const double* ys, unsigned n);

/// The tables and limits of one fading forward converter.
struct FadeRegion {
  double min_lng, max_lng, min_lat, max_lat;  // outer bounds, degrees
  const double* box_lng;
  const double* box_lat;
  unsigned box_count;  // table entries: two per box
  const double* ring_lng;
  const double* ring_lat;
  unsigned ring_count;  // vertices
  double border_width;  // metres over which the shift fades out
};

/// The regions of wgsll_to_gcjll (WGS84 tables, 20 km) and gcjll_to_mvll
/// (GCJ-02 tables, 40 km).
extern const FadeRegion kWgsRegion;
extern const FadeRegion kGcjRegion;

/// Weight of the shift at `p` when it lies inside the outer bounds but in no
/// box: 1 inside the ring, else (W - d) / W for the distance d to the
/// nearest qualifying ring edge below W, else 0.
double fade_weight(const _VDPoint& p, const FadeRegion& region);

// distance(p, s) of GeoMath with cos(p's latitude in radians), as
// distance_cos_lat(p) gives it, computed once by the caller: the same
// value bit for bit, for measuring one point against many segments.
double distance_cos_lat(const _VDPoint& p);
double distance_from(const _VDPoint& p, double cos_lat_p, const Segment& s);

/// The faded conversion: unchanged outside the outer bounds, `shift` inside
/// a box, else the displacement of `shift` scaled by fade_weight. Always 0.
int fade_convert(const _VDPoint& in, _VDPoint* out, const FadeRegion& region,
                 CoordTransform shift);

// ---- Numeric inverse (CoordSysInverse.cpp) -------------------------------

/// What is known of a forward conversion f near a point: f(q) - q is
/// w * (dx, dy) with some w in [0, 1], dx in [min_dx, max_dx] and dy in
/// [min_dy, max_dy], all four bounds positive, for every q in the box
/// [x0, x1] x [y0, y1]. Lets the grid search skip candidates whose image
/// cannot come near the target.
struct DisplacementBounds {
  double min_dx, max_dx, min_dy, max_dy;
};
using DisplacementBoundsFn = bool (*)(double x0, double x1, double y0, double y1,
                                      DisplacementBounds* out);

/// The bounds of gcjll_to_mvll (the MV-09 shift, faded by a weight in
/// [0, 1]); false when they cannot be given for that box.
bool mv_displacement_bounds(double x0, double x1, double y0, double y1, DisplacementBounds* out);

/// Finds R with f(R) ~ p by shrinking corner searches (28 passes), falling
/// back to inverse_by_grid(p, 0.0001, 0.03, f, bounds). Always 0.
int inverse_by_corners(const _VDPoint& p, _VDPoint* out, CoordTransform f,
                       DisplacementBoundsFn bounds = nullptr);

/// Grid search of (2r/s + 1)^2 candidates around p in units of 1e-8 degree.
/// Returns 0 when `out` holds an exact hit or the weighted estimate; -1 when
/// no candidate landed within one step of p, `out` then being p itself.
/// With `bounds`, f is evaluated only at the candidates whose image can
/// land within one step of p; the result is the same as without.
int inverse_by_grid(const _VDPoint& p, double step, double radius, CoordTransform f,
                    _VDPoint* out, DisplacementBoundsFn bounds = nullptr);

// ---- Mercator bands (CoordSysMercator.cpp) -------------------------------

/// Rows of ten coefficients c0..c9 for _conv_. ll2mc uses rows 1-5; its row 0
/// is never selected (latitudes are clamped to +/-74 first) and holds zeros.
extern const double ll2mc_band[6][10];
extern const double mc2ll_band[6][10];

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_COORDSYSINTERNAL_H
