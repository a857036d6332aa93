// Region tests and the regionally faded forward conversions WGS84 -> GCJ-02
// -> MV-09. The outer bounds are tested first (cheap), then the 79 boxes
// (the fast path for most of the territory), then the 95-vertex ring; the
// trigonometric point-to-segment distance runs only for ring edges whose
// widened bounding box holds the point.
#include <algorithm>
#include <cmath>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/CoordSysInternal.h"
#include "vi/com/util/spatial/GeoMath.h"
#include "vi/com/util/spatial/RegionTables.h"
#include "vi/vos/VCheck.h"

namespace _mirvo_vi {

int g_bWgsInitFlag = 0;

namespace {

constexpr unsigned kBoxEntries = 158;   // 79 boxes
constexpr unsigned kRingVertices = 95;
constexpr double kEdgeMargin = 0.5;     // degrees around each ring edge
constexpr double kOnLine = 1e-10;

}  // namespace

// The outer bounds are each converter's ring (or, for MV-09, box) extent
// widened by a margin; written as the exact doubles.
const FadeRegion kWgsRegion = {
    72.485732, 136.30888, -0.006649000000000016, 54.592257000000004,
    region::wgs_box_lng, region::wgs_box_lat, kBoxEntries,
    region::wgs_ring_lng, region::wgs_ring_lat, kRingVertices,
    20000.0};

const FadeRegion kGcjRegion = {
    72.28925319999999, 136.5168614, -0.20602566190000002, 54.792257,
    region::gcj_box_lng, region::gcj_box_lat, kBoxEntries,
    region::gcj_ring_lng, region::gcj_ring_lat, kRingVertices,
    40000.0};

bool is_in_china(const _VDPoint& p, const double* lng, const double* lat, unsigned count) {
  VI_DCHECK(count < 2 || (lng != nullptr && lat != nullptr));
  return in_boxes(p.x, p.y, lng, lat, count);
}

bool point_in_ring(const _VDPoint& p, const double* xs, const double* ys, unsigned n) {
  int winding = 0;
  for (unsigned k = 1; k <= n; ++k) {
    const double x0 = xs[k - 1];
    const double y0 = ys[k - 1];
    const double x1 = xs[k % n];
    const double y1 = ys[k % n];
    const double cross = (x1 - x0) * (p.y - y0) - (y1 - y0) * (p.x - x0);
    if (y0 <= p.y) {
      if (y1 > p.y && cross > 0.0) ++winding;
    } else {
      if (y1 <= p.y && cross < 0.0) --winding;
    }
  }
  return winding != 0;
}

double fade_weight(const _VDPoint& p, const FadeRegion& r) {
  if (point_in_ring(p, r.ring_lng, r.ring_lat, r.ring_count)) return 1.0;
  const double width = r.border_width;
  double dmin = width;
  bool have_cos = false;
  double cos_lat = 0.0;  // of p, for the distances: taken once, when first needed
  for (unsigned k = 0; k < r.ring_count; ++k) {
    const unsigned next = (k + 1) % r.ring_count;
    const Segment edge = {{r.ring_lng[k], r.ring_lat[k]}, {r.ring_lng[next], r.ring_lat[next]}};
    const double left = std::min(edge.start.x, edge.end.x) - kEdgeMargin;
    const double right = std::max(edge.start.x, edge.end.x) + kEdgeMargin;
    const double bottom = std::min(edge.start.y, edge.end.y) - kEdgeMargin;
    const double top = std::max(edge.start.y, edge.end.y) + kEdgeMargin;
    const bool inside = left < p.x && p.x < right && bottom < p.y && p.y < top;
    const bool on_border = std::fabs(p.x - left) < kOnLine || std::fabs(p.x - right) < kOnLine ||
                           std::fabs(p.y - bottom) < kOnLine || std::fabs(p.y - top) < kOnLine;
    if (inside || on_border) {
      if (!have_cos) {
        cos_lat = distance_cos_lat(p);
        have_cos = true;
      }
      dmin = std::min(dmin, distance_from(p, cos_lat, edge));
    }
  }
  return dmin < width ? (width - dmin) / width : 0.0;
}

namespace {

// fade_convert with the shift called directly: shift(x, y, out) moves the
// point (x, y) into `out`. The point is read as two doubles (a copy of the
// struct goes through integer registers on 32-bit x86, and reading it back
// as doubles stalls on the store buffer).
template <class Shift>
inline int FadeConvert(const _VDPoint& in, _VDPoint* out, const FadeRegion& r, Shift shift) {
  VI_DCHECK(out != nullptr);
  const double x = in.x;  // `out` may alias `in`
  const double y = in.y;
  if (x < r.min_lng || x > r.max_lng || y < r.min_lat || y > r.max_lat) {
    out->x = x;
    out->y = y;
    return 0;
  }
  if (in_boxes(x, y, r.box_lng, r.box_lat, r.box_count)) {
    shift(x, y, out);
    return 0;
  }
  const _VDPoint p = {x, y};
  const double w = fade_weight(p, r);
  _VDPoint t = {0.0, 0.0};
  shift(x, y, &t);
  out->x = (t.x - x) * w + x;
  out->y = (t.y - y) * w + y;
  return 0;
}

}  // namespace

int fade_convert(const _VDPoint& in, _VDPoint* out, const FadeRegion& r, CoordTransform shift) {
  return FadeConvert(in, out, r, [shift](double x, double y, _VDPoint* to) {
    const _VDPoint p = {x, y};
    shift(p, to);
  });
}

int wgsll_to_gcjll(const _VDPoint& in, _VDPoint* out) {
  return FadeConvert(in, out, kWgsRegion, [](double x, double y, _VDPoint* to) {
    const _VDPoint p = {x, y};
    gcj_shift(p, to);
  });
}

int gcjll_to_mvll(const _VDPoint& in, _VDPoint* out) {
  return FadeConvert(in, out, kGcjRegion, mv_encrypt_xy);
}

int wgsll_to_mvll(const _VDPoint& in, _VDPoint* out) {
  _VDPoint gcj = {0.0, 0.0};
  wgsll_to_gcjll(in, &gcj);
  gcjll_to_mvll(gcj, out);
  return 0;
}

}  // namespace _mirvo_vi
