// Builders shared by the spatial tests.
#ifndef TESSEL_TESTS_SPATIAL_SPATIALTESTUTIL_H
#define TESSEL_TESTS_SPATIAL_SPATIALTESTUTIL_H

#include <initializer_list>
#include <ostream>
#include <vector>

#include "vi/com/util/spatial/ComplexPt.h"

namespace _mirvo_vi {
namespace testing_spatial {

// Builds spatial test data from literals and turns results back into plain vectors that GoogleTest
// can compare. MakeGeometry feeds each point list through the vector form of MakePart into a
// CComplexPt, and PartPoints goes the other way through PointsOf. The equality and PrintTo
// functions at the end serve the assertions on points and boxes.
inline CVArray<_VPoint, _VPoint> MakePart(std::initializer_list<_VPoint> pts) {
  CVArray<_VPoint, _VPoint> part;
  for (const _VPoint& p : pts) part.Add(p);
  return part;
}

inline CVArray<_VPoint, _VPoint> MakePart(const std::vector<_VPoint>& pts) {
  CVArray<_VPoint, _VPoint> part;
  // The size is set first because the loop assigns by index instead of appending.
  part.SetSize(static_cast<int>(pts.size()));
  for (size_t i = 0; i < pts.size(); ++i) part[static_cast<int>(i)] = pts[i];
  return part;
}

inline std::vector<_VPoint> PointsOf(const CVArray<_VPoint, _VPoint>& part) {
  return std::vector<_VPoint>(part.GetData(), part.GetData() + part.GetSize());
}

inline std::vector<_VPoint> PartPoints(const CComplexPt& g, int i) {
  const CVArray<_VPoint, _VPoint>* part = g.GetPart(i);
  // A null part reads as an empty vector, so a test comparing points cannot tell the two apart.
  return part == nullptr ? std::vector<_VPoint>() : PointsOf(*part);
}

inline CComplexPt MakeGeometry(int type, std::initializer_list<std::vector<_VPoint>> parts,
                               tagMBR mbr = tagMBR{0, 0, 0, 0}) {
  CComplexPt g;
  for (const auto& pts : parts) {
    CVArray<_VPoint, _VPoint> part = MakePart(pts);
    g.AddPart(&part);
  }
  g.SetType(type);
  // The box is the caller's, all zeros by default; it is not worked out here from the points.
  g.SetMBR(mbr);
  return g;
}

}  // namespace testing_spatial

inline bool operator==(const _VPoint3& a, const _VPoint3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator==(const tagMBR& a, const tagMBR& b) {
  return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}

// GoogleTest finds PrintTo by argument-dependent lookup, hence its place outside testing_spatial.
inline void PrintTo(const _VPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const _VPoint3& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}
inline void PrintTo(const tagMBR& m, std::ostream* os) {
  *os << "[" << m.xmin << ", " << m.ymin << ", " << m.xmax << ", " << m.ymax << "]";
}

}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_SPATIAL_SPATIALTESTUTIL_H
