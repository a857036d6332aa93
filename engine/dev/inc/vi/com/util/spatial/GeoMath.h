// Distances, bearings, projections and intersection tests on plain points
// and segments.
//
// The spherical functions take (x, y) = (longitude, latitude) in degrees on a
// sphere of radius 6370996.81 m and return metres; the projection and the
// intersection tests are planar and unit-free. Pure functions without state:
// thread-safe. Nothing here allocates or reports errors.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_GEOMATH_H
#define TESSEL_VI_COM_UTIL_SPATIAL_GEOMATH_H

#include "vi/vos/VBaseType.h"
#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

/// Great-circle distance in metres by the spherical law of cosines; the
/// cosine is clamped to [-1, 1] so rounding never yields NaN.
VI_EXPORT double distance(const _VDPoint& a, const _VDPoint& b);

/// Great-circle distance in metres by the haversine formula.
VI_EXPORT double distance_ex(const _VDPoint& a, const _VDPoint& b);

/// Distance in metres between two MV-09 Mercator points (metres): both go
/// through mc2ll first.
VI_EXPORT double getDistanceByMC(_VDPoint a, _VDPoint b);

/// Distance in metres between two longitude/latitude points. Longitudes are
/// brought into (-180, 180], latitudes held within [-74, 74].
VI_EXPORT double getDistanceByLL(_VDPoint a, _VDPoint b);

/// Brings `angle` (degrees) into [0, 360] in place; 0 and 360 stay as they are.
VI_EXPORT void Geo_RestrictAngle360(double& angle);

/// Bearing in degrees in [0, 360] from `from` to `to`, clockwise from +y
/// (north) toward +x (east); 0 when the two records are bytewise identical.
/// z only takes part in that identity test.
VI_EXPORT double Geo_VectorAngle(_VDPoint3& from, _VDPoint3& to);

/// True when |a - b| <= 1e-10.
VI_EXPORT bool equal(double a, double b);

/// Foot of the perpendicular from `p` on the line through `s` (planar); the
/// start point when the segment is degenerate.
VI_EXPORT _VDPoint project(const _VDPoint& p, const Segment& s);

/// Metres from `p` to the segment `s`: to the foot of the perpendicular when
/// it falls within the segment's bounding box, else to the nearer end point.
VI_EXPORT double distance(const _VDPoint& p, const Segment& s);

/// True when `p` lies on `s`, within 1e-10 of its line and inside its box.
VI_EXPORT bool intersect(const _VDPoint& p, const Segment& s);

/// 0 disjoint, 1 touching (an end point on the other segment), 2 proper
/// crossing, 3 collinear overlap.
VI_EXPORT int intersect(const Segment& s1, const Segment& s2);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_GEOMATH_H
