/*
 * Checks the spherical distances, the angle helpers and the planar point and segment geometry
 * against worked values and against each other. Longitude is x and latitude is y, in degrees, and
 * distances come out in metres. The expectations follow the call chain: the Mercator distance must
 * equal the degree distance of the mc2ll results, and the point-to-segment distance must equal
 * distance_ex to the projected foot or to the nearer end. Exact comparison is used where both
 * sides should run the same arithmetic, a tolerance where rounding may differ.
 */
#include "vi/com/util/spatial/GeoMath.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vi/com/util/spatial/CoordSys.h"

namespace _mirvo_vi {
namespace {

// Sphere radius in metres; one degree of arc is kRadius * pi / 180 = 111194.871 m, the figure the
// first test expects.
constexpr double kRadius = 6370996.81;
// Pi rounded to float and widened back to double. It is too large by a factor of about 1 + 2.8e-8,
// which turns 111194.871 m into 111194.874 m.
constexpr double kPiF = 3.1415927410125732;

TEST(GeoDistanceTest, OneDegreeOfLongitudeOnTheEquator) {
  const _VDPoint a = {0.0, 0.0};
  const _VDPoint b = {1.0, 0.0};
  EXPECT_NEAR(distance(a, b), 111194.871, 0.0005);
  EXPECT_NEAR(distance_ex(a, b), 111194.871, 0.0005);
  // pi as float instead of the shorter degree factor.
  EXPECT_NEAR(getDistanceByLL(a, b), 111194.874, 0.0005);
}

TEST(GeoDistanceTest, BeijingToShanghai) {
  const _VDPoint beijing = {116.404, 39.915};
  const _VDPoint shanghai = {121.4737, 31.2304};
  EXPECT_NEAR(distance(beijing, shanghai), 1068511.70, 0.005);
  EXPECT_NEAR(distance_ex(beijing, shanghai), distance(beijing, shanghai), 0.001);
  EXPECT_NEAR(getDistanceByLL(beijing, shanghai), 1068511.73, 0.005);
  // Swapping the points must not change even the last bit, so both have to enter the formula
  // symmetrically.
  EXPECT_EQ(distance(beijing, shanghai), distance(shanghai, beijing));
}

// For equal points rounding can push the computed cosine just above 1, where acos returns NaN.
// Several latitudes are tried because each rounds differently.
TEST(GeoDistanceTest, IdenticalPointsAreZeroApart) {
  const _VDPoint cases[] = {{116.404, 39.915}, {0.0, 0.0}, {-179.9, -89.9}, {35.123456789, 12.3}};
  for (const _VDPoint& p : cases) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    EXPECT_EQ(distance(p, p), 0.0);  // the cosine is clamped to 1
    EXPECT_EQ(distance_ex(p, p), 0.0);
    EXPECT_EQ(getDistanceByLL(p, p), 0.0);
    // Here the same numbers are read as Mercator metres; what matters is only that both arguments
    // are equal.
    EXPECT_EQ(getDistanceByMC(p, p), 0.0);
  }
}

// Near a cosine of -1 the arc cosine is very sensitive: an error of 1.1e-16 already moves the
// angle by about 1.5e-8 rad, or 0.1 m on this sphere. That is why the tolerance is a whole metre.
TEST(GeoDistanceTest, AntipodesGiveHalfACircumferenceWithoutNaN) {
  const double half = kRadius * std::acos(-1.0);
  const struct {
    _VDPoint a, b;
  } cases[] = {{{0.0, 0.0}, {180.0, 0.0}}, {{10.0, 20.0}, {-170.0, -20.0}}, {{0.0, 90.0}, {0.0, -90.0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << ", " << c.a.y);
    EXPECT_NEAR(distance(c.a, c.b), half, 1.0);
    EXPECT_NEAR(distance_ex(c.a, c.b), half, 1.0);
  }
}

// Longitude differences are reduced by whole turns before use, so 359 acts as -1, and 721 = 2 *
// 360 + 1 acts as 1. The results must be identical, not just close.
TEST(GeoDistanceByLLTest, LongitudesWrapByWholeTurns) {
  const _VDPoint origin = {0.0, 0.0};
  EXPECT_EQ(getDistanceByLL({359.0, 0.0}, origin), getDistanceByLL({-1.0, 0.0}, origin));
  EXPECT_EQ(getDistanceByLL({-359.0, 10.0}, origin), getDistanceByLL({1.0, 10.0}, origin));
  EXPECT_EQ(getDistanceByLL({721.0, 5.0}, origin), getDistanceByLL({1.0, 5.0}, origin));
  // Far beyond one turn the reduction still ends (and stays exact).
  EXPECT_EQ(getDistanceByLL({360.0 * 1e12 + 1.0, 5.0}, origin),
            getDistanceByLL({1.0, 5.0}, origin));
  // An infinite longitude has no remainder; the call has to return NaN rather than keep
  // subtracting turns.
  EXPECT_TRUE(std::isnan(
      getDistanceByLL({std::numeric_limits<double>::infinity(), 0.0}, origin)));
}

// Latitudes beyond 74 degrees on either side are replaced by 74 before the distance is taken, so
// 80 and 89 coincide, and even 123 behaves like 74.
TEST(GeoDistanceByLLTest, LatitudesAreHeldAt74) {
  EXPECT_EQ(getDistanceByLL({0.0, 80.0}, {0.0, 89.0}), 0.0);
  EXPECT_EQ(getDistanceByLL({0.0, -74.0}, {0.0, -90.0}), 0.0);
  EXPECT_EQ(getDistanceByLL({30.0, 74.0}, {60.0, 74.0}),
            getDistanceByLL({30.0, 85.0}, {60.0, 123.0}));
  // 1.29154368241628 is 74 * kPiF / 180, the held latitude in radians with the float pi; the arc
  // from -74 to 74 spans it twice.
  EXPECT_NEAR(getDistanceByLL({0.0, -74.0}, {0.0, 74.0}), kRadius * 2 * 1.29154368241628, 1e-6);
}

TEST(GeoDistanceByMCTest, IsTheDistanceOfTheMercatorInverses) {
  const _VDPoint a = {12959581.27, 4827037.50};
  const _VDPoint b = {13523265.0, 3641112.0};
  EXPECT_EQ(getDistanceByMC(a, b), getDistanceByLL(mc2ll(a), mc2ll(b)));
  // Rules out the equality above passing merely because both sides returned zero.
  EXPECT_GT(getDistanceByMC(a, b), 1.0e6);
  EXPECT_EQ(getDistanceByMC(a, a), 0.0);
}

// The result range is closed at both ends: positive multiples of 360 end at 360, negative ones at
// 0. So 720 gives 360 while -720 gives 0.
TEST(GeoAngleTest, RestrictAngle360) {
  const struct {
    double in, out;
  } cases[] = {
      {-30.0, 330.0}, {725.0, 5.0}, {360.0, 360.0}, {0.0, 0.0},   {-360.0, 0.0},
      {720.0, 360.0}, {1080.0, 360.0}, {-720.0, 0.0}, {-1080.0, 0.0}, {7200.5, 0.5},
      {-7200.25, 359.75}, {359.5, 359.5}, {-0.5, 359.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    double a = c.in;
    Geo_RestrictAngle360(a);
    EXPECT_EQ(a, c.out);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign is checked separately; a bare fmod(-720,
    // 360) would give -0.0.
    EXPECT_FALSE(std::signbit(a));
  }
  // At this size adding or subtracting 360 no longer changes the double, so a loop of single turns
  // would never finish.
  double huge = 1e300;
  Geo_RestrictAngle360(huge);
  EXPECT_GE(huge, 0.0);
  EXPECT_LE(huge, 360.0);
  double inf = -std::numeric_limits<double>::infinity();
  Geo_RestrictAngle360(inf);  // ends instead of looping forever
  EXPECT_TRUE(std::isnan(inf));
}

TEST(GeoAngleTest, RestrictAngle360MatchesRepeatedTurns) {
  // The fast reduction must land exactly where whole turns would.
  const double cases[] = {1234.5678, -1234.5678, 3600.1, -3600.1, 725.25, -725.25, 1e6 + 0.125};
  for (double in : cases) {
    SCOPED_TRACE(in);
    // The loops are the slow reference, and exact equality is fair because none of their sums
    // rounds: 1234.5678 less three turns keeps every bit of the input.
    double expected = in;
    while (expected < 0.0) expected += 360.0;
    while (expected > 360.0) expected -= 360.0;
    double a = in;
    Geo_RestrictAngle360(a);
    EXPECT_EQ(a, expected);
  }
}

// The y axis is north and z is ignored. Radians become degrees through kPiF, so a quarter turn
// comes out as 90 * M_PI / kPiF, and western directions as 360 minus the matching eastern angle.
TEST(GeoAngleTest, VectorAngleIsClockwiseFromNorthWithPiAsFloat) {
  _VDPoint3 from = {0.0, 0.0, 0.0};
  const struct {
    _VDPoint3 to;
    double angle;
  } cases[] = {
      {{0.0, 1.0, 0.0}, 0.0},
      {{1.0, 0.0, 0.0}, 90.0 * M_PI / kPiF},   // ~89.9999975
      {{0.0, -1.0, 0.0}, 180.0 * M_PI / kPiF},  // ~179.999995
      {{-1.0, 0.0, 0.0}, 360.0 - 90.0 * M_PI / kPiF},
      {{1.0, 1.0, 5.0}, 45.0 * M_PI / kPiF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.x << ", " << c.to.y);
    _VDPoint3 to = c.to;
    EXPECT_NEAR(Geo_VectorAngle(from, to), c.angle, 1e-9);
  }
  _VDPoint3 east = {1.0, 0.0, 0.0};
  // The tolerance is tighter than the float pi error of 2.5e-6 degrees, so an exact 90 would fail
  // here.
  EXPECT_NEAR(Geo_VectorAngle(from, east), 89.9999975, 1e-7);
  _VDPoint3 south = {0.0, -1.0, 0.0};
  EXPECT_NEAR(Geo_VectorAngle(from, south), 179.999995, 1e-6);
  // Coinciding points have no direction; the defined answer is 0.
  EXPECT_EQ(Geo_VectorAngle(from, from), 0.0);
  _VDPoint3 above = {0.0, 0.0, 7.0};  // only z differs
  EXPECT_EQ(Geo_VectorAngle(from, above), 0.0);
}

// The limit is 1e-10 and counts as equal. One operand is zero so that the difference is exactly
// the literal; NaN equals nothing.
TEST(GeoEqualTest, ToleranceIsInclusive) {
  EXPECT_TRUE(equal(1.0, 1.0));
  EXPECT_TRUE(equal(0.0, 1e-10));
  EXPECT_TRUE(equal(-1e-10, 0.0));
  EXPECT_FALSE(equal(0.0, 1.01e-10));
  EXPECT_FALSE(equal(3.0, std::nan("")));
}

// The foot lies on the infinite line through the segment, without clamping to its ends. For (0, 2)
// against (0, 0)-(2, 2) the line parameter is (0 * 2 + 2 * 2) / 8 = 0.5, which gives (1, 1).
TEST(GeoProjectTest, FootOfThePerpendicular) {
  const struct {
    _VDPoint p;
    Segment s;
    _VDPoint foot;
  } cases[] = {
      {{1.0, 1.0}, {{0.0, 0.0}, {2.0, 0.0}}, {1.0, 0.0}},
      {{5.0, 1.0}, {{3.0, 3.0}, {3.0, 3.0}}, {3.0, 3.0}},    // degenerate: the start
      {{0.0, 2.0}, {{0.0, 0.0}, {2.0, 2.0}}, {1.0, 1.0}},
      {{10.0, 7.0}, {{0.0, 0.0}, {2.0, 0.0}}, {10.0, 0.0}},  // beyond the end: on the line
      {{3.0, 9.0}, {{1.0, 1.0}, {1.0, 5.0}}, {1.0, 9.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
    const _VDPoint q = project(c.p, c.s);
    EXPECT_DOUBLE_EQ(q.x, c.foot.x);
    EXPECT_DOUBLE_EQ(q.y, c.foot.y);
  }
}

// Projection happens in the degree plane and only the final distance is spherical. The line
// parameters of the three points are 0.5, -0.75 and 1.5, so they select the foot, the start and
// the end.
TEST(GeoSegmentDistanceTest, FootInsideOrNearerEndPoint) {
  const Segment s = {{116.0, 39.0}, {117.0, 40.0}};
  const _VDPoint beside = {116.0, 40.0};
  EXPECT_EQ(distance(beside, s), distance_ex(beside, project(beside, s)));
  const _VDPoint before = {115.0, 38.5};
  EXPECT_EQ(distance(before, s), distance_ex(before, s.start));
  const _VDPoint after = {117.5, 40.5};
  EXPECT_EQ(distance(after, s), distance_ex(after, s.end));
  EXPECT_EQ(distance(s.start, s), 0.0);
  EXPECT_NEAR(distance(_VDPoint{116.5, 39.5}, s), 0.0, 1e-6);
}

// A point must be both on the line and inside the segment's box. An offset of 1e-11 still counts
// as on the line, while 1e-9 does not.
TEST(GeoIntersectTest, PointOnSegment) {
  const Segment s = {{0.0, 0.0}, {2.0, 2.0}};
  const struct {
    _VDPoint p;
    bool on;
  } cases[] = {
      {{1.0, 1.0}, true},   {{0.0, 0.0}, true},    {{2.0, 2.0}, true},
      {{3.0, 3.0}, false},  // on the line, outside the box
      {{1.0, 1.0 + 1e-11}, true}, {{1.0, 1.0 + 1e-9}, false}, {{1.0, 0.5}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
    EXPECT_EQ(intersect(c.p, s), c.on);
  }
}

// The result is a code: 0 for no contact, 1 for contact at an end point, 2 for a proper crossing,
// 3 for a collinear overlap. A collinear overlap that takes in just one end of s also reports 1,
// so 1 does not rule out parallel segments.
TEST(GeoIntersectTest, SegmentAgainstSegment) {
  const Segment s = {{0.0, 0.0}, {2.0, 2.0}};
  const struct {
    Segment other;
    int result;
  } cases[] = {
      {{{0.0, 2.0}, {2.0, 0.0}}, 2},  // proper crossing
      {{{2.0, 2.0}, {3.0, 0.0}}, 1},  // shared end point
      {{{0.5, 0.5}, {1.5, 1.5}}, 3},  // collinear, no end point of s on it
      {{{1.0, 1.0}, {3.0, 3.0}}, 1},  // collinear, one end point of s on it
      {{{3.0, 3.0}, {4.0, 4.0}}, 0},  // boxes apart
      {{{0.0, 1.0}, {1.0, 2.0}}, 0},  // parallel, boxes overlap
      {{{1.0, 0.0}, {2.0, 0.5}}, 0},  // both ends on one side
      {{{0.0, 0.0}, {2.0, 2.0}}, 3},  // identical
      {{{1.0, 1.0}, {1.0, 5.0}}, 1},  // T: its start on s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.other.start.x << ", " << c.other.start.y << " - "
                                    << c.other.end.x << ", " << c.other.end.y);
    EXPECT_EQ(intersect(s, c.other), c.result);
  }
}

}  // namespace
}  // namespace _mirvo_vi
