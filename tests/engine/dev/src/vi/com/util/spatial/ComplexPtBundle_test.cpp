/*
 * Checks how SGeoToComplexPt turns a bundle into a geometry. The helpers nest plain number lists
 * into the "type" and "elements" entries, and a test converts the bundle, then reads back type,
 * rectangle and parts. Coordinates are multiplied by 100 and truncated. An element's first pair is
 * kept as the part's first point, and the later pairs are offsets summed from (0, 0), not from
 * that first pair.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "SpatialTestUtil.h"
#include "vi/com/util/VBundle.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {
namespace {

using testing_spatial::PartPoints;
typedef std::vector<_VPoint> Pts;

CVArray<double, double&> Doubles(std::initializer_list<double> v) {
  CVArray<double, double&> a;
  for (double d : v) a.Add(d);
  return a;
}

CVBundle Element(std::initializer_list<double> points) {
  CVBundle e;
  e.SetDoubleArray(CVString("points"), Doubles(points));
  return e;
}

CVBundle Geometry(int type, std::initializer_list<std::initializer_list<double>> elements) {
  CVBundle b;
  b.SetInt(CVString("type"), type);
  CVArray<CVBundle, CVBundle&> list;
  for (auto pts : elements) {
    CVBundle e = Element(pts);
    list.Add(e);
  }
  b.SetBundleArray(CVString("elements"), list);
  return b;
}

TEST(SGeoToComplexPtTest, BuildsOriginFirstParts) {
  CVBundle b = Geometry(2, {{10, 20, 1, 1, 1, 1}});
  // Four values fill the rectangle and the fifth is ignored; 3.999 becomes 399 and -4.001 becomes
  // -400, both cut toward zero.
  b.SetDoubleArray(CVString("bound"), Doubles({1.5, 2.5, 3.999, -4.001, 99}));
  CComplexPt g(_VPoint{1, 1});
  ASSERT_EQ(g.SGeoToComplexPt(&b), 1);
  EXPECT_EQ(g.GetType(), 2);
  EXPECT_EQ(g.GetMBR(), (tagMBR{150, 250, 399, -400}));
  ASSERT_EQ(g.GetPartSize(), 1);
  EXPECT_EQ(PartPoints(g, 0), (Pts{{1000, 2000}, {0, 0}, {100, 100}, {200, 200}}));
}

TEST(SGeoToComplexPtTest, SkipsUnusableElementsAndOddValues) {
  CVBundle b = Geometry(2, {{1, 2, 3}, {0.5, -0.5, 1, 1, 7}, {}});
  CComplexPt g;
  ASSERT_EQ(g.SGeoToComplexPt(&b), 1);
  ASSERT_EQ(g.GetPartSize(), 1);  // three values are too few; the 7 is unpaired
  EXPECT_EQ(PartPoints(g, 0), (Pts{{50, -50}, {0, 0}, {100, 100}}));
  EXPECT_EQ(g.GetMBR(), (tagMBR{0, 0, 0, 0}));  // no "bound"
}

TEST(SGeoToComplexPtTest, PolygonsAreClosedOnce) {
  // The offsets run (0,0), (100,0), (100,100), so closing repeats the (0,0) after the origin, not
  // the origin itself. In the second element the pair -1, -1 already leads back there.
  CVBundle b = Geometry(3, {{10, 10, 1, 0, 0, 1}, {10, 10, 1, 0, 0, 1, -1, -1}});
  CComplexPt g;
  ASSERT_EQ(g.SGeoToComplexPt(&b), 1);
  ASSERT_EQ(g.GetPartSize(), 2);
  EXPECT_EQ(PartPoints(g, 0), (Pts{{1000, 1000}, {0, 0}, {100, 0}, {100, 100}, {0, 0}}));
  // Already closed: no second closing point.
  EXPECT_EQ(PartPoints(g, 1), (Pts{{1000, 1000}, {0, 0}, {100, 0}, {100, 100}, {0, 0}}));
}

TEST(SGeoToComplexPtTest, MissingKeys) {
  // Starting as a point, type 1, shows whether a failed call left the object alone or cleaned it.
  CComplexPt g(_VPoint{5, 5});
  EXPECT_EQ(g.SGeoToComplexPt(nullptr), 0);
  EXPECT_EQ(g.GetType(), 1);  // untouched

  CVBundle noElements;
  noElements.SetInt(CVString("type"), 2);
  EXPECT_EQ(g.SGeoToComplexPt(&noElements), 0);
  EXPECT_EQ(g.GetPartSize(), 0);  // cleaned first

  CVBundle noType = Geometry(2, {{1, 2, 3, 4}});
  noType.Remove(CVString("type"));
  EXPECT_EQ(g.SGeoToComplexPt(&noType), 0);

  CVBundle wrongKind;
  wrongKind.SetInt(CVString("type"), 2);
  wrongKind.SetDoubleArray(CVString("elements"), Doubles({1, 2, 3, 4}));
  EXPECT_EQ(g.SGeoToComplexPt(&wrongKind), 0);

  // An empty element list still succeeds, unlike a missing one, and a "bound" of three values is
  // ignored.
  CVBundle shortBound = Geometry(2, {});
  shortBound.SetDoubleArray(CVString("bound"), Doubles({1, 2, 3}));
  EXPECT_EQ(g.SGeoToComplexPt(&shortBound), 1);
  EXPECT_EQ(g.GetMBR(), (tagMBR{0, 0, 0, 0}));
  EXPECT_EQ(g.GetPartSize(), 0);
}

}  // namespace
}  // namespace _mirvo_vi
