// MV-09 -> GCJ-02. Inside the MV-09 boxes the closed-form mv_decrypt is
// used; elsewhere the faded forward conversion has no closed inverse and is
// inverted numerically: a shrinking corner search, and a fine grid search
// as a last resort. All intermediate values belong to the call.
#include <cmath>
#include <cstdint>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/CoordSysInternal.h"
#include "vi/com/util/spatial/RegionTables.h"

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

int inverse_by_corners(const _VDPoint& p, _VDPoint* out, CoordTransform f) {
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
  inverse_by_grid(target, kGridStep, kGridRadius, f, out);
  return 0;
}

int inverse_by_grid(const _VDPoint& p, double step, double radius, CoordTransform f,
                    _VDPoint* out) {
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
  double sum_w = 0.0;
  double sum_x = 0.0;
  double sum_y = 0.0;
  for (unsigned i = 0; i <= nx; ++i) {
    for (unsigned j = 0; j <= ny; ++j) {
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

int mvll_to_gcjll(const _VDPoint& in, _VDPoint* out) {
  const _VDPoint p = in;  // `out` may alias `in`
  if (p.x < kMvMinLng || p.x > kMvMaxLng || p.y < kMvMinLat || p.y > kMvMaxLat) {
    *out = p;
    return 0;
  }
  if (is_in_china(p, region::mv_box_lng, region::mv_box_lat, kBoxEntries)) {
    return mv_decrypt(p, out);
  }
  _VDPoint t = {0.0, 0.0};
  gcjll_to_mvll(p, &t);
  if (std::fabs(p.x - t.x) < kUnchanged && std::fabs(p.y - t.y) < kUnchanged) {
    *out = p;
    return 0;
  }
  return inverse_by_corners(p, out, gcjll_to_mvll);
}

}  // namespace _mirvo_vi
