/*
 * Pins down the geometry containers CComplexPt and CComplexPt3D: building, copying, slicing, and
 * conversion to and from flat double arrays. Points are stored as integers at 100 times the double
 * value, so conversions from doubles lose whatever lies past two decimals. Parts are held through
 * pointers, and the tests compare those pointers to tell a deep copy from a swap. The type and the
 * rectangle are kept beside the parts and do not follow them when a part is added.
 */
#include "vi/com/util/spatial/ComplexPt.h"

#include <gtest/gtest.h>

#include <vector>

#include "SpatialTestUtil.h"
#include "vi/com/util/spatial/Simplify.h"
#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

using testing_spatial::MakeGeometry;
using testing_spatial::MakePart;
using testing_spatial::PartPoints;
typedef std::vector<_VPoint> Pts;

TEST(CComplexPtTest, DefaultAndPointConstruction) {
  CComplexPt empty;
  EXPECT_EQ(empty.GetType(), 0);
  EXPECT_EQ(empty.GetMBR(), (tagMBR{0, 0, 0, 0}));
  EXPECT_EQ(empty.GetPartSize(), 0);

  CComplexPt pt(_VPoint{12, -34});
  EXPECT_EQ(pt.GetType(), 1);
  EXPECT_EQ(pt.GetMBR(), (tagMBR{12, -34, 12, -34}));
  EXPECT_EQ(PartPoints(pt, 0), (Pts{{12, -34}}));
}

TEST(CComplexPtTest, AddPartDPtTruncatesTowardZero) {
  CComplexPt g;
  // A point can only be added to a part that exists, so an empty part is added first to make index
  // 0 valid; index 1 is then refused with 0.
  CVArray<_VPoint, _VPoint> none;
  ASSERT_EQ(g.AddPart(&none), 1);
  _VDPoint d{1.239, -1.239};
  EXPECT_EQ(g.AddPartDPt(0, d), 1);
  EXPECT_EQ(g.GetPartPt(0, 0), (_VPoint{123, -123}));
  const _VDPoint back = g.GetPartDPt(0, 0);
  // The third decimal is gone for good: 1.239 was stored as 123 and reads back as 1.23.
  EXPECT_DOUBLE_EQ(back.x, 1.23);
  EXPECT_DOUBLE_EQ(back.y, -1.23);
  EXPECT_EQ(g.AddPartDPt(1, d), 0);
  _VPoint p{1, 2};
  EXPECT_EQ(g.AddPartPt(-1, p), 0);
  EXPECT_EQ(g.AddPartPt(0, p), 1);
  EXPECT_EQ(g.GetPartContentSize(0), 2);
}

TEST(CComplexPtTest, OutOfRangeAccessorsGiveNeutralValues) {
  CComplexPt g = MakeGeometry(2, {{{1, 2}, {3, 4}}});
  const struct {
    // One step past each end of both indexes: the geometry has one part of two points, so part 1
    // and point 2 are the first invalid ones.
    int part, i;
  } cases[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "part " << c.part << " i " << c.i);
    EXPECT_EQ(g.GetPartPt(c.part, c.i), (_VPoint{0, 0}));
    const _VDPoint d = g.GetPartDPt(c.part, c.i);
    EXPECT_EQ(d.x, 0.0);
    EXPECT_EQ(d.y, 0.0);
  }
  EXPECT_EQ(g.GetPart(-1), nullptr);
  EXPECT_EQ(g.GetPart(1), nullptr);
  EXPECT_EQ(g.GetPartContentSize(-1), 0);
  EXPECT_EQ(g.GetPartContentSize(1), 0);
  EXPECT_EQ(g.AddPart(nullptr), 0);
}

TEST(CComplexPtTest, AddPartCopiesAndLeavesRectangle) {
  CComplexPt g;
  g.SetMBR(tagMBR{1, 2, 3, 4});
  CVArray<_VPoint, _VPoint> part = MakePart({{5, 6}, {7, 8}});
  ASSERT_EQ(g.AddPart(&part), 1);
  // Changing the source afterwards must not reach the geometry, which owns its own copy of the
  // points.
  part[0] = _VPoint{0, 0};
  EXPECT_EQ(PartPoints(g, 0), (Pts{{5, 6}, {7, 8}}));
  EXPECT_EQ(g.GetMBR(), (tagMBR{1, 2, 3, 4}));
  EXPECT_NE(g.GetPart(0), &part);
}

