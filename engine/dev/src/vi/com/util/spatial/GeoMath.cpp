// Spherical distances, bearings and planar segment tests. The order of the
// floating-point operations below is part of the contract: callers compare
// results across builds to the last bit, so products keep their grouping.
#include "vi/com/util/spatial/GeoMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/CoordSysInternal.h"

namespace _mirvo_vi {
namespace {

constexpr double kEarthRadius = 6370996.81;  // metres, a sphere
constexpr double kDegToRad = 0.0174532925194;
// pi rounded to single precision and widened, as the Mercator distances use it.
constexpr double kPiF = static_cast<double>(3.14159265358979323846f);
constexpr double kTolerance = 1e-10;
constexpr double kEpsilon = 2.220446049250313e-16;

static_assert(kPiF == 3.1415927410125732, "pi as float");

// Great-circle distance of two points given in radians.
double arc_distance(double lng1, double lng2, double lat1, double lat2) {
  double x = std::cos(lat1) * std::cos(lat2) * std::cos(lng2 - lng1) +
             std::sin(lat1) * std::sin(lat2);
  if (1.0 - x < kEpsilon) {
    x = 1.0;
  } else if (1.0 + x < kEpsilon) {
    x = -1.0;
  }
  return kEarthRadius * std::acos(x);
}

double to_radians_f(double degrees) { return (degrees * kPiF) / 180.0; }

// Brings a longitude into (-180, 180] by whole turns, exactly as repeated
// subtraction of 360 would; fmod (exact) first so huge values cannot spin.
double wrap_longitude(double lng) {
  if (std::fabs(lng) > 720.0) lng = std::fmod(lng, 360.0);
  while (lng > 180.0) lng -= 360.0;
  while (lng < -180.0) lng += 360.0;
  return lng;
}

double latitude_radians(double lat) {
  if (lat <= -74.0) return -1.29154368241628;
  if (lat >= 74.0) return 1.29154368241628;
  return to_radians_f(lat);
}

}  // namespace

double distance(const _VDPoint& a, const _VDPoint& b) {
  // For some identical points the rounded cosine lands a few ulps below 1,
  // which acos turns into ~0.1 m; identical points are 0 apart.
  if (a.x == b.x && a.y == b.y) return 0.0;
  const double lat_a = a.y * kDegToRad;
  const double lng_a = a.x * kDegToRad;
  const double lat_b = b.y * kDegToRad;
  const double lng_b = b.x * kDegToRad;
  const double cos_lat = std::cos(lat_a) * std::cos(lat_b);
  double g = cos_lat * (std::sin(lng_a) * std::sin(lng_b)) +
             (std::cos(lng_a) * std::cos(lng_b)) * cos_lat +
             std::sin(lat_a) * std::sin(lat_b);
  g = std::min(1.0, std::max(-1.0, g));
  return kEarthRadius * std::acos(g);
}

double distance_cos_lat(const _VDPoint& a) { return std::cos(a.y * kDegToRad); }

// distance_ex with the cosine of a's latitude supplied by the caller (the
// value distance_cos_lat gives), so that one point measured against many
// needs it once.
double distance_ex_from(const _VDPoint& a, double cos_lat_a, const _VDPoint& b) {
  const double lat_a = a.y * kDegToRad;
  const double lng_a = a.x * kDegToRad;
  const double lat_b = b.y * kDegToRad;
  const double lng_b = b.x * kDegToRad;
  const double s_lat = std::sin((lat_a - lat_b) * 0.5);
  const double s_lng = std::sin((lng_a - lng_b) * 0.5);
  const double h = s_lat * s_lat + cos_lat_a * std::cos(lat_b) * (s_lng * s_lng);
  // Rounding can lift h a hair above 1 for antipodal points; asin would
  // then give NaN.
  const double root = std::min(1.0, std::sqrt(h));
  return 2.0 * kEarthRadius * std::asin(root);
}

double distance_ex(const _VDPoint& a, const _VDPoint& b) {
  return distance_ex_from(a, distance_cos_lat(a), b);
}

double getDistanceByMC(_VDPoint a, _VDPoint b) {
  const _VDPoint la = mc2ll(a);
  const _VDPoint lb = mc2ll(b);
  return arc_distance(to_radians_f(la.x), to_radians_f(lb.x), to_radians_f(la.y),
                      to_radians_f(lb.y));
}

double getDistanceByLL(_VDPoint a, _VDPoint b) {
  const double lng_a = wrap_longitude(a.x);
  const double lng_b = wrap_longitude(b.x);
  return arc_distance(to_radians_f(lng_a), to_radians_f(lng_b), latitude_radians(a.y),
                      latitude_radians(b.y));
}

void Geo_RestrictAngle360(double& angle) {
  double v = angle;
  // Large values are first reduced by fmod (exact), with the fix-ups that
  // make the result equal to what the plain loops below would reach.
  if (v > 720.0) {
    v = std::fmod(v, 360.0);
    if (v == 0.0) v = 360.0;
  } else if (v < -720.0) {
    v = std::fmod(v, 360.0);
    if (v == 0.0) v = 0.0;  // the loop ends on +0, not -0
  }
  while (v < 0.0) v += 360.0;
  while (v > 360.0) v -= 360.0;
  angle = v;
}

double Geo_VectorAngle(_VDPoint3& from, _VDPoint3& to) {
  if (std::memcmp(&from, &to, sizeof(_VDPoint3)) == 0) return 0.0;
  double angle = std::atan2(to.x - from.x, to.y - from.y) * 180.0 / kPiF;
  Geo_RestrictAngle360(angle);
  return angle;
}

bool equal(double a, double b) { return std::fabs(a - b) <= kTolerance; }

_VDPoint project(const _VDPoint& p, const Segment& s) {
  const _VDPoint A = s.start;
  const _VDPoint B = s.end;
  const double a = B.y - A.y;
  const double b = A.x - B.x;
  if (equal(a, 0.0) && equal(b, 0.0)) return A;
  const double k = B.x * A.y - A.x * B.y;
  const double d = p.x * b - p.y * a;
  const double n = a * a + b * b;
  return _VDPoint{(b * d - a * k) / n, -(b * k + a * d) / n};
}

double distance_from(const _VDPoint& p, double cos_lat_p, const Segment& s) {
  const _VDPoint q = project(p, s);
  const _VDPoint& A = s.start;
  const _VDPoint& B = s.end;
  if (std::min(A.x, B.x) <= q.x && q.x <= std::max(A.x, B.x) && std::min(A.y, B.y) <= q.y &&
      q.y <= std::max(A.y, B.y)) {
    return distance_ex_from(p, cos_lat_p, q);
  }
  return std::min(distance_ex_from(p, cos_lat_p, A), distance_ex_from(p, cos_lat_p, B));
}

double distance(const _VDPoint& p, const Segment& s) {
  return distance_from(p, distance_cos_lat(p), s);
}

bool intersect(const _VDPoint& p, const Segment& s) {
  const _VDPoint& A = s.start;
  const _VDPoint& B = s.end;
  if (p.x < std::min(A.x, B.x) || p.x > std::max(A.x, B.x)) return false;
  if (p.y < std::min(A.y, B.y) || p.y > std::max(A.y, B.y)) return false;
  return std::fabs((p.x - A.x) * (B.y - A.y) - (B.x - A.x) * (p.y - A.y)) <= kTolerance;
}

int intersect(const Segment& s1, const Segment& s2) {
  const _VDPoint& P = s1.start;
  const _VDPoint& Q = s1.end;
  const _VDPoint& U = s2.start;
  const _VDPoint& V = s2.end;
  if (std::min(P.x, Q.x) > std::max(U.x, V.x) || std::min(U.x, V.x) > std::max(P.x, Q.x) ||
      std::min(P.y, Q.y) > std::max(U.y, V.y) || std::min(U.y, V.y) > std::max(P.y, Q.y)) {
    return 0;
  }
  const double d1 = (P.x - U.x) * (V.y - U.y) - (P.y - U.y) * (V.x - U.x);
  const double d2 = (Q.x - U.x) * (V.y - U.y) - (V.x - U.x) * (Q.y - U.y);
  if (d1 * d2 > 0.0) return 0;
  if (equal(d1, 0.0) && intersect(P, s2) && !intersect(Q, s2)) return 1;
  if (equal(d2, 0.0) && intersect(Q, s2) && !intersect(P, s2)) return 1;
  const double e1 = (U.x - P.x) * (Q.y - P.y) - (U.y - P.y) * (Q.x - P.x);
  const double e2 = (Q.y - P.y) * (V.x - P.x) - (V.y - P.y) * (Q.x - P.x);
  if (e1 * e2 > 0.0) return 0;
  const bool z1 = equal(e1, 0.0);
  const bool z2 = equal(e2, 0.0);
  if (z1 && z2) return 3;
  if (z1 || z2) return 1;
  return 2;
}

}  // namespace _mirvo_vi
