/*
 * Converts points between WGS84, GCJ-02 and MV-09 degrees, and between degrees and Mercator
 * metres, with no mutable shared state. The forward shifts go through Fade: it copies points
 * outside a region's bounds, shifts fully inside a box, and elsewhere scales the shift by Weight,
 * which falls with distance from a ring. MvToGcj runs GcjToMv backwards by numeric search wherever
 * its direct formula does not apply. The Mercator pair picks a coefficient row by latitude band
 * and evaluates it in Poly. In each point x is longitude or easting, y latitude or northing.
 */
#include "coord_ref.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vi/com/util/spatial/RegionTables.h"

namespace bench {
namespace ref {
namespace {

namespace rt = _mirvo_vi::region;

const double kPi = 3.14159265358979323846;
// GcjShift truncates coordinates to multiples of 1/3686400 degree, about 3 cm of latitude.
const double kUnits = 3686400.0;
const double kA = 6378245.0;
const double kEe = 0.00669342;
const double kEarth = 6370996.81;

// Bounds are in degrees, width in metres. The pointers are borrowed from the region tables:
// InBoxes reads 158 values per box array and InRing 95 per ring array, so the tables must be at
// least that long.
struct Region {
  double minLng, maxLng, minLat, maxLat;
  const double* boxLng;
  const double* boxLat;
  const double* ringLng;
  const double* ringLat;
  double width;
};

const Region kWgs = {72.485732, 136.30888, -0.006649000000000016, 54.592257000000004,
                     rt::wgs_box_lng, rt::wgs_box_lat, rt::wgs_ring_lng, rt::wgs_ring_lat, 20000.0};
const Region kGcj = {72.28925319999999, 136.5168614, -0.20602566190000002, 54.792257,
                     rt::gcj_box_lng, rt::gcj_box_lat, rt::gcj_ring_lng, rt::gcj_ring_lat, 40000.0};

// The 158 values are low/high pairs, giving 79 boxes; entries i and i + 1 bound box i / 2. Edges
// count as inside.
bool InBoxes(const _VDPoint& p, const double* lng, const double* lat) {
  for (int i = 0; i < 158; i += 2) {
    if (lng[i] <= p.x && p.x <= lng[i + 1] && lat[i] <= p.y && p.y <= lat[i + 1]) return true;
  }
  return false;
}

// Winding number test: upward edges with p on their left add one, downward edges with p on their
// right subtract one. Any nonzero total is inside, so the ring may run in either direction.
bool InRing(const _VDPoint& p, const double* xs, const double* ys) {
  int w = 0;
  // At k = 95 the modulo wraps to vertex 0 and closes the ring, so the table need not repeat its
  // first point.
  for (int k = 1; k <= 95; ++k) {
    double x0 = xs[k - 1], y0 = ys[k - 1], x1 = xs[k % 95], y1 = ys[k % 95];
    double cross = (x1 - x0) * (p.y - y0) - (y1 - y0) * (p.x - x0);
    // An edge includes its lower end and excludes its upper one, so a vertex level with p is not
    // counted twice.
    if (y0 <= p.y) {
      if (y1 > p.y && cross > 0) ++w;
    } else if (y1 <= p.y && cross < 0) {
      --w;
    }
  }
  return w != 0;
}

// Takes degrees and returns metres, the unit of Region::width.
double Haversine(const _VDPoint& a, const _VDPoint& b) {
  const double k = kPi / 180.0;
  double sa = std::sin((a.y - b.y) * k * 0.5), sl = std::sin((a.x - b.x) * k * 0.5);
  double h = sa * sa + std::cos(a.y * k) * std::cos(b.y * k) * sl * sl;
  return 2 * kEarth * std::asin(std::sqrt(h));
}

double SegmentDistance(const _VDPoint& p, const _VDPoint& a, const _VDPoint& b) {
  // Foot of the perpendicular on the line through a and b, then the
  // spherical distance to it (or to the nearer end point).
  double dx = b.y - a.y, dy = a.x - b.x;
  // If both ends coincide, n would be zero; a then serves as the foot and the division is skipped.
  _VDPoint q = a;
  if (std::fabs(dx) > 1e-10 || std::fabs(dy) > 1e-10) {
    // dx and dy form the normal of the line, not its direction. For a = (0,0), b = (2,0), p =
    // (1,1): dx = 0, dy = -2, k = 0, d = -2, n = 4, so q = (1,0).
    double k = b.x * a.y - a.x * b.y, d = p.x * dy - p.y * dx, n = dx * dx + dy * dy;
    q = {(dy * d - dx * k) / n, -(dy * k + dx * d) / n};
  }
  if (std::min(a.x, b.x) <= q.x && q.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= q.y &&
      q.y <= std::max(a.y, b.y)) {
    return Haversine(p, q);
  }
  return std::min(Haversine(p, a), Haversine(p, b));
}

// Share of the shift to apply: 1 in the ring, then a linear fall to 0 at r.width metres from it.
// With width 20000, a point 5000 m out gets 0.75.
double Weight(const _VDPoint& p, const Region& r) {
  if (InRing(p, r.ringLng, r.ringLat)) return 1.0;
  double dmin = r.width;
  for (int k = 0; k < 95; ++k) {
    _VDPoint a = {r.ringLng[k], r.ringLat[k]}, b = {r.ringLng[(k + 1) % 95], r.ringLat[(k + 1) % 95]};
    // Only edges whose bounding box, grown by half a degree, holds p are measured; this spares the
    // trigonometry for distant edges.
    double l = std::min(a.x, b.x) - 0.5, rr = std::max(a.x, b.x) + 0.5;
    double bt = std::min(a.y, b.y) - 0.5, t = std::max(a.y, b.y) + 0.5;
    bool in = l < p.x && p.x < rr && bt < p.y && p.y < t;
    bool edge = std::fabs(p.x - l) < 1e-10 || std::fabs(p.x - rr) < 1e-10 ||
                std::fabs(p.y - bt) < 1e-10 || std::fabs(p.y - t) < 1e-10;
    if (in || edge) dmin = std::min(dmin, SegmentDistance(p, a, b));
  }
  return dmin < r.width ? (r.width - dmin) / r.width : 0.0;
}

// Longitude offset in metres for x, y in degrees relative to (105, 35); GcjShift turns it into
// degrees.
double OffsetLng(double x, double y) {
  double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
  r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 0.6667;
  r += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 0.6667;
  r += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 0.6667;
  return r;
}

double OffsetLat(double x, double y) {
  double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
  r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 0.6667;
  r += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 0.6667;
  r += (160.0 * std::sin(y / 12.0 * kPi) + 320.0 * std::sin(y / 30.0 * kPi)) * 0.6667;
  return r;
}

// Works on truncated input and truncates the result as well, so both lie on the 1/3686400 degree
// grid.
int GcjShift(const _VDPoint& in, _VDPoint* out) {
  double lng = static_cast<uint32_t>(in.x * kUnits) / kUnits;
  double lat = static_cast<uint32_t>(in.y * kUnits) / kUnits;
  double dx = OffsetLng(lng - 105.0, lat - 35.0) + 0.001 + 0.5;
  double dy = OffsetLat(lng - 105.0, lat - 35.0) + 0.001 + 0.5;
  double phi = lat * kPi / 180.0, s = std::sin(phi);
  // kA / w is the ellipsoid's east-west radius of curvature and kA * (1 - kEe) / w^3 the
  // north-south one; they convert the metre offsets to degrees at this latitude.
  double w = std::sqrt(1.0 - kEe * s * s);
  double dlng = dx * 180.0 / (kA / w * std::cos(phi) * kPi);
  double dlat = dy * 180.0 / (kA * (1.0 - kEe) / (w * w * w) * kPi);
  out->x = static_cast<uint32_t>(static_cast<int32_t>((lng + dlng) * kUnits)) / kUnits;
  out->y = static_cast<uint32_t>(static_cast<int32_t>((lat + dlat) * kUnits)) / kUnits;
  return 0;
}

// Perturbs the point's polar radius and angle slightly, then adds a constant offset.
int MvEncrypt(const _VDPoint& in, _VDPoint* out) {
  const double k = kPi / 180.0 * 3000.0;
  double z = std::sqrt(in.x * in.x + in.y * in.y) + 2e-5 * std::sin(in.y * k);
  double t = std::atan2(in.y, in.x) + 3e-6 * std::cos(in.x * k);
  out->x = z * std::cos(t) + 0.0065;
  out->y = z * std::sin(t) + 0.006;
  return 0;
}

// Undoes the constant offset first, then subtracts the perturbation evaluated at the shifted point
// instead of the unknown original. The result is therefore a close approximation, not an exact
// inverse of MvEncrypt.
int MvDecrypt(const _VDPoint& in, _VDPoint* out) {
  const double k = kPi / 180.0 * 3000.0;
  double x = in.x - 0.0065, y = in.y - 0.006;
  double z = std::sqrt(x * x + y * y) - 2e-5 * std::sin(y * k);
  double t = std::atan2(y, x) - 3e-6 * std::cos(x * k);
  out->x = z * std::cos(t);
  out->y = z * std::sin(t);
  return 0;
}

int Fade(const _VDPoint& in, _VDPoint* out, const Region& r, int (*shift)(const _VDPoint&, _VDPoint*)) {
  // The copy lets in and out be the same object.
  _VDPoint p = in;
  if (p.x < r.minLng || p.x > r.maxLng || p.y < r.minLat || p.y > r.maxLat) {
    *out = p;
    return 0;
  }
  // Boxes are tested first because they need no weight, which saves the walk over the ring.
  if (InBoxes(p, r.boxLng, r.boxLat)) return shift(p, out);
  double w = Weight(p, r);
  _VDPoint t;
  shift(p, &t);
  // Linear blend: w = 0.25 moves the point a quarter of the way to its shifted position, and w = 0
  // leaves it in place.
  out->x = p.x + (t.x - p.x) * w;
  out->y = p.y + (t.y - p.y) * w;
  return 0;
}

// Flat distance in degrees, used for convergence tests; unlike Haversine it is not in metres.
double Gap(const _VDPoint& a, const _VDPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Inverse of `f` near p: shrinking corner search, then a grid as last resort.
void Inverse(const _VDPoint& p, _VDPoint* out, int (*f)(const _VDPoint&, _VDPoint*)) {
  _VDPoint img;
  f(p, &img);
  // If f barely moves p, then p is its own inverse.
  if (Gap(img, p) <= 1e-6) {
    *out = p;
    return;
  }
  _VDPoint o = p;
  double m = 1.0;
  // The square's half side shrinks by 0.6 per pass, from 1 degree to about 1e-6 on the last. Each
  // new centre stays within the current square, so the search moves less than 2.5 degrees per
  // axis.
  for (int pass = 0; pass < 28; ++pass) {
    _VDPoint k[4] = {{o.x - m, o.y + m}, {o.x - m, o.y - m}, {o.x + m, o.y - m}, {o.x + m, o.y + m}};
    double sw = 0, sx = 0, sy = 0;
    for (const _VDPoint& c : k) {
      f(c, &img);
      double d = Gap(img, p);
      // This exit also keeps the weights 1 / d finite.
      if (d < 1e-6) {
        *out = c;
        return;
      }
      sw += 1 / d;
      sx += c.x / d;
      sy += c.y / d;
    }
    // Corners whose images fall nearer p pull the next centre harder.
    _VDPoint e = {sx / sw, sy / sw};
    f(e, &img);
    if (Gap(img, p) <= 1e-6) {
      *out = e;
      return;
    }
    m *= 0.6;
    o = e;
  }
  // Grid fallback: inverse-distance mean of the grid images near p.
  double sw = 0, sx = 0, sy = 0;
  // 601 by 601 samples, 0.0001 degree apart, cover 0.03 degree on each side of p. That can mean
  // 361201 calls of f, so this path is slow.
  for (int i = 0; i <= 600; ++i) {
    for (int j = 0; j <= 600; ++j) {
      _VDPoint q = {p.x - 0.03 + i * 0.0001, p.y - 0.03 + j * 0.0001};
      f(q, &img);
      // Errors are in units of 1e-8 degree: samples off by more than 1e-4 degree on either axis
      // are dropped, and one within 1e-8 is accepted at once.
      double ex = (p.x - img.x) * 1e8, ey = (p.y - img.y) * 1e8;
      if (std::fabs(ex) > 1e4 || std::fabs(ey) > 1e4) continue;
      double e = std::hypot(ex, ey);
      if (e < 1) {
        *out = q;
        return;
      }
      sw += 1 / e;
      // Averages the displacement q - img rather than q itself; adding it to p undoes the shift.
      sx += (q.x - img.x) * 1e8 / e;
      sy += (q.y - img.y) * 1e8 / e;
    }
  }
  out->x = p.x + sx / (sw * 1e8);
  out->y = p.y + sy / (sw * 1e8);
}

// Columns as Poly reads them: 0 and 1 are linear in x, 2 to 8 are the powers 0 to 6 of y, and 9 is
// the divisor for y. Row 0 is a placeholder, since LlToMc picks rows 1 to 5.
const double kLl2Mc[6][10] = {
    {},
    {0.0008277824516172526, 111320.7020463578, 647795574.6671607, -4082003173.641316,
     10774905663.51142, -15171875531.51559, 12053065338.62167, -5124939663.577472,
     913311935.9512032, 67.5},
    {0.00337398766765, 111320.7020202162, 4481351.045890365, -23393751.19931662,
     79682215.47186455, -115964993.2797253, 97236711.15602145, -43661946.33752821,
     8477230.501135234, 52.5},
    {0.00220636496208, 111320.7020209128, 51751.86112841131, 3796837.749470245,
     992013.7397791013, -1221952.21711287, 1340652.697009075, -620943.6990984312,
     144416.9293806241, 37.5},
    {-0.0003441963504368392, 111320.7020576856, 278.2353980772752, 2485758.690035394,
     6070.750963243378, 54821.18345352118, 9540.606633304236, -2710.55326746645,
     1405.483844121726, 22.5},
    {-0.0003218135878613132, 111320.7020701615, 0.00369383431289, 823725.6402795718,
     0.46104986909093, 2351.343141331292, 1.58060784298199, 8.77738589078284,
     0.37238884252424, 7.45}};

// Same columns as kLl2Mc, but here row 0 is in use and holds the band farthest from the equator.
const double kMc2Ll[6][10] = {
    {1.410526172116255e-08, 8.98305509648872e-06, -1.9939833816331, 200.9824383106796,
     -187.2403703815547, 91.6087516669843, -23.38765649603339, 2.57121317296198,
     -0.03801003308653, 17337981.2},
    {-7.435856389565537e-09, 8.983055097726239e-06, -0.78625201886289, 96.32687599759846,
     -1.85204757529826, -59.36935905485877, 47.40033549296737, -16.50741931063887,
     2.28786674699375, 10260144.86},
    {-3.030883460898826e-08, 8.98305509983578e-06, 0.30071316287616, 59.74293618442277,
     7.357984074871, -25.38371002664745, 13.45380521110908, -3.29883767235584,
     0.32710905363475, 6856817.37},
    {-1.981981304930552e-08, 8.983055099779535e-06, 0.03278182852591, 40.31678527705744,
     0.65659298677277, -4.44255534477492, 0.85341911805263, 0.12923347998204,
     -0.04625736007561, 4482777.06},
    {3.09191371068437e-09, 8.983055096812155e-06, 6.995724062e-05, 23.10934304144901,
     -0.00023663490511, -0.6321817810242, -0.00663494467273, 0.03430082397953,
     -0.00466043876332, 2555164.4},
    {2.890871144776878e-09, 8.983055095805407e-06, -3.068298e-08, 7.47137025468032,
     -3.53937994e-06, -0.02145144861037, -1.234426596e-05, 0.00010322952773,
     -3.23890364e-06, 826088.5}};

// Fits absolute values and restores the signs afterwards, so one row serves both hemispheres.
_VDPoint Poly(const _VDPoint& p, const double* c) {
  double x = c[0] + c[1] * std::fabs(p.x);
  double t = std::fabs(p.y) / c[9];
  double y = c[2] + c[3] * t + c[4] * t * t + c[5] * t * t * t + c[6] * t * t * t * t +
             c[7] * t * t * t * t * t + c[8] * t * t * t * t * t * t;
  return {p.x < 0 ? -x : x, p.y < 0 ? -y : y};
}

}  // namespace

int WgsToGcj(const _VDPoint& in, _VDPoint* out) { return Fade(in, out, kWgs, GcjShift); }
int GcjToMv(const _VDPoint& in, _VDPoint* out) { return Fade(in, out, kGcj, MvEncrypt); }
int WgsToMv(const _VDPoint& in, _VDPoint* out) {
  _VDPoint g;
  // The GCJ-02 bounds are wider than the WGS84 ones, so a point the first step leaves alone can
  // still be shifted by the second.
  WgsToGcj(in, &g);
  return GcjToMv(g, out);
}

int MvToGcj(const _VDPoint& in, _VDPoint* out) {
  if (in.x < 72.29566833 || in.x > 136.5232863 || in.y < -0.20005790910000001 ||
      in.y > 54.79791217) {
    *out = in;
    return 0;
  }
  if (InBoxes(in, rt::mv_box_lng, rt::mv_box_lat)) return MvDecrypt(in, out);
  _VDPoint t;
  // Outside the boxes the weight depends on the GCJ-02 point being sought. If the forward
  // conversion leaves the input in place, it is the answer; otherwise Inverse searches for it.
  GcjToMv(in, &t);
  if (std::fabs(in.x - t.x) < 1e-10 && std::fabs(in.y - t.y) < 1e-10) {
    *out = in;
    return 0;
  }
  Inverse(in, out, GcjToMv);
  return 0;
}

_VDPoint LlToMc(const _VDPoint& ll) {
  _VDPoint p = {std::max(-180.0, std::min(180.0, ll.x)), ll.y};
  if (p.y >= 0 && p.y < 1e-7) p.y = 1e-7;
  if (p.y < 0 && p.y > -1e-7) p.y = -1e-7;
  // Latitudes beyond 74 degrees project as 74.
  p.y = std::max(-74.0, std::min(74.0, p.y));
  const double limits[] = {60, 45, 30, 15, 0};
  int row = 5;
  for (int i = 0; i < 5; ++i) {
    // The comparison is strict: 39.9 first exceeds 30 at i = 2 and takes row 3, and so does
    // exactly 45.
    if (std::fabs(p.y) > limits[i]) {
      row = i + 1;
      break;
    }
  }
  return Poly(p, kLl2Mc[row]);
}

_VDPoint McToLl(const _VDPoint& mc) {
  const double edge = 20037508.342;
  _VDPoint p = {std::max(-edge, std::min(edge, mc.x)), mc.y};
  // Without this nudge y = 0 would exceed no limit and keep row 0, the band farthest from the
  // equator.
  if (p.y >= 0 && p.y < 1e-6) p.y = 1e-6;
  if (p.y < 0 && p.y > -1e-6) p.y = -1e-6;
  p.y = std::max(-edge, std::min(edge, p.y));
  const double limits[] = {12890594.86, 8362377.87, 5591021, 3481989.83, 1678043.12, 0};
  int row = 0;
  for (int i = 0; i < 6; ++i) {
    // For example, 4827037 first exceeds 3481989.83 at i = 3 and uses row 3.
    if (std::fabs(p.y) > limits[i]) {
      row = i;
      break;
    }
  }
  return Poly(p, kMc2Ll[row]);
}

// Tests in the same order as Fade, so the class tells which of its paths a point takes; the ring
// is checked separately because Weight alone does not report it.
int FadeClass(const _VDPoint& p, bool wgs) {
  const Region& r = wgs ? kWgs : kGcj;
  if (p.x < r.minLng || p.x > r.maxLng || p.y < r.minLat || p.y > r.maxLat) return 0;
  if (InBoxes(p, r.boxLng, r.boxLat)) return 1;
  if (InRing(p, r.ringLng, r.ringLat)) return 2;
  double w = Weight(p, r);
  return w > 0 && w < 1 ? 3 : 0;
}

bool InMvBox(const _VDPoint& p) { return InBoxes(p, rt::mv_box_lng, rt::mv_box_lat); }

}  // namespace ref
}  // namespace bench
