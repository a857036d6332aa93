/*
 * Checks the point, size and rectangle types and the segment functions on integer coordinates.
 * Worked examples fix the conventions: right and bottom edges are exclusive, arithmetic wraps at
 * 32 bits, and a null rectangle yields either no change or a zero rectangle, depending on the
 * call. A seeded property test then combines the operations, using containment to judge
 * intersections and unions. Several operators are overloaded on rectangle pointers, so many calls
 * cast their argument to select the intended one.
 */
#include "vi/vos/vbase/VRect.h"

#include <climits>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

namespace _mirvo_vi {
namespace {

void ExpectRect(const _VRect& r, int l, int t, int rr, int b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

TEST(CVPointTest, ConstructionAndArithmetic) {
  // The low 16 bits become x and the high 16 bits become y, each read as signed: 0x0001 gives 1
  // and 0xFFFF gives -1.
  CVPoint packed(0xFFFF0001ul);
  EXPECT_EQ(packed.x, 1);
  EXPECT_EQ(packed.y, -1);

  // The steps give (4, 5), then (5, 7), then (3, 5).
  CVPoint p(3, 4);
  p.Offset(1, 1);
  p += CVSize(1, 2);
  p -= CVPoint(2, 2);
  EXPECT_EQ(p, CVPoint(3, 5));
  EXPECT_TRUE(p != CVPoint(5, 3));
  // Point minus point yields a size, while point plus or minus a size yields a point again.
  CVSize d = p - CVPoint(1, 1);
  EXPECT_EQ(d, CVSize(2, 4));
  EXPECT_EQ(-p, CVPoint(-3, -5));
  EXPECT_EQ(p + CVSize(1, 1), CVPoint(4, 6));
  EXPECT_EQ(p - CVSize(1, 1), CVPoint(2, 4));
  EXPECT_EQ(CVPoint(CVSize(7, 8)), CVPoint(7, 8));

  CVRect r(0, 0, 10, 10);
  ExpectRect(p + static_cast<const _VRect*>(&r), 3, 5, 13, 15);
  // Subtracting moves the rectangle by the negated point; it does not subtract the edges from the
  // point: 0 - 3 = -3 and 10 - 3 = 7.
  ExpectRect(p - static_cast<const _VRect*>(&r), -3, -5, 7, 5);
  ExpectRect(p + static_cast<const _VRect*>(nullptr), 0, 0, 0, 0);

  _VPoint a{1, 2}, b{1, 2};
  const _VPoint& ca = a;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(ca == b);
}

// Signed overflow is undefined in plain C++, so these results depend on arithmetic that is made to
// wrap. Inflating and deflating extreme rectangles relies on the same rule.
TEST(CVPointTest, ArithmeticWrapsAsTwosComplement) {
  CVPoint p(INT_MAX, INT_MIN);
  p.Offset(1, -1);
  EXPECT_EQ(p.x, INT_MIN);
  EXPECT_EQ(p.y, INT_MAX);
  EXPECT_EQ((-CVPoint(INT_MIN, 0)).x, INT_MIN);
}

TEST(CVSizeTest, Arithmetic) {
  CVSize s(2, 3);
  s += CVSize(1, 1);
  EXPECT_EQ(s, CVSize(3, 4));
  s -= CVSize(1, 2);
  EXPECT_EQ(s, CVSize(2, 2));
  EXPECT_EQ(s + CVSize(1, 1), CVSize(3, 3));
  EXPECT_EQ(-s, CVSize(-2, -2));
  EXPECT_EQ(s + CVPoint(10, 10), CVPoint(12, 12));
  // The size is taken away from the point, 10 - 2 = 8, although it stands on the left; the reverse
  // would give -8.
  EXPECT_EQ(s - CVPoint(10, 10), CVPoint(8, 8));
  CVRect r(1, 1, 2, 2);
  ExpectRect(s + static_cast<const _VRect*>(&r), 3, 3, 4, 4);
  ExpectRect(s - static_cast<const _VRect*>(nullptr), 0, 0, 0, 0);
}

TEST(CVRectTest, ContainmentEmptinessAndNormalisation) {
  CVRect r(0, 0, 10, 10);
  // The right edge is exclusive, so x = 10 is outside while 0 and 9 are inside.
  EXPECT_EQ(r.PtInRect(10, 5), 0);
  EXPECT_EQ(r.PtInRect(CVPoint(0, 0)), 1);
  EXPECT_EQ(r.PtInRect(9, 9), 1);

  // Left 5 lies beyond right 3. Width is a magnitude, |3 - 5| = 2, and emptiness means that two
  // opposite edges are equal, so an inverted rectangle is not empty. NormalizeRect swaps the edges
  // that are out of order.
  CVRect inverted(5, 5, 3, 8);
  EXPECT_EQ(inverted.IsRectEmpty(), 0);
  EXPECT_EQ(inverted.Width(), 2);
  EXPECT_EQ(inverted.Height(), 3);
  EXPECT_EQ(inverted.Size(), CVSize(2, 3));
  inverted.NormalizeRect();
  ExpectRect(inverted, 3, 5, 5, 8);

  EXPECT_EQ(CVRect(0, 0, 0, 10).IsRectEmpty(), 1);
  EXPECT_EQ(CVRect(0, 3, 10, 3).IsRectEmpty(), 1);
  // Null is stricter than empty: the four edges must all be 0.
  EXPECT_EQ(CVRect().IsRectNull(), 1);
  EXPECT_EQ(CVRect(0, 0, 0, 1).IsRectNull(), 0);

  // Halving -3 truncates toward zero, giving -1 and not -2.
  EXPECT_EQ(CVRect(-3, -3, 0, 0).CenterPoint(), CVPoint(-1, -1));
  EXPECT_EQ(r.TopLeft(), CVPoint(0, 0));
  EXPECT_EQ(r.BottomRight(), CVPoint(10, 10));
}

TEST(CVRectTest, ConstructionAssignmentAndComparison) {
  ExpectRect(CVRect(static_cast<const _VRect*>(nullptr)), 0, 0, 0, 0);
  // With a size, the far corner is computed as 1 + 3 = 4 and 2 + 4 = 6; with a second point, that
  // point is the far corner itself.
  ExpectRect(CVRect(CVPoint(1, 2), CVSize(3, 4)), 1, 2, 4, 6);
  ExpectRect(CVRect(CVPoint(1, 2), CVPoint(3, 4)), 1, 2, 3, 4);

  CVRect r(1, 2, 3, 4);
  r.CopyRect(nullptr);
  ExpectRect(r, 1, 2, 3, 4);
  EXPECT_EQ(r.EqualRect(nullptr), 0);
  CVRect same(1, 2, 3, 4);
  EXPECT_EQ(r.EqualRect(same), 1);
  EXPECT_TRUE(r == same);
  EXPECT_FALSE(r != same);
  r.SetRectEmpty();
  EXPECT_EQ(r.IsRectNull(), 1);

  CVRect s(1, 2, 3, 4);
  // The swaps are unconditional and can turn an ordered rectangle into an inverted one, unlike
  // NormalizeRect.
  s.SwapLeftRight();
  ExpectRect(s, 3, 2, 1, 4);
  s.SwapTopBottom();
  ExpectRect(s, 3, 4, 1, 2);
  CVRect::SwapLeftRight(nullptr);
  CVRect::SwapTopBottom(nullptr);

  // The implicit conversion yields the address of the object itself and not of a copy, so writes
  // through the pointer change s.
  _VRect* raw = s;
  EXPECT_EQ(raw, static_cast<_VRect*>(&s));
}

TEST(CVRectTest, MovingAndResizing) {
  CVRect r(0, 0, 10, 10);
  r.OffsetRect(1, 2);
  ExpectRect(r, 1, 2, 11, 12);
  r -= CVPoint(1, 2);
  ExpectRect(r, 0, 0, 10, 10);
  r.InflateRect(1, 2);
  ExpectRect(r, -1, -2, 11, 12);
  r.DeflateRect(1, 2);
  ExpectRect(r, 0, 0, 10, 10);
  // Four amounts apply to left, top, right and bottom in turn, each pushing its edge outward: 0 -
  // 1, 0 - 2, 10 + 3, 10 + 4.
  r.InflateRect(1, 2, 3, 4);
  ExpectRect(r, -1, -2, 13, 14);
  r.DeflateRect(1, 2, 3, 4);
  ExpectRect(r, 0, 0, 10, 10);

  CVRect d(1, 1, 2, 2);
  // A rectangle operand is read as four inflation amounts, not as an area: (1, 1, 2, 2) moves the
  // edges to -1, -1, 12 and 12. A point or size operand moves the rectangle instead.
  r += static_cast<const _VRect*>(&d);
  ExpectRect(r, -1, -1, 12, 12);
  r -= static_cast<const _VRect*>(&d);
  ExpectRect(r, 0, 0, 10, 10);
  r.InflateRect(static_cast<const _VRect*>(nullptr));
  r.DeflateRect(static_cast<const _VRect*>(nullptr));
  ExpectRect(r, 0, 0, 10, 10);

  ExpectRect(r + CVPoint(1, 1), 1, 1, 11, 11);
  ExpectRect(r - CVSize(1, 1), -1, -1, 9, 9);
  ExpectRect(r + static_cast<const _VRect*>(&d), -1, -1, 12, 12);
  ExpectRect(r - static_cast<const _VRect*>(&d), 1, 1, 8, 8);
  ExpectRect(r - static_cast<const _VRect&>(d), 1, 1, 8, 8);
  // The copying operators answer null with a zero rectangle, whereas the in-place calls above
  // leave r as it was.
  ExpectRect(r + static_cast<const _VRect*>(nullptr), 0, 0, 0, 0);
  ExpectRect(r - static_cast<const _VRect*>(nullptr), 0, 0, 0, 0);
}

TEST(CVRectTest, DeflatedCopyTakesAPointerToAnotherRect) {
  // The plain forms callers write, each of which must select the rectangle
  // operator rather than the built-in pointer difference.
  const CVRect r(0, 0, 10, 10);
  CVRect d(1, 1, 2, 2);
  const CVRect cd(1, 1, 2, 2);
  const _VRect plain = {1, 1, 2, 2};
  ExpectRect(r - &d, 1, 1, 8, 8);
  ExpectRect(r - &cd, 1, 1, 8, 8);
  ExpectRect(r - &plain, 1, 1, 8, 8);
  ExpectRect(r - d, 1, 1, 8, 8);
  ExpectRect(r - nullptr, 0, 0, 0, 0);
  // A rectangle converts implicitly to a _VRect pointer, which is what brings the built-in pointer
  // difference into play; this covers a left side that is not const.
  CVRect m(0, 0, 10, 10);
  ExpectRect(m - &d, 1, 1, 8, 8);
}

TEST(CVRectTest, OperatorsWithoutSetMeaningKeepTheirHistoricalResult) {
  CVRect r(0, 0, 10, 10), o(5, 5, 20, 20);
  // A real intersection would be (5, 5, 10, 10) and a real union (0, 0, 20, 20). These operators
  // leave r alone or return zeros, so use IntersectRect and UnionRect for set operations.
  r &= o;
  r |= o;
  ExpectRect(r, 0, 0, 10, 10);
  ExpectRect(r & o, 0, 0, 0, 0);
  ExpectRect(r | o, 0, 0, 0, 0);
  ExpectRect(r.MulDiv(2, 1), 0, 0, 0, 0);
}

TEST(CVRectTest, IntersectAndUnion) {
  CVRect a(0, 0, 10, 10), edge(10, 0, 20, 10), over(5, 5, 20, 20);
  // The two share just the line x = 10, which is outside a, so touching does not count as
  // intersecting.
  EXPECT_EQ(CVRect::IsIntersect(&a, &edge), 0);
  EXPECT_EQ(CVRect::IsIntersect(&a, nullptr), 0);
  EXPECT_EQ(CVRect::IsIntersect(&a, &over), 1);

  CVRect target(7, 7, 8, 8);
  EXPECT_EQ(target.IntersectRect(&a, &edge), 0);
  // When there is no intersection the target keeps its old value, so callers must look at the
  // result before using it.
  ExpectRect(target, 7, 7, 8, 8);
  EXPECT_EQ(target.IntersectRect(&a, nullptr), 0);
  EXPECT_EQ(target.IntersectRect(&a, &over), 1);
  ExpectRect(target, 5, 5, 10, 10);

  CVRect empty(0, 0, 0, 10), small(2, 2, 4, 4), u(9, 9, 9, 9);
  // An empty operand is ignored and the other one is returned. Counting its edges would give (0,
  // 0, 4, 10).
  EXPECT_EQ(u.UnionRect(&empty, &small), 1);
  ExpectRect(u, 2, 2, 4, 4);
  EXPECT_EQ(u.UnionRect(&small, &empty), 1);
  ExpectRect(u, 2, 2, 4, 4);
  EXPECT_EQ(u.UnionRect(&a, &over), 1);
  ExpectRect(u, 0, 0, 20, 20);
  EXPECT_EQ(u.UnionRect(nullptr, &a), 0);
  ExpectRect(u, 0, 0, 20, 20);
}

// The first rectangle must lie within the second, so argument order matters; equal rectangles
// contain each other. The property test below uses this as its containment check.
TEST(CVRectTest, IsEqualIsContainment) {
  CVRect inner(2, 2, 4, 4), outer(0, 0, 10, 10);
  EXPECT_EQ(CVRect::IsEqual(&inner, &outer), 1);
  EXPECT_EQ(CVRect::IsEqual(&outer, &inner), 0);
  EXPECT_EQ(CVRect::IsEqual(&outer, &outer), 1);
}

TEST(CVRectTest, SubtractRectRules) {
  const struct {
    _VRect b;
    _VRect expected;
    // The result says whether the remaining rectangle is non-empty, not whether something was cut:
    // the unchanged rows also give 1.
    int result;
  } cases[] = {
      {{-1, -1, 11, 4}, {0, 4, 10, 10}, 1},     // top band
      {{-1, -1, 3, 11}, {3, 0, 10, 10}, 1},     // left band
      {{-1, 6, 11, 11}, {0, 0, 10, 6}, 1},      // bottom band
      {{7, -1, 11, 11}, {0, 0, 7, 10}, 1},      // right band
      {{-5, -5, 20, 20}, {0, 0, 10, 10}, 1},    // covers a: unchanged
      {{2, 2, 4, 4}, {0, 0, 10, 10}, 1},        // hole: unchanged
      {{20, 20, 30, 30}, {0, 0, 10, 10}, 1},    // disjoint
      {{-1, -1, 11, 10}, {0, 0, 10, 10}, 1},    // covers a entirely (bottom-1 = 9 inside)
  };
  const CVRect a(0, 0, 10, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b.left << "," << c.b.top << "," << c.b.right << ","
                                    << c.b.bottom);
    CVRect r;
    EXPECT_EQ(r.SubtractRect(&a, &c.b), c.result);
    ExpectRect(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
  }
  CVRect r(1, 1, 2, 2);
  EXPECT_EQ(r.SubtractRect(&a, nullptr), 0);
  // Removing the top band of a two-row rectangle leaves one row; removing a
  // band that ends on the opposite edge leaves an empty rectangle: result 0.
  CVRect twoRows(0, 0, 10, 2), topRow(-1, -1, 11, 1), allButEdge(-1, -1, 11, 2);
  // Row 0 is removed and row 1 remains, so top moves from 0 to 1.
  EXPECT_EQ(r.SubtractRect(&twoRows, &topRow), 1);
  ExpectRect(r, 0, 1, 10, 2);
  CVRect leftCut(-1, -1, 10, 3);
  CVRect wide(0, 0, 12, 2);
  EXPECT_EQ(r.SubtractRect(&wide, &leftCut), 1);
  ExpectRect(r, 10, 0, 12, 2);
  EXPECT_EQ(r.SubtractRect(&twoRows, &allButEdge), 1);  // covers a: unchanged
  ExpectRect(r, 0, 0, 10, 2);
  CVRect emptyA(0, 0, 0, 10);
  EXPECT_EQ(r.SubtractRect(&emptyA, &topRow), 0);  // an empty result reports 0
  ExpectRect(r, 0, 1, 0, 10);                      // rule 1 still applied
}

// Properties on random rectangles (fixed seed): each deflation undoes the
// matching inflation and each move its opposite, also where the 32-bit edges
// wrap; normalising keeps width and height and is idempotent; an intersection
// lies within both rectangles (empty only when one of them is) and a union of normalised, non-empty ones holds
// both.
TEST(CVRectTest, InverseOperationsAndSetOperationProperties) {
  std::mt19937 rng(2026);
  // The cast spreads the values over the full signed 32-bit range, so edges and amounts overflow
  // often.
  auto any = [&] { return static_cast<int>(static_cast<int32_t>(rng())); };
  // Values run from -20 to 20, a range narrow enough for overlapping, touching and empty
  // rectangles to turn up.
  auto small = [&] { return static_cast<int>(rng() % 41) - 20; };
  for (int i = 0; i < 2000; ++i) {
    const CVRect r(any(), any(), any(), any());
    const int dx = any(), dy = any(), dr = any(), db = any();
    const CVRect d(dx, dy, dr, db);
    // t is not reset between the pairs below: each pair must bring it back to r before the next
    // one starts.
    CVRect t = r;
    t.InflateRect(dx, dy);
    t.DeflateRect(dx, dy);
    EXPECT_TRUE(t == r);
    t.InflateRect(CVSize(dx, dy));
    t.DeflateRect(CVSize(dx, dy));
    EXPECT_TRUE(t == r);
    t.InflateRect(dx, dy, dr, db);
    t.DeflateRect(dx, dy, dr, db);
    EXPECT_TRUE(t == r);
    t += static_cast<const _VRect*>(&d);
    t -= static_cast<const _VRect*>(&d);
    EXPECT_TRUE(t == r);
    EXPECT_TRUE((r + static_cast<const _VRect*>(&d)) - static_cast<const _VRect*>(&d) == r);
    t.OffsetRect(dx, dy);
    t -= CVPoint(dx, dy);
    EXPECT_TRUE(t == r);
    t += CVSize(dx, dy);
    t -= CVSize(dx, dy);
    EXPECT_TRUE(t == r);
    EXPECT_TRUE((r + CVPoint(dx, dy)) - CVPoint(dx, dy) == r);

    CVRect n = r;
    n.NormalizeRect();
    EXPECT_LE(n.left, n.right);
    EXPECT_LE(n.top, n.bottom);
    EXPECT_EQ(n.Width(), r.Width());
    EXPECT_EQ(n.Height(), r.Height());
    CVRect again = n;
    again.NormalizeRect();
    EXPECT_TRUE(again == n);

    CVRect a(small(), small(), small(), small()), b(small(), small(), small(), small());
    a.NormalizeRect();
    b.NormalizeRect();
    // The odd starting value makes an untouched target recognisable when there is no intersection.
    CVRect x(7, 7, 7, 7);
    if (x.IntersectRect(a, b) == 1) {
      EXPECT_EQ(CVRect::IsEqual(x, a), 1);
      EXPECT_EQ(CVRect::IsEqual(x, b), 1);
      // Emptiness is not looked at: an empty a inside b "intersects" it.
      EXPECT_EQ(x.IsRectEmpty(), a.IsRectEmpty() || b.IsRectEmpty() ? 1 : 0);
      EXPECT_EQ(CVRect::IsIntersect(a, b), 1);
    } else {
      EXPECT_TRUE(x == CVRect(7, 7, 7, 7));
    }
    CVRect u;
    // Unions with an empty operand are left out, because UnionRect ignores that operand and the
    // result need not contain it.
    if (a.IsRectEmpty() == 0 && b.IsRectEmpty() == 0) {
      EXPECT_EQ(u.UnionRect(a, b), 1);
      EXPECT_EQ(CVRect::IsEqual(a, u), 1);
      EXPECT_EQ(CVRect::IsEqual(b, u), 1);
    }
  }
}

TEST(CVRectTest, LineInRect) {
  CVRect r(0, 0, 10, 10);
  // A segment lying wholly inside gives 0, so this is no overlap test. The segments reported here
  // enter the rectangle or pass right through it.
  EXPECT_EQ(r.LineInRect(CVPoint(2, 2), CVPoint(3, 3)), 0);
  EXPECT_EQ(r.LineInRect(CVPoint(-5, 5), CVPoint(5, 5)), 1);
  EXPECT_EQ(r.LineInRect(CVPoint(-5, -5), CVPoint(-1, -1)), 0);
  EXPECT_EQ(r.LineInRect(CVPoint(5, -5), CVPoint(5, 15)), 1);
}

// Neither a bounding box test nor a direction test is enough alone. The collinear pair at 0..2 and
// 3..5 is separated by its boxes, while the parallel pair has overlapping boxes and must be
// separated by direction.
TEST(SegmentTest, LineIsIntersect) {
  const struct {
    _VPoint p1, p2, q1, q2;
    int expected;
  } cases[] = {
      {{0, 0}, {2, 0}, {2, 0}, {2, 5}, 1},     // touching end points
      {{0, 0}, {2, 0}, {3, 0}, {5, 0}, 0},     // collinear, apart
      {{0, 0}, {4, 0}, {2, 0}, {6, 0}, 1},     // collinear overlap
      {{0, 0}, {4, 4}, {0, 4}, {4, 0}, 1},     // crossing
      {{0, 0}, {4, 4}, {0, 1}, {3, 4}, 0},     // parallel, boxes overlap
      {{0, 0}, {1, 1}, {5, 5}, {6, 7}, 0},     // boxes apart
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p1.x << "," << c.p1.y << " " << c.q1.x << "," << c.q1.y);
    _VPoint p1 = c.p1, p2 = c.p2, q1 = c.q1, q2 = c.q2;
    EXPECT_EQ(LineIsIntersect(p1, p2, q1, q2), c.expected);
  }
}

TEST(SegmentTest, PointOnSegmentIsABoundingBoxTest) {
  _VPoint a{0, 0}, b{10, 10}, off{2, 8}, out{11, 5}, end{10, 10};
  // (2, 8) is off the diagonal but inside its box, and still gives 1. Callers that need a point
  // truly on the segment must establish collinearity first.
  EXPECT_EQ(PointOnSegment(a, b, off), 1);
  EXPECT_EQ(PointOnSegment(a, b, out), 0);
  EXPECT_EQ(PointOnSegment(a, b, end), 1);
}

TEST(SegmentTest, ProjectionsAndDistances) {
  const struct {
    _VPoint a, b, p, expected;
  } projections[] = {
      {{0, 0}, {10, 10}, {4, 0}, {2, 2}},
      {{0, 0}, {10, 0}, {4, 0}, {4, 0}},
      {{0, 0}, {0, 10}, {4, 0}, {0, 0}},
      {{0, 5}, {10, 5}, {3, 9}, {3, 5}},
  };
  for (const auto& c : projections) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " onto " << c.b.x << "," << c.b.y);
    // The result starts at (99, 99) so that a case left unwritten shows up. For the diagonal, the
    // share along the segment is (4*10 + 0*10) / 200 = 0.2, which gives (2, 2).
    _VPoint a = c.a, b = c.b, p = c.p, result{99, 99};
    GetProjectionPoint(a, b, p, result);
    EXPECT_EQ(result.x, c.expected.x);
    EXPECT_EQ(result.y, c.expected.y);
  }

  _VPoint o{0, 0}, p34{3, 4}, p11{1, 1};
  EXPECT_EQ(PointDistance(o, p34), 5u);
  // The distance is cut to a whole number: sqrt(2), about 1.41, becomes 1.
  EXPECT_EQ(PointDistance(o, p11), 1u);
  EXPECT_EQ(PointDistance(p34, p34), 0u);
}

}  // namespace
}  // namespace _mirvo_vi
