// MV-09 -> GCJ-02. Inside the MV-09 boxes the closed-form mv_decrypt is
// used; elsewhere the faded forward conversion has no closed inverse and is
// inverted numerically: a shrinking corner search, and a fine grid search
// as a last resort. All intermediate values belong to the call.
#include <cmath>
#include <cstdint>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/CoordSysInternal.h"
#include "vi/com/util/spatial/RegionTables.h"
#include "vi/vos/VCheck.h"

namespace _mirvo_vi {
namespace {

constexpr unsigned kBoxEntries = 158;
constexpr double kMvMinLng = 72.29566833;
constexpr double kMvMaxLng = 136.5232863;
constexpr double kMvMinLat = -0.20005790910000001;
constexpr double kMvMaxLat = 54.79791217;

constexpr double kUnchanged = 1e-10;
constexpr double kHit = 1e-6;
constexpr int kCornerPasses = 28;
constexpr double kGridStep = 0.0001;
constexpr double kGridRadius = 0.03;

// Planar distance in degrees.
double gap(const _VDPoint& a, const _VDPoint& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

double image_gap(CoordTransform f, const _VDPoint& q, const _VDPoint& target) {
  _VDPoint image = {0.0, 0.0};
  f(q, &image);
  return gap(image, target);
}

// v * 1e8 truncated toward zero into 64 bits; NaN and out-of-range give
// INT64_MIN like the x86 conversion.
int64_t units8(double v) {
  const double u = v * 1e8;
  if (!(u > -9223372036854775808.0 && u < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(u);
}

// Truncation of a non-negative count; anything else gives 0 candidates.
unsigned grid_count(double v) {
  if (!(v >= 0.0 && v < 4294967296.0)) return 0;
  return static_cast<unsigned>(v);
}

}  // namespace

bool mv_displacement_bounds(double x0, double x1, double y0, double y1, DisplacementBounds* out) {
  // mv_encrypt moves q = r e^(i phi) to z e^(i theta) + (0.0065, 0.006) with
  // |z - r| <= 2e-5 and |theta - phi| <= 3e-6, so its displacement differs
  // from (0.0065, 0.006) by at most
  //   x: |z - r| + r |cos theta - cos phi| <= 2e-5 + 3e-6 (|y| + 1.5e-6 r)
  //   y: |z - r| + r |sin theta - sin phi| <= 2e-5 + 3e-6 (|x| + 1.5e-6 r)
  // and the fading scales it by a weight in [0, 1] (0 outside the bounds,
  // 1 in a box). 1e-9 covers the rounding of the computed values.
  if (!(std::fabs(x0) < 1e3 && std::fabs(x1) < 1e3 && std::fabs(y0) < 1e3 && std::fabs(y1) < 1e3)) {
    return false;
  }
  const double ax = std::fmax(std::fabs(x0), std::fabs(x1));
  const double ay = std::fmax(std::fabs(y0), std::fabs(y1));
  const double r = std::sqrt(ax * ax + ay * ay);
  const double ex = 2e-5 + 3e-6 * (ay + 1.5e-6 * r) + 1e-9;
  const double ey = 2e-5 + 3e-6 * (ax + 1.5e-6 * r) + 1e-9;
  *out = {0.0065 - ex, 0.0065 + ex, 0.006 - ey, 0.006 + ey};
  return out->min_dx > 0.0 && out->min_dy > 0.0;
}

int inverse_by_corners(const _VDPoint& p, _VDPoint* out, CoordTransform f,
                       DisplacementBoundsFn bounds) {
  const _VDPoint target = p;  // `out` may alias `p`
  if (image_gap(f, target, target) <= kHit) {
    *out = target;
    return 0;
  }
  _VDPoint centre = target;
  double half = 1.0;
  for (int pass = 0; pass < kCornerPasses; ++pass) {
    const _VDPoint corners[4] = {{centre.x - half, centre.y + half},
                                 {centre.x - half, centre.y - half},
                                 {centre.x + half, centre.y - half},
                                 {centre.x + half, centre.y + half}};
    double d[4];
    for (int i = 0; i < 4; ++i) d[i] = image_gap(f, corners[i], target);
    for (int i = 0; i < 4; ++i) {
      if (d[i] < kHit) {
        *out = corners[i];
        return 0;
      }
    }
    double sum_x = 0.0;
    double sum_y = 0.0;
    double sum_w = 0.0;
    for (int i = 0; i < 4; ++i) {
      sum_x += corners[i].x / d[i];
      sum_y += corners[i].y / d[i];
      sum_w += 1.0 / d[i];
    }
    const _VDPoint estimate = {sum_x / sum_w, sum_y / sum_w};
    if (image_gap(f, estimate, target) <= kHit) {
      *out = estimate;
      return 0;
    }
    half = 0.6 * half;
    centre = estimate;
  }
  inverse_by_grid(target, kGridStep, kGridRadius, f, out, bounds);
  return 0;
}

int inverse_by_grid(const _VDPoint& p, double step, double radius, CoordTransform f,
                    _VDPoint* out, DisplacementBoundsFn bounds) {
  const _VDPoint target = p;
  // Keeps every count below within 64 bits (degrees need far less).
  if (!(std::fabs(target.x) < 1e9 && std::fabs(target.y) < 1e9 && step > 0.0 && step < 1e9 &&
        radius >= 0.0 && radius < 1e9)) {
    *out = target;
    return -1;
  }
  const double x0 = target.x - radius;
  const double y0 = target.y - radius;
  const unsigned nx = grid_count(((target.x + radius) - x0) / step + 0.5);
  const unsigned ny = grid_count(((target.y + radius) - y0) / step + 0.5);
  const int64_t px = units8(target.x);
  const int64_t py = units8(target.y);
  const int64_t us = units8(step);
  // A candidate's image lies within (us + 2) units of the target (each
  // truncation loses less than one); `reach` is that in degrees, widened.
  DisplacementBounds b = {0.0, 0.0, 0.0, 0.0};
  const bool bounded = bounds != nullptr && us >= 0 && us < (int64_t{1} << 40) &&
                       bounds(x0, nx * step + x0, y0, ny * step + y0, &b);
  const double reach = (static_cast<double>(us) + 3.0) * 1e-8 * (1.0 + 1e-9) + 1e-12;
  double sum_w = 0.0;
  double sum_x = 0.0;
  double sum_y = 0.0;
  for (unsigned i = 0; i <= nx; ++i) {
    unsigned j_first = 0;
    unsigned j_last = ny;
    if (bounded) {
      // f(q) - q = w * d: the image's x is within reach of the target's for
      // the weights w in [w_lo, w_hi] only, and its y then for the rows
      // between target.y - w_hi * max_dy - reach and target.y - w_lo *
      // min_dy + reach (one row more each side for the rounding of q).
      const double ux = target.x - (i * step + x0);
      const double w_lo = std::fmax(0.0, (ux - reach) / b.max_dx) * (1.0 - 1e-9);
      const double w_hi = std::fmin(1.0, (ux + reach) / b.min_dx) * (1.0 + 1e-9);
      if (!(w_lo <= w_hi)) continue;
      const double y_lo = target.y - w_hi * b.max_dy - reach;
      const double y_hi = target.y - w_lo * b.min_dy + reach;
      const double j_lo = std::floor((y_lo - y0) / step) - 1.0;
      const double j_hi = std::floor((y_hi - y0) / step) + 1.0;
      if (j_hi < 0.0 || j_lo > static_cast<double>(ny)) continue;
      if (j_lo > 0.0) j_first = static_cast<unsigned>(j_lo);
      if (j_hi < static_cast<double>(ny)) j_last = static_cast<unsigned>(j_hi);
    }
    for (unsigned j = j_first; j <= j_last; ++j) {
      const _VDPoint q = {i * step + x0, j * step + y0};
      _VDPoint g = {0.0, 0.0};
      f(q, &g);
      const int64_t gx = units8(g.x);
      const int64_t gy = units8(g.y);
      if (gx < px - us || gx > px + us || gy < py - us || gy > py + us) continue;
      const int64_t ex = px - gx;
      const int64_t ey = py - gy;
      const double e = std::sqrt(static_cast<double>(ex * ex + ey * ey));
      if (e < 1.0) {
        *out = q;
        return 0;
      }
      sum_w += 1.0 / e;
      sum_x += static_cast<double>(units8(q.x) - gx) / e;
      sum_y += static_cast<double>(units8(q.y) - gy) / e;
    }
  }
  if (sum_w == 0.0) {
    // No image came within one step of the target: no estimate exists, and
    // the target itself is the least surprising answer.
    *out = target;
    return -1;
  }
  out->x = target.x + sum_x / (sum_w * 1e8);
  out->y = target.y + sum_y / (sum_w * 1e8);
  return 0;
}

TESSEL_SCALAR_PAIRS int mvll_to_gcjll(const _VDPoint& in, _VDPoint* out) {
  // Read as two doubles: a copy of the struct goes through integer
  // registers on 32-bit x86, and reading it back as doubles stalls.
  const double x = in.x;  // `out` may alias `in`
  const double y = in.y;
  if (x < kMvMinLng || x > kMvMaxLng || y < kMvMinLat || y > kMvMaxLat) {
    VI_DCHECK(out != nullptr);
    out->x = x;
    out->y = y;
    return 0;
  }
  if (in_boxes(x, y, region::mv_box_lng, region::mv_box_lat, kBoxEntries)) {
    if (out == nullptr) return -1;  // as mv_decrypt gives it
    mv_decrypt_xy(x, y, out);
    return 0;
  }
  VI_DCHECK(out != nullptr);
  const _VDPoint p = {x, y};
  _VDPoint t = {0.0, 0.0};
  gcjll_to_mvll(p, &t);
  if (std::fabs(x - t.x) < kUnchanged && std::fabs(y - t.y) < kUnchanged) {
    *out = p;
    return 0;
  }
  return inverse_by_corners(p, out, gcjll_to_mvll, mv_displacement_bounds);
}

}  // namespace _mirvo_vi