TEST(CComplexPtTest, CopyAssignSwapAndClean) {
  CComplexPt a = MakeGeometry(3, {{{1, 1}, {2, 2}}, {{3, 3}}}, tagMBR{1, 1, 3, 3});
  CComplexPt b(a);
  EXPECT_EQ(b.GetType(), 3);
  EXPECT_EQ(b.GetMBR(), (tagMBR{1, 1, 3, 3}));
  ASSERT_EQ(b.GetPartSize(), 2);
  // Different part addresses show that the copy constructor duplicated the points instead of
  // sharing the block.
  EXPECT_NE(b.GetPart(0), a.GetPart(0));
  EXPECT_EQ(PartPoints(b, 1), (Pts{{3, 3}}));

  CComplexPt c = MakeGeometry(2, {{{9, 9}}});
  c = a;
  EXPECT_EQ(c.GetPartSize(), 2);
  c = *&c;  // self-assignment keeps everything
  EXPECT_EQ(PartPoints(c, 0), (Pts{{1, 1}, {2, 2}}));

  CComplexPt d(_VPoint{7, 7});
  // Taken before the swap, so that finding the same address in d proves the part changed owner
  // without being copied.
  CVArray<_VPoint, _VPoint>* aPart = a.GetPart(0);
  d.Swap(a);
  EXPECT_EQ(d.GetPart(0), aPart);  // no copy
  EXPECT_EQ(d.GetType(), 3);
  EXPECT_EQ(a.GetType(), 1);
  EXPECT_EQ(PartPoints(a, 0), (Pts{{7, 7}}));

  d.Clean();
  EXPECT_EQ(d.GetType(), 0);
  EXPECT_EQ(d.GetPartSize(), 0);
  EXPECT_EQ(d.GetMBR(), (tagMBR{0, 0, 0, 0}));
  // Clean also gives up the part list's storage, not just its count.
  EXPECT_EQ(d.parts.GetData(), nullptr);
}

TEST(CComplexPtTest, MidSlicesOnePart) {
  CComplexPt g = MakeGeometry(2, {{{100, 200}, {300, -50}, {250, 400}}});
  // Both ends are inclusive, so 1 to 2 yields two points. The rectangle is computed from the slice
  // alone: x from 250 to 300, y from -50 to 400.
  CComplexPt m = g.Mid(0, 1, 2);
  EXPECT_EQ(m.GetType(), 2);
  ASSERT_EQ(m.GetPartSize(), 1);
  EXPECT_EQ(PartPoints(m, 0), (Pts{{300, -50}, {250, 400}}));
  EXPECT_EQ(m.GetMBR(), (tagMBR{250, -50, 300, 400}));

  const struct {
    // A bad part index or an end outside the three points gives a wholly empty geometry, with type
    // 0 and no parts. The reversed range below differs: it keeps the type and holds one empty
    // part.
    int part, from, to;
  } empty_cases[] = {{1, 0, 1}, {-1, 0, 1}, {0, 0, 3}, {0, -1, 1}};
  for (const auto& c : empty_cases) {
    SCOPED_TRACE(testing::Message() << c.part << " " << c.from << " " << c.to);
    CComplexPt e = g.Mid(c.part, c.from, c.to);
    EXPECT_EQ(e.GetType(), 0);
    EXPECT_EQ(e.GetPartSize(), 0);
  }
  CComplexPt reversed = g.Mid(0, 2, 1);  // to < from: one empty part
  EXPECT_EQ(reversed.GetType(), 2);
  ASSERT_EQ(reversed.GetPartSize(), 1);
  EXPECT_EQ(reversed.GetPartContentSize(0), 0);
  EXPECT_EQ(reversed.GetMBR(), (tagMBR{0, 0, 0, 0}));
}

CVArray<double, double&> Doubles(std::initializer_list<double> v) {
  CVArray<double, double&> a;
  for (double d : v) a.Add(d);
  return a;
}

TEST(CComplexPtTest, DoubleArrayRoundTrip) {
  // The layout is two rectangle corners, the type, the first point, then a difference from the
  // previous point for each further one. Here (1.5, 2.5) plus (1, -1) gives (2.5, 1.5), and plus
  // (1, 1) gives (3.5, 2.5). Three points make 5 + 2 * 3 = 11 values.
  CVArray<double, double&> in = Doubles({0, 0, 10, 10, 2, 1.5, 2.5, 1, -1, 1, 1});
  CComplexPt g;
  ASSERT_EQ(g.DoubleArrToComplexPt(&in), 1);
  EXPECT_EQ(g.GetType(), 2);
  EXPECT_EQ(g.GetMBR(), (tagMBR{0, 0, 1000, 1000}));
  EXPECT_EQ(PartPoints(g, 0), (Pts{{150, 250}, {250, 150}, {350, 250}}));

  // The leftover 99 must vanish: the array is replaced, not appended to.
  CVArray<double, double&> out = Doubles({99});
  ASSERT_EQ(g.ComplexPtToDoubleArr(&out), 11);
  ASSERT_EQ(out.GetSize(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(out[i], in[i]) << i;
}

TEST(CComplexPtTest, DoubleArrayPointAndRejectedLengths) {
  // Two values alone are read as a bare point, with no rectangle or type in front, and the old
  // rectangle is reset to zeros.
  CVArray<double, double&> two = Doubles({1.239, -2.5});
  CComplexPt g = MakeGeometry(3, {{{1, 1}}}, tagMBR{1, 1, 1, 1});
  ASSERT_EQ(g.DoubleArrToComplexPt(&two), 1);
  EXPECT_EQ(g.GetType(), 1);
  EXPECT_EQ(g.GetMBR(), (tagMBR{0, 0, 0, 0}));
  EXPECT_EQ(PartPoints(g, 0), (Pts{{123, -250}}));

  // Even lengths other than 2 leave a value unpaired after the five leading ones, and 7 would hold
  // just one point. A rejected array still wipes the previous content of the geometry.
  for (int n : {0, 1, 3, 4, 5, 6, 7, 8, 10}) {
    SCOPED_TRACE(n);
    CVArray<double, double&> a;
    for (int i = 0; i < n; ++i) {
      double v = 1.0 + i;
      a.Add(v);
    }
    CComplexPt h = MakeGeometry(2, {{{5, 5}}}, tagMBR{1, 2, 3, 4});
    EXPECT_EQ(h.DoubleArrToComplexPt(&a), 0);
    EXPECT_EQ(h.GetType(), 0);
    EXPECT_EQ(h.GetPartSize(), 0);
  }
  EXPECT_EQ(g.DoubleArrToComplexPt(nullptr), 0);
}

TEST(CComplexPtTest, ComplexPtToDoubleArrErrorsAndFirstPartOnly) {
  CVArray<double, double&> out;
  CComplexPt two = MakeGeometry(2, {{{100, 200}, {300, 100}}, {{7, 7}, {8, 8}}}, tagMBR{100, 100, 300, 200});
  // Nine values are five leading ones plus two points, so the second part is not written. The
  // second point is stored as a difference: (300 - 100) / 100 = 2 and (100 - 200) / 100 = -1.
  ASSERT_EQ(two.ComplexPtToDoubleArr(&out), 9);
  EXPECT_DOUBLE_EQ(out[4], 2.0);
  EXPECT_DOUBLE_EQ(out[5], 1.0);
  EXPECT_DOUBLE_EQ(out[6], 2.0);
  EXPECT_DOUBLE_EQ(out[7], 2.0);
  EXPECT_DOUBLE_EQ(out[8], -1.0);

  EXPECT_EQ(two.ComplexPtToDoubleArr(nullptr), -1);
  // A point geometry must hold exactly one point here; two give -2, and the output is emptied and
  // its storage released.
  CComplexPt badPoint = MakeGeometry(1, {{{1, 1}, {2, 2}}});
  EXPECT_EQ(badPoint.ComplexPtToDoubleArr(&out), -2);
  EXPECT_EQ(out.GetSize(), 0);
  EXPECT_EQ(out.GetData(), nullptr);
  CComplexPt noParts;
  noParts.SetType(3);
  EXPECT_EQ(noParts.ComplexPtToDoubleArr(&out), -3);
  // An unknown type is reported as 0 values, not as a negative error.
  CComplexPt other = MakeGeometry(7, {{{1, 1}}});
  EXPECT_EQ(other.ComplexPtToDoubleArr(&out), 0);
  CComplexPt point(_VPoint{-150, 25});
  ASSERT_EQ(point.ComplexPtToDoubleArr(&out), 2);
  EXPECT_DOUBLE_EQ(out[0], -1.5);
  EXPECT_DOUBLE_EQ(out[1], 0.25);
}

TEST(CComplexPtTest, AddPartAllocationFailures) {
  // Built before any failure scope starts, so its own allocations do not shift the counts below.
  CVArray<_VPoint, _VPoint> src = MakePart({{1, 2}, {3, 4}});
  {
    CComplexPt g;
    CVMemFailureScopeForTesting fail(1);  // the part block itself
    EXPECT_EQ(g.AddPart(&src), 0);
    EXPECT_EQ(g.GetPartSize(), 0);
  }
  {
    CComplexPt g;
    CVMemFailureScopeForTesting fail(2);  // the copy of the points
    // Losing the point copy is not reported: the call returns 1 and leaves a part with no points.
    // Callers that care must check the part's size.
    EXPECT_EQ(g.AddPart(&src), 1);
    ASSERT_EQ(g.GetPartSize(), 1);
    EXPECT_EQ(g.GetPartContentSize(0), 0);
  }
  {
    CComplexPt g;
    CVMemFailureScopeForTesting fail(3);  // the part list
    EXPECT_EQ(g.AddPart(&src), 0);
    EXPECT_EQ(g.GetPartSize(), 0);
  }
}

TEST(CComplexPt3DTest, BasicsMirrorTheTwoDimensionalClass) {
  CComplexPt3D p(_VPoint3{1, 2, 3});
  EXPECT_EQ(p.GetType(), 1);
  EXPECT_EQ(p.GetMBR(), (tagMBR{1, 2, 1, 2}));
  EXPECT_EQ(p.GetPartPt(0, 0), (_VPoint3{1, 2, 3}));
  EXPECT_EQ(p.GetPartPt(0, 1), (_VPoint3{0, 0, 0}));
  // Scaled and truncated on all three axes: 0.019 becomes 1, -2.5 becomes -250 and 1.0 becomes
  // 100.
  _VDPoint3 d{0.019, -2.5, 1.0};
  EXPECT_EQ(p.AddPartDPt(0, d), 1);
  EXPECT_EQ(p.GetPartPt(0, 1), (_VPoint3{1, -250, 100}));
  const _VDPoint3 back = p.GetPartDPt(0, 1);
  EXPECT_DOUBLE_EQ(back.z, 1.0);
  EXPECT_EQ(p.AddPartDPt(1, d), 0);
  // AddPart is overloaded for 2D and 3D arrays, so the null pointer needs a cast to pick one.
  EXPECT_EQ(p.AddPart(static_cast<CVArray<_VPoint3, _VPoint3>*>(nullptr)), 0);
  EXPECT_EQ(p.AddPart(static_cast<CVArray<_VPoint, _VPoint>*>(nullptr)), 0);

  CComplexPt3D copy(p);
  EXPECT_EQ(copy.GetPartContentSize(0), 2);
  EXPECT_NE(copy.GetPart(0), p.GetPart(0));
  CComplexPt3D assigned;
  assigned = p;
  EXPECT_EQ(assigned.GetPartPt(0, 1), (_VPoint3{1, -250, 100}));
  assigned.Clean();
  EXPECT_EQ(assigned.GetPartSize(), 0);
  EXPECT_EQ(assigned.GetType(), 0);
}

// Callers name the part arrays in their short form; it is the part type.
TEST(CComplexPtTest, PartsAcceptTheShortArraySpelling) {
  CVArray<_VPoint> part;
  _VPoint p{250, -100};
  part.Add(p);
  CComplexPt g;
  ASSERT_EQ(g.AddPart(&part), 1);
  EXPECT_EQ(PartPoints(g, 0), (Pts{{250, -100}}));

  CComplexPt3D d;
  CVArray<_VPoint3> part3;
  part3.Add(_VPoint3{1, 2, 3});
  EXPECT_EQ(d.AddPart(&part3), 1);
  EXPECT_EQ(d.AddPart(&part), 1);
  EXPECT_EQ(d.AddPart(static_cast<CVArray<_VPoint3>*>(nullptr)), 0);
  EXPECT_EQ(d.GetPartPt(0, 0), (_VPoint3{1, 2, 3}));
  // A 2D part is divided by 100 on entry, toward zero, with z set to 0: 250 becomes 2 and -100
  // becomes -1. The 3D part above is taken unchanged.
  EXPECT_EQ(d.GetPartPt(1, 0), (_VPoint3{2, -1, 0}));

  CVArray<_VPoint> kept;
  EXPECT_EQ(smooth_dp(part, kept, 18), -1);  // one point is too few
}

TEST(CComplexPt3DTest, AssignmentFromTwoDimensionalDividesPointsOnly) {
  // The points shrink by 100, so -199 becomes -1 and 50 becomes 0, while the rectangle is copied
  // undivided. After the assignment the two are therefore in different units.
  CComplexPt g = MakeGeometry(2, {{{12345, 678}, {-199, 50}}}, tagMBR{-199, 50, 12345, 678});
  CComplexPt3D d(_VPoint3{9, 9, 9});
  d = g;
  EXPECT_EQ(d.GetType(), 2);
  EXPECT_EQ(d.GetMBR(), (tagMBR{-199, 50, 12345, 678}));
  ASSERT_EQ(d.GetPartSize(), 1);
  EXPECT_EQ(d.GetPartPt(0, 0), (_VPoint3{123, 6, 0}));
  EXPECT_EQ(d.GetPartPt(0, 1), (_VPoint3{-1, 0, 0}));
}

#if __SIZEOF_POINTER__ == 4
// The sizes depend on pointer width, so they are checked only where pointers take four bytes.
TEST(CComplexPtTest, LayoutOnTheTarget) {
  EXPECT_EQ(sizeof(CComplexPt), 48u);
  EXPECT_EQ(sizeof(CComplexPt3D), 48u);
}
#endif

}  // namespace
}  // namespace _mirvo_vi
