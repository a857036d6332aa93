/*
 * Checks the conversions between WGS84, GCJ-02, MV-09 and a metric Mercator grid, first against
 * fixed numbers and then against simpler or slower reference code. A point normally goes in
 * through Apply, which expects return code 0 and hands the result back for comparison. Plain
 * tolerances are used where a formula is approximate, and exact or bitwise equality where two code
 * paths must do the same arithmetic. The region, fading and inverse tests build small synthetic
 * territories or points at a known distance from the real outline, so that the expected weight is
 * known beforehand. Random samples come from generators seeded inside each test, so the tests
 * share no changing state and can run in any order.
 */
#include "vi/com/util/spatial/CoordSys.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vi/com/util/spatial/CoordSysInternal.h"
#include "vi/com/util/spatial/GeoMath.h"
#include "vi/com/util/spatial/RegionTables.h"
#include "vi/vos/vbase/VTruncate.h"

namespace _mirvo_vi {
namespace {

// The radius and degree factor must agree with those inside distance(), because points placed with
// them are asserted to lie within 1e-6 m of the wanted distance. The degree factor is also part of
// the reference MV-09 formulas compared bit for bit below, so replacing it with a more precise
// pi/180 would break those comparisons.
constexpr double kRadius = 6370996.81;
constexpr double kDegToRad = 0.0174532925194;

// The check is an EXPECT, so a failing converter is reported but the test goes on with whatever
// was written, or with (0, 0) if nothing was.
_VDPoint Apply(CoordTransform f, const _VDPoint& in) {
  _VDPoint out = {0.0, 0.0};
  EXPECT_EQ(f(in, &out), 0);
  return out;
}

// Rounds to the nearest unit and divides back. Exact equality is right here because gcj_shift also
// forms its output as an integer divided by the same constant, and equal integers give the same
// double.
bool IsWholeUnits(double degrees) {
  const double units = std::round(degrees * kShiftUnitsPerDegree);
  return units / kShiftUnitsPerDegree == degrees;
}

// ---- The Beijing chain and pass-through --------------------------------

TEST(CoordSysTest, BeijingThroughEverySystemAndBack) {
  const _VDPoint wgs = {116.404, 39.915};
  const _VDPoint gcj = Apply(wgsll_to_gcjll, wgs);
  // The tolerance 5e-7 is half a step of the sixth decimal, so the result has to agree with all
  // the digits written here.
  EXPECT_NEAR(gcj.x, 116.410250, 5e-7);
  EXPECT_NEAR(gcj.y, 39.916409, 5e-7);
  const _VDPoint mv = Apply(gcjll_to_mvll, gcj);
  EXPECT_NEAR(mv.x, 116.416633, 5e-7);
  EXPECT_NEAR(mv.y, 39.922704, 5e-7);
  const _VDPoint direct = Apply(wgsll_to_mvll, wgs);
  // Exact, not near: the direct conversion has to be the two steps run one after the other on
  // unrounded doubles.
  EXPECT_EQ(direct.x, mv.x);
  EXPECT_EQ(direct.y, mv.y);
  const _VDPoint mc = ll2mc(mv);
  EXPECT_NEAR(mc.x, 12959581.27, 0.005);
  EXPECT_NEAR(mc.y, 4827037.50, 0.005);
  const _VDPoint back = mc2ll(mc);
  EXPECT_NEAR(back.x, 116.416633, 5e-7);
  EXPECT_NEAR(back.y, 39.922704, 5e-7);
  // Inside an MV-09 box the closed-form decryption undoes the distortion to
  // about 2e-6 degree.
  const _VDPoint gcj_again = Apply(mvll_to_gcjll, mv);
  EXPECT_NEAR(gcj_again.x, gcj.x, 2e-6);
  EXPECT_NEAR(gcj_again.y, gcj.y, 2e-6);
}

TEST(CoordSysTest, PointsOutsideTheOuterBoundsPassUnchanged) {
  const _VDPoint cases[] = {
      {2.35, 48.85},        // Paris
      {-74.006, 40.7128},   // New York
      {72.4857, 30.0},      // west of every bound
      {136.53, 45.0},       // east of every bound
      {100.0, 54.8},        // north of every bound
      {100.0, -0.21},       // south of every bound
      {151.2093, -33.8688}, // Sydney
  };
  for (const _VDPoint& p : cases) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    for (CoordTransform f : {wgsll_to_gcjll, gcjll_to_mvll, wgsll_to_mvll, mvll_to_gcjll}) {
      const _VDPoint out = Apply(f, p);
      // Equality is exact because a point outside the bounds is copied, without passing through
      // the shift arithmetic.
      EXPECT_EQ(out.x, p.x);
      EXPECT_EQ(out.y, p.y);
    }
  }
}

TEST(CoordSysTest, FarFromTheTerritoryInsideTheBoundsNothingMoves) {
  // Inside the outer bounds but hundreds of kilometres from the outline.
  // Just south of the equator the shift units of the latitude wrap to a
  // huge count; the weight there is 0, so nothing of that leaks out.
  const _VDPoint cases[] = {{75.0, 2.0},     {135.0, 2.0},     {130.0, 5.0},
                            {74.0, 53.0},    {100.0, -0.005},  {112.0, -0.006},
                            {100.0, -0.2},   {112.0, -0.19}};
  for (const _VDPoint& p : cases) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    for (CoordTransform f : {wgsll_to_gcjll, gcjll_to_mvll, mvll_to_gcjll}) {
      const _VDPoint out = Apply(f, p);
      // The blend (shifted - p) * w + p gives back p exactly when w is 0 and the shifted value is
      // finite. The inverse returns its input as soon as the forward conversion leaves that input
      // in place.
      EXPECT_EQ(out.x, p.x);
      EXPECT_EQ(out.y, p.y);
    }
  }
}

// Comparisons with NaN are false, so such a point slips past the bounds and box checks and reaches
// the fading code and, for the inverse, the iterative search. The test shows that the search still
// terminates and that the NaN is not replaced by a plausible number.
TEST(CoordSysTest, NaNInputEndsAndStaysNaN) {
  const _VDPoint p = {std::nan(""), 30.0};
  for (CoordTransform f : {wgsll_to_gcjll, gcjll_to_mvll, wgsll_to_mvll, mvll_to_gcjll}) {
    const _VDPoint out = Apply(f, p);
    EXPECT_TRUE(std::isnan(out.x));
  }
}

// Each output coordinate can depend on both inputs, so a converter has to read x and y before it
// writes either of them. The three points cover shifted territory and a point outside the bounds,
// which take different branches.
TEST(CoordSysTest, OutputMayBeTheInputRecord) {
  const _VDPoint cases[] = {{116.404, 39.915}, {2.35, 48.85}, {110.0, 30.0}};
  for (const _VDPoint& p : cases) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    for (CoordTransform f :
         {wgsll_to_gcjll, gcjll_to_mvll, wgsll_to_mvll, mvll_to_gcjll, mv_encrypt, mv_decrypt,
          gcj_shift}) {
      const _VDPoint expected = Apply(f, p);
      // A fresh copy for each converter, since the call overwrites it.
      _VDPoint inout = p;
      EXPECT_EQ(f(inout, &inout), 0);
      EXPECT_EQ(inout.x, expected.x);
      EXPECT_EQ(inout.y, expected.y);
    }
  }
}

// ---- The GCJ-02 shift ---------------------------------------------------

TEST(GcjShiftTest, ResultsInABoxAreWholeUnits) {
  const _VDPoint cases[] = {
      {116.404, 39.915}, {121.4737, 31.2304}, {113.2644, 23.1291}, {104.0665, 30.5723},
      {90.0, 35.0}, {126.6424, 45.7569}, {120.0001, 22.0001}, {110.123456789, 20.987654321},
  };
  for (const _VDPoint& p : cases) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    // Whole units are promised only in a box, where the shift result is written as it is.
    // Elsewhere it is blended with the input, which can leave fractions of a unit. The count 158
    // is the number of bounds, two per box, so it stands for 79 boxes.
    ASSERT_TRUE(is_in_china(p, region::wgs_box_lng, region::wgs_box_lat, 158));
    const _VDPoint gcj = Apply(wgsll_to_gcjll, p);
    EXPECT_TRUE(IsWholeUnits(gcj.x)) << gcj.x;
    EXPECT_TRUE(IsWholeUnits(gcj.y)) << gcj.y;
    // Guards against a converter that does nothing: a point such as (90, 35) already consists of
    // whole units and would pass the two checks above unchanged.
    EXPECT_NE(gcj.x, p.x);
  }
}

TEST(GcjShiftTest, ReproducesThePublishedOutlineVertices) {
  // GCJ-02 outline vertices as published, from the WGS84 ones.
  const struct {
    _VDPoint wgs;
    // One shift unit is 1 / 3686400 degree, about 2.7e-7, so a tolerance of 5e-8 accepts no
    // neighbouring unit. The result has to hit exactly the right one.
    double lng, lat, tolerance;
  } cases[] = {
      {{110.389648, 43.216755}, 110.3961374, 43.2190351, 5e-8},
      {{105.070224, 42.378597}, 105.0743788, 42.38053385, 5e-8},
      {{96.898845, 43.172612}, 96.8991824, 43.17417589, 5e-8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wgs.x << ", " << c.wgs.y);
    // Calls the bare shift, so that no box test or border weight takes part in the comparison.
    const _VDPoint gcj = Apply(gcj_shift, c.wgs);
    EXPECT_NEAR(gcj.x, c.lng, c.tolerance);
    EXPECT_NEAR(gcj.y, c.lat, c.tolerance);
  }
}

TEST(GcjShiftTest, ReproducesThePublishedBoxCorners) {
  // Box k in WGS84 and GCJ-02 (lng min, lng max, lat min, lat max): the GCJ
  // minimum is the shifted lower-left corner, the maximum the upper-right.
  const struct {
    double wgs[4];
    double gcj[4];
  } cases[] = {
      {{98.789081, 122.948721, 22.548416, 42.276971}, {98.7895, 122.954182, 22.545421, 42.279053}},
      {{107.857301, 118.082148, 17.227969, 22.7346}, {107.860913, 118.087007, 17.226272, 22.731982}},
      {{119.126627, 128.021934, 41.292761, 50.741667}, {119.133165, 128.029533, 41.294917, 50.743316}},
      {{79.939914, 99.021873, 30.365133, 42.324913}, {79.941749, 99.023087, 30.361986, 42.326603}},
      {{119.912937, 122.084572, 21.701924, 22.69335}, {119.916883, 122.08841, 21.699185, 22.690751}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wgs[0]);
    const _VDPoint low = Apply(gcj_shift, {c.wgs[0], c.wgs[2]});
    const _VDPoint high = Apply(gcj_shift, {c.wgs[1], c.wgs[3]});
    EXPECT_NEAR(low.x, c.gcj[0], 5e-7);
    EXPECT_NEAR(high.x, c.gcj[1], 5e-7);
    EXPECT_NEAR(low.y, c.gcj[2], 5e-7);
    EXPECT_NEAR(high.y, c.gcj[3], 5e-7);
  }
}

TEST(GcjShiftTest, WorksOnTheInputRoundedDownToWholeUnits) {
  const _VDPoint p = {116.404, 39.915};
  // Adds 0.9 of a unit to the truncated value. Truncation drops it again, so both points enter the
  // shift as the same integers and have to leave it identical. The assertion below confirms that
  // division and multiplication did not push x into the next unit.
  const _VDPoint nudged = {(shift_units(p.x) + 0.9) / kShiftUnitsPerDegree,
                           (shift_units(p.y) + 0.9) / kShiftUnitsPerDegree};
  ASSERT_EQ(shift_units(nudged.x), shift_units(p.x));
  const _VDPoint a = Apply(gcj_shift, p);
  const _VDPoint b = Apply(gcj_shift, nudged);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

TEST(GcjShiftTest, ShiftUnits) {
  EXPECT_EQ(shift_units(0.0), 0u);
  EXPECT_EQ(shift_units(1.0), 3686400u);
  EXPECT_EQ(shift_units(116.404), static_cast<uint32_t>(116.404 * 3686400.0));
  // Just under one unit gives 0, which tells truncation from rounding.
  EXPECT_EQ(shift_units(1.0 / 3686400.0 * 0.999), 0u);
  // Negative latitudes just below the equator wrap modulo 2^32.
  EXPECT_EQ(shift_units(-0.005), static_cast<uint32_t>(0x100000000LL - 18432));
}

TEST(TaylorSinTest, CloseToSineAndExactlyOdd) {
  for (double a = -40.0; a <= 40.0; a += 0.37) {
    SCOPED_TRACE(a);
    // The series stops at v^11 after reduction to [0, pi]: at most ~5e-4
    // off near pi, far closer near 0.
    EXPECT_NEAR(taylor_sin(a), std::sin(a), 6e-4);
    // Compared exactly: the sign must not disturb the magnitude in the last bit.
    EXPECT_EQ(taylor_sin(-a), -taylor_sin(a));
  }
  EXPECT_EQ(taylor_sin(0.0), 0.0);
  // The first dropped term is v^13 / 13!. At pi it is about 4.7e-4, which explains the 6e-4
  // allowed in the loop; at pi / 2 it is 8192 times smaller, about 5.7e-8, so 1e-7 is enough here.
  // At 0.1 it lies far below double precision and only rounding remains.
  EXPECT_NEAR(taylor_sin(M_PI / 2), 1.0, 1e-7);
  EXPECT_NEAR(taylor_sin(0.1), std::sin(0.1), 1e-15);
  EXPECT_LT(taylor_sin(4.0), 0.0);  // second half-turn flips the sign
}

TEST(GcjOffsetTest, MetreOffsetsNearBeijing) {
  // Plausibility of the parts: offsets of a few hundred metres, converted
  // at about 111 km per degree of latitude.
  const double x = 116.404 - 105.0;
  // The offset functions take degrees relative to 105 E, 35 N, so the arguments here are 11.404
  // and 4.915, not the coordinates themselves.
  const double y = 39.915 - 35.0;
  EXPECT_GT(gcj_offset_lng(x, y), 300.0);
  EXPECT_LT(gcj_offset_lng(x, y), 700.0);
  EXPECT_GT(gcj_offset_lat(x, y), 0.0);
  EXPECT_NEAR(meters_to_dlat(39.915, 111000.0), 1.0, 0.01);
  // A degree of longitude shrinks with the cosine of the latitude: 111 km * cos(39.915 degrees) is
  // about 85 km.
  EXPECT_NEAR(meters_to_dlng(39.915, 85000.0), 1.0, 0.02);
  EXPECT_EQ(meters_to_dlng(39.915, 0.0), 0.0);
}

// ---- MV-09 distortion ---------------------------------------------------

TEST(MvEncryptTest, NullOutputFails) {
  const _VDPoint p = {116.41, 39.91};
  EXPECT_EQ(mv_encrypt(p, nullptr), -1);
  EXPECT_EQ(mv_decrypt(p, nullptr), -1);
}

TEST(MvEncryptTest, DecryptUndoesEncryptToAboutTwoMicrodegrees) {
  const _VDPoint cases[] = {{116.41025, 39.916409}, {121.48, 31.23}, {87.6, 43.8},
                            {126.6, 45.7},          {108.0, 18.5},   {0.5, 0.5}};
  for (const _VDPoint& p : cases) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    const _VDPoint mv = Apply(mv_encrypt, p);
    // Makes sure there is something to undo, since two identity functions would pass the round
    // trip. The constant offset alone has length 0.0089. The angle term adds at most 3e-6 times
    // the distance from (0, 0), about 4e-4 near Beijing, so 0.005 leaves ample room.
    EXPECT_GT(std::hypot(mv.x - p.x, mv.y - p.y), 0.005);  // offset of ~0.0065, 0.006
    const _VDPoint back = Apply(mv_decrypt, mv);
    // The way back cannot be exact: decryption evaluates its sine and cosine terms at the
    // distorted point minus the constant offset, not at the unknown original point, and the small
    // difference in their arguments remains as error.
    EXPECT_NEAR(back.x, p.x, 2.5e-6);
    EXPECT_NEAR(back.y, p.y, 2.5e-6);
  }
}

TEST(MvEncryptTest, ReproducesThePublishedBoxZero) {
  // MV-09 box 0 spans the MV-09 images of the GCJ-02 images of the WGS84
  // corners of box 0.
  const double lng[2] = {98.789081, 122.948721};
  const double lat[2] = {22.548416, 42.276971};
  // Inverted start values, so the first corner replaces all four.
  double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
  for (double x : lng) {
    for (double y : lat) {
      // The shift has to come before the distortion, as in the converter chain. All four corners
      // are needed because each image coordinate depends on both inputs, so the extreme x need not
      // come from a particular corner.
      const _VDPoint mv = Apply(mv_encrypt, Apply(gcj_shift, {x, y}));
      min_x = std::min(min_x, mv.x);
      max_x = std::max(max_x, mv.x);
      min_y = std::min(min_y, mv.y);
      max_y = std::max(max_y, mv.y);
    }
  }
  EXPECT_NEAR(min_x, 98.795985, 5e-7);
  EXPECT_NEAR(max_x, 122.960792, 5e-7);
  EXPECT_NEAR(min_y, 22.551183, 5e-7);
  EXPECT_NEAR(max_y, 42.284787, 5e-7);
}

// ---- Region tests ---------------------------------------------------------

TEST(RegionTest, BoxesIncludeTheirBounds) {
  // Bounds are read in pairs: elements 0 and 1 are one box, 2 and 3 the next, and the same index
  // is used for longitude and latitude. That gives the boxes 10..20 and 30..40 on both axes. (35,
  // 15) fails although each coordinate lies in some box, and the fifth value has no partner.
  const double lng[] = {10.0, 20.0, 30.0, 40.0, 50.0};
  const double lat[] = {10.0, 20.0, 30.0, 40.0, 50.0};
  const struct {
    _VDPoint p;
    unsigned count;
    bool in;
  } cases[] = {
      {{15.0, 15.0}, 4, true},  {{10.0, 10.0}, 4, true},  {{20.0, 20.0}, 4, true},
      {{35.0, 35.0}, 4, true},  {{35.0, 15.0}, 4, false}, {{25.0, 25.0}, 4, false},
      {{15.0, 15.0}, 0, false}, {{35.0, 35.0}, 2, false}, {{9.9999, 15.0}, 4, false},
      // An odd count never reads past the last whole box.
      {{50.0, 50.0}, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << " count " << c.count);
    EXPECT_EQ(is_in_china(c.p, lng, lat, c.count), c.in);
  }
}

TEST(RegionTest, WindingNumberOfARing) {
  const double xs[] = {0.0, 10.0, 10.0, 0.0};
  const double ys[] = {0.0, 0.0, 10.0, 10.0};
  // The same square in the opposite direction. The winding number then has the other sign, so both
  // runs together show that orientation does not matter. The closing edge from the last vertex to
  // the first is implied, not stored.
  const double rxs[] = {0.0, 0.0, 10.0, 10.0};  // clockwise
  const double rys[] = {0.0, 10.0, 10.0, 0.0};
  const struct {
    _VDPoint p;
    bool in;
  } cases[] = {{{5.0, 5.0}, true},   {{0.1, 9.9}, true},  {{-1.0, 5.0}, false},
               {{11.0, 5.0}, false}, {{5.0, 10.5}, false}, {{5.0, -0.5}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
    EXPECT_EQ(point_in_ring(c.p, xs, ys, 4), c.in);
    EXPECT_EQ(point_in_ring(c.p, rxs, rys, 4), c.in);
  }
  // A ring without vertices contains nothing.
  EXPECT_FALSE(point_in_ring({5.0, 5.0}, xs, ys, 0));
}

// ---- Regional fading ----------------------------------------------------

// A square territory (10..20 x 10..20 degrees) with one box inside it.
const double kSquareX[] = {10.0, 20.0, 20.0, 10.0};
const double kSquareY[] = {10.0, 10.0, 20.0, 20.0};
// Two bounds per axis describe one box. It is smaller than the square, which leaves a margin that
// is inside the ring but outside the box.
const double kBoxX[] = {12.0, 18.0};
const double kBoxY[] = {12.0, 18.0};

FadeRegion SquareRegion(double width) {
  // Filled by position: outer bounds (longitude, then latitude), box table with its number of
  // bounds, ring with its number of vertices, border width. The tables are kept as pointers, so
  // they have to outlive the region, as these namespace-level arrays do.
  return FadeRegion{0.0, 30.0, 0.0, 30.0, kBoxX, kBoxY, 2, kSquareX, kSquareY, 4, width};
}

// A constant displacement makes the weight readable from the output, since out - in is w * (0.01,
// -0.02). Different sizes and signs on the axes expose swapped coordinates.
int Displace(const _VDPoint& in, _VDPoint* out) {
  out->x = in.x + 0.01;
  out->y = in.y - 0.02;
  return 0;
}

// Latitude offset in degrees that the haversine distance turns into `metres`
// along a meridian.
double MetresAsLatitude(double metres) { return metres / (kRadius * kDegToRad); }

TEST(FadeTest, WeightFallsLinearlyWithTheDistanceToTheOutline) {
  const struct {
    double metres, width, weight;
  } cases[] = {
      {5000.0, 20000.0, 0.75},  {5000.0, 40000.0, 0.875}, {10000.0, 20000.0, 0.5},
      {19999.0, 20000.0, 0.00005}, {20000.0, 20000.0, 0.0}, {20001.0, 20000.0, 0.0},
      {40000.0, 40000.0, 0.0},  {45000.0, 40000.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.metres << " m, width " << c.width);
    const FadeRegion region = SquareRegion(c.width);
    // Straight south of the middle of the bottom edge, so that edge is the nearest and the
    // distance runs along a meridian. The expected weight is 1 - metres / width, for example 1 -
    // 5000 / 20000 = 0.75.
    const _VDPoint p = {15.0, 10.0 - MetresAsLatitude(c.metres)};
    ASSERT_NEAR(distance(p, Segment{{10.0, 10.0}, {20.0, 10.0}}), c.metres, 1e-6);
    // Beyond the width the weight has to stop at 0. Without that limit 45000 m at width 40000 m
    // would give -0.125 and move the point the wrong way.
    EXPECT_NEAR(fade_weight(p, region), c.weight, 1e-9);
    _VDPoint out = {0.0, 0.0};
    EXPECT_EQ(fade_convert(p, &out, region, Displace), 0);
    EXPECT_NEAR(out.x - p.x, 0.01 * c.weight, 1e-12);
    EXPECT_NEAR(out.y - p.y, -0.02 * c.weight, 1e-12);
    // At weight 0 the point has to come back bit for bit, not merely within the tolerance.
    if (c.weight == 0.0) {
      EXPECT_EQ(out.x, p.x);
      EXPECT_EQ(out.y, p.y);
    }
  }
}

TEST(FadeTest, BoxRingAndBounds) {
  const FadeRegion region = SquareRegion(20000.0);
  _VDPoint out = {0.0, 0.0};
  // In the box: the shift itself.
  fade_convert({15.0, 15.0}, &out, region, Displace);
  EXPECT_EQ(out.x, 15.01);
  EXPECT_EQ(out.y, 14.98);
  // In the ring but outside the box: the full displacement.
  EXPECT_EQ(fade_weight({11.0, 19.0}, region), 1.0);
  fade_convert({11.0, 19.0}, &out, region, Displace);
  // Compared to a few units in the last place, unlike the box case: here the result goes through
  // (shifted - p) * 1 + p, where the subtraction and addition can round.
  EXPECT_DOUBLE_EQ(out.x, 11.01);
  EXPECT_DOUBLE_EQ(out.y, 18.98);
  // Outside the outer bounds: unchanged, whatever the shift.
  fade_convert({30.5, 15.0}, &out, region, Displace);
  EXPECT_EQ(out.x, 30.5);
  EXPECT_EQ(out.y, 15.0);
}

TEST(FadeTest, OnlyEdgesWhoseWidenedBoxHoldsThePointCount) {
  // 0.5 degree of latitude is ~55.6 km: within a 100 km width, but the
  // bottom edge counts only while the point is inside its widened box or on
  // that box's border line (within 1e-10).
  const FadeRegion region = SquareRegion(100000.0);
  // The width of 100 km is larger than the half-degree margin on purpose; with a narrower border
  // the weight would already be 0 where the edge stops counting. Here it is still (100000 - 55597)
  // / 100000, about 0.44, and drops to 0 at once.
  const double d = distance(_VDPoint{15.0, 9.5}, Segment{{10.0, 10.0}, {20.0, 10.0}});
  EXPECT_NEAR(fade_weight({15.0, 9.5}, region), (100000.0 - d) / 100000.0, 1e-12);
  EXPECT_GT(fade_weight({15.0, 9.5 + 1e-9}, region), 0.4);
  EXPECT_EQ(fade_weight({15.0, 9.5 - 1e-9}, region), 0.0);
}

// Point `metres` outside the edge from vertex 0 to vertex 1 of a ring (north
// of its middle, where the edge runs along the northern border).
_VDPoint OutsideFirstEdge(const double* xs, const double* ys, double metres) {
  // Finds the point by bisection, because distance() has no simple inverse for a slanted edge. It
  // needs an edge whose northern side is outside the ring; callers check this afterwards with
  // point_in_ring.
  const Segment edge = {{xs[0], ys[0]}, {xs[1], ys[1]}};
  const _VDPoint mid = {(xs[0] + xs[1]) / 2, (ys[0] + ys[1]) / 2};
  // Unit normal in degrees, pointing north.
  double nx = -(ys[1] - ys[0]);
  double ny = xs[1] - xs[0];
  // The perpendicular of (dx, dy) is (-dy, dx), which points south when the edge runs westwards.
  // Turning it round makes the result independent of the ring's direction.
  if (ny < 0) {
    nx = -nx;
    ny = -ny;
  }
  const double len = std::hypot(nx, ny);
  nx /= len;
  ny /= len;
  // Keeps the distance at lo below the target and the one at hi at or above it. One degree has to
  // be farther than the distance asked for, which holds for the at most 45 km used here. After
  // about 60 halvings lo and hi are neighbouring doubles and the remaining passes change nothing.
  double lo = 0.0, hi = 1.0;  // degrees along the normal
  for (int i = 0; i < 200; ++i) {
    const double t = (lo + hi) / 2;
    if (distance(_VDPoint{mid.x + t * nx, mid.y + t * ny}, edge) < metres) {
      lo = t;
    } else {
      hi = t;
    }
  }
  return _VDPoint{mid.x + lo * nx, mid.y + lo * ny};
}

// Both forward converters fade the full shift linearly over their border
// width outside the ring: 20 km for WGS84 -> GCJ-02, 40 km for GCJ-02 -> MV-09.
TEST(FadeTest, ForwardConvertersFadeOverTheirBorderWidth) {
  // Ties a converter to the undamped shift and to the ring and box tables it is expected to use,
  // so one loop can check both.
  struct Converter {
    const char* name;
    const double* ring_lng;
    const double* ring_lat;
    const double* box_lng;
    const double* box_lat;
    CoordTransform shift;
    CoordTransform convert;
  };
  const Converter wgs = {"wgsll_to_gcjll", region::wgs_ring_lng, region::wgs_ring_lat,
                         region::wgs_box_lng, region::wgs_box_lat, gcj_shift, wgsll_to_gcjll};
  const Converter gcj = {"gcjll_to_mvll", region::gcj_ring_lng, region::gcj_ring_lat,
                         region::gcj_box_lng, region::gcj_box_lat, mv_encrypt, gcjll_to_mvll};
  const struct {
    const Converter* converter;
    double metres, weight;
  } cases[] = {
      {&wgs, 5000.0, 0.75},  {&wgs, 15000.0, 0.25}, {&wgs, 20000.0, 0.0}, {&wgs, 25000.0, 0.0},
      {&gcj, 5000.0, 0.875}, {&gcj, 20000.0, 0.5},  {&gcj, 40000.0, 0.0}, {&gcj, 45000.0, 0.0},
  };
  for (const auto& c : cases) {
    const Converter& k = *c.converter;
    SCOPED_TRACE(testing::Message() << k.name << " at " << c.metres << " m");
    const _VDPoint p = OutsideFirstEdge(k.ring_lng, k.ring_lat, c.metres);
    // Preconditions for a weight below 1: a point inside the ring or in a box would get the full
    // shift. The ring tables have 95 vertices.
    ASSERT_FALSE(point_in_ring(p, k.ring_lng, k.ring_lat, 95));
    ASSERT_FALSE(is_in_china(p, k.box_lng, k.box_lat, 158));
    const _VDPoint shifted = Apply(k.shift, p);
    const _VDPoint out = Apply(k.convert, p);
    // The expected move is the full shift scaled by the weight, the same weight for both
    // coordinates. At 5 km that is 0.75 for the 20 km border and 0.875 for the 40 km border.
    EXPECT_NEAR(out.x - p.x, (shifted.x - p.x) * c.weight, 1e-9);
    EXPECT_NEAR(out.y - p.y, (shifted.y - p.y) * c.weight, 1e-9);
    if (c.weight == 0.0) {
      EXPECT_EQ(out.x, p.x);
      EXPECT_EQ(out.y, p.y);
    }
  }
}

// ---- Inverse ------------------------------------------------------------

TEST(InverseTest, MvToGcjInvertsTheFadedForwardConversion) {
  // All three lie within the 40 km border, with weights 0.925, 0.75 and 0.375, so the forward
  // conversion moves the point by only part of the distortion and plain decryption would not undo
  // it.
  const double metres[] = {3000.0, 10000.0, 25000.0};
  for (double m : metres) {
    SCOPED_TRACE(m);
    const _VDPoint gcj = OutsideFirstEdge(region::gcj_ring_lng, region::gcj_ring_lat, m);
    const _VDPoint q = Apply(gcjll_to_mvll, gcj);
    // In an MV-09 box the closed formula would answer. Outside it the inverse has to search, which
    // is what this test is about.
    ASSERT_FALSE(is_in_china(q, region::mv_box_lng, region::mv_box_lat, 158));
    const _VDPoint r = Apply(mvll_to_gcjll, q);
    const _VDPoint again = Apply(gcjll_to_mvll, r);
    // The search is judged by the image of its result, so that is held to 1e-6. The recovered
    // point itself gets ten times as much, because a small error in the image can belong to a
    // larger one in the point.
    EXPECT_LE(std::hypot(again.x - q.x, again.y - q.y), 1e-6);
    EXPECT_NEAR(r.x, gcj.x, 1e-5);
    EXPECT_NEAR(r.y, gcj.y, 1e-5);
  }
}

TEST(InverseTest, InsideAnMvBoxDecryptIsUsed) {
  const _VDPoint q = {116.416633, 39.922704};
  ASSERT_TRUE(is_in_china(q, region::mv_box_lng, region::mv_box_lat, 158));
  const _VDPoint a = Apply(mvll_to_gcjll, q);
  const _VDPoint b = Apply(mv_decrypt, q);
  // Exact equality shows that the box branch hands back the decryption unchanged, without a
  // refining search.
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

int Translate(const _VDPoint& in, _VDPoint* out) {
  out->x = in.x + 0.0123;
  out->y = in.y - 0.0045;
  return 0;
}

// Five degrees is far beyond any search radius used here, so no candidate has an image near the
// target.
int FarAway(const _VDPoint& in, _VDPoint* out) {
  out->x = in.x + 5.0;
  out->y = in.y;
  return 0;
}

int Identity(const _VDPoint& in, _VDPoint* out) {
  *out = in;
  return 0;
}

TEST(InverseTest, CornerSearchOnASimpleShift) {
  const _VDPoint p = {100.0, 30.0};
  _VDPoint r = {0.0, 0.0};
  EXPECT_EQ(inverse_by_corners(p, &r, Translate), 0);
  // Converts the result forward again, because the search promises a close image rather than a
  // particular preimage.
  const _VDPoint image = Apply(Translate, r);
  EXPECT_LE(std::hypot(image.x - p.x, image.y - p.y), 1e-6);
  // A conversion that does not move the point: the point itself.
  EXPECT_EQ(inverse_by_corners(p, &r, Identity), 0);
  EXPECT_EQ(r.x, p.x);
  EXPECT_EQ(r.y, p.y);
}

TEST(InverseTest, GridSearch) {
  const _VDPoint p = {100.0, 30.0};
  _VDPoint r = {0.0, 0.0};
  EXPECT_EQ(inverse_by_grid(p, 0.0001, 0.03, Translate, &r), 0);
  // The true preimage is 123 steps west and 45 steps north of the target, so it falls on the grid
  // and the answer can be much closer than one step of 0.0001.
  EXPECT_NEAR(r.x, 100.0 - 0.0123, 2e-8);
  EXPECT_NEAR(r.y, 30.0 + 0.0045, 2e-8);
  // Identity: the grid point on the target itself is an exact hit.
  EXPECT_EQ(inverse_by_grid(p, 0.0001, 0.03, Identity, &r), 0);
  // A small tolerance instead of equality leaves room for rounding in the computed grid
  // coordinates.
  EXPECT_NEAR(r.x, p.x, 1e-12);
  EXPECT_NEAR(r.y, p.y, 1e-12);
  // No image within one step: no estimate; the target comes back.
  EXPECT_EQ(inverse_by_grid(p, 0.0001, 0.03, FarAway, &r), -1);
  EXPECT_EQ(r.x, p.x);
  EXPECT_EQ(r.y, p.y);
  const _VDPoint nan = {std::nan(""), 1.0};
  // No distance computed from NaN compares as small enough, so there is no hit and the search
  // reports -1.
  EXPECT_EQ(inverse_by_grid(nan, 0.0001, 0.03, Identity, &r), -1);
}

TEST(InverseTest, CornerSearchFallsBackToTheGrid) {
  // No corner or estimate lands within 1e-6 of the target, ever: after 28
  // passes the grid gives up too and the target comes back.
  const _VDPoint p = {100.0, 30.0};
  _VDPoint r = {0.0, 0.0};
  // The return code is 0 even without a solution, while the grid search alone returns -1 for the
  // same shift. A caller that has to know must convert the result forward and compare.
  EXPECT_EQ(inverse_by_corners(p, &r, FarAway), 0);
  EXPECT_EQ(r.x, p.x);
  EXPECT_EQ(r.y, p.y);
}

// The grid search with the MV-09 displacement bounds evaluates only the
// candidates whose image can come within one step of the target; its result
// must be that of the full grid bit for bit: near the strip without a
// preimage (22.55 N, 122.41 E), in the fading zone along the ring, inside a
// box, and with radii and steps other than the defaults.
TEST(InverseTest, BoundedGridEqualsTheFullGrid) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // The strip points have to be added first, because targets[0] is used again after the main loop
  // as a point from the strip.
  std::vector<_VDPoint> targets;
  for (int k = 0; k < 6; ++k) targets.push_back({122.36 + 0.1 * unit(rng), 22.5 + 0.1 * unit(rng)});
  for (int k = 0; k < 5; ++k) {
    const unsigned v = static_cast<unsigned>(rng() % 95);
    _VDPoint g = {region::gcj_ring_lng[v] + 0.6 * (unit(rng) - 0.5),
                  region::gcj_ring_lat[v] + 0.6 * (unit(rng) - 0.5)};
    _VDPoint m = {0.0, 0.0};
    // The ring neighbourhood is chosen in GCJ-02, up to 0.3 degree from a vertex, and converted,
    // so these targets are images of real points and the search has something to find.
    gcjll_to_mvll(g, &m);
    targets.push_back(m);
  }
  targets.push_back({116.4, 39.9});   // inside a box
  targets.push_back({72.3, 0.0});     // at the western outer bound
  const struct {
    double step, radius;
  } grids[] = {{0.0001, 0.012}, {0.00005, 0.006}, {0.0003, 0.03}};
  for (const _VDPoint& t : targets) {
    for (const auto& g : grids) {
      SCOPED_TRACE(testing::Message() << std::setprecision(17) << t.x << ", " << t.y << " step "
                                      << g.step << " radius " << g.radius);
      _VDPoint full = {0.0, 0.0}, bounded = {0.0, 0.0};
      const int a = inverse_by_grid(t, g.step, g.radius, gcjll_to_mvll, &full);
      const int b = inverse_by_grid(t, g.step, g.radius, gcjll_to_mvll, &bounded,
                                    mv_displacement_bounds);
      // Either return code is acceptable, since a target may have no preimage. What counts is that
      // skipping candidates changes neither the code nor the bits of the result.
      EXPECT_EQ(a, b);
      EXPECT_EQ(std::memcmp(&full, &bounded, sizeof full), 0)
          << full.x << ", " << full.y << " against " << bounded.x << ", " << bounded.y;
    }
  }
  // The whole conversion at the default grid, for two strip points.
  for (const _VDPoint t : {_VDPoint{122.41, 22.55}, targets[0]}) {
    _VDPoint full = {0.0, 0.0}, fast = {0.0, 0.0};
    // Run without bounds, the corner search falls back to the full grid, and its result has to
    // match that of the converter.
    inverse_by_corners(t, &full, gcjll_to_mvll);
    mvll_to_gcjll(t, &fast);
    EXPECT_EQ(std::memcmp(&full, &fast, sizeof full), 0);
  }
}

// The bounds hold: every image differs from its point by w times a
// displacement inside them, one w in [0, 1] for both coordinates.
TEST(InverseTest, MvDisplacementBoundsHold) {
  std::mt19937_64 rng(37);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 0; k < 20000; ++k) {
    // A little wider than the outer bounds on all sides, so that points passed through unchanged,
    // with weight 0, are sampled too.
    const _VDPoint q = {72.0 + 65.0 * unit(rng), -0.5 + 56.0 * unit(rng)};
    DisplacementBounds b;
    // A rectangle shrunk to one point, which gives the tightest bounds and so the strictest check.
    ASSERT_TRUE(mv_displacement_bounds(q.x, q.x, q.y, q.y, &b));
    _VDPoint g = {0.0, 0.0};
    gcjll_to_mvll(q, &g);
    const double dx = g.x - q.x, dy = g.y - q.y;
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << q.x << ", " << q.y);
    // w from each coordinate's range; the two ranges must meet.
    const double lo = std::fmax(dx / b.max_dx, dy / b.max_dy);
    const double hi = std::fmin(dx / b.min_dx, dy / b.min_dy);
    EXPECT_GE(dx, 0.0);
    EXPECT_GE(dy, 0.0);
    // An empty intersection would mean that no single weight explains both coordinates. The factor
    // allows only for rounding in the divisions.
    EXPECT_LE(lo, hi * (1 + 1e-12));
    EXPECT_LE(lo, 1.0 + 1e-12);
  }
}

// The shift takes its sines two at a time (SSE2 lanes) and shares the
// terms its parts have in common; each sine and the whole shift must stay
// those of the one-at-a-time pieces bit for bit.
TEST(ShiftTest, PairedSinesAndTheSharedTermsChangeNoBit) {
  std::mt19937_64 rng(41);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double kTwoPiShift = 6.28318530717959;
  // Places where two implementations are likely to part: both zeros, a tiny value, the neighbours
  // of pi, whole periods, huge arguments that lose their fraction, infinities and NaN.
  std::vector<double> args = {0.0, -0.0, 1e-300, 3.141592653589793, 3.1415926535897936,
                              kTwoPiShift, -kTwoPiShift, 2 * kTwoPiShift, 1e10, -1e10, 1e300,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
  for (int k = 0; k < 4000; ++k) {
    const double turn = static_cast<double>(rng() % 2000) - 1000.0;
    // About three in ten arguments fall within 5e-14 of a turn around a whole turn, where a
    // different rounding in the reduction would land on the other side. The rest are spread over
    // the turn.
    args.push_back((turn + (unit(rng) < 0.3 ? 1e-13 * (unit(rng) - 0.5) : unit(rng))) *
                   kTwoPiShift);
    args.push_back((unit(rng) - 0.5) * 2000.0);
  }
  // Compares bytes, because == would take 0.0 and -0.0 as equal and would reject two identical
  // NaNs.
  auto same = [](double p, double q) { return std::memcmp(&p, &q, sizeof p) == 0; };
  // The pairs overlap, so every argument except the first and the last is tried in both lanes and
  // next to two different neighbours.
  for (size_t k = 0; k + 1 < args.size(); ++k) {
    double a = 0, b = 0;
    taylor_sin_pair(args[k], args[k + 1], &a, &b);
    EXPECT_TRUE(same(a, taylor_sin(args[k]))) << std::setprecision(17) << args[k];
    EXPECT_TRUE(same(b, taylor_sin(args[k + 1]))) << std::setprecision(17) << args[k + 1];
  }
  // gcj_shift as it was composed from its parts.
  auto reference = [](const _VDPoint& in) {
    const double L = shift_units(in.x) / kShiftUnitsPerDegree;
    // Latitudes below 0 are sampled as well. Their units wrap, so B becomes a little under 1165
    // degrees, and the reference has to follow the same path as the shift.
    const double B = shift_units(in.y) / kShiftUnitsPerDegree;
    // The two additions must stay separate: folding 0.001 + 0.5 into one constant rounds
    // differently and can change the last bit.
    const double dx = (gcj_offset_lng(L - 105.0, B - 35.0) + 0.001) + 0.5;
    const double dy = (gcj_offset_lat(L - 105.0, B - 35.0) + 0.001) + 0.5;
    const int32_t u = vbase_internal::TruncToInt32((L + meters_to_dlng(B, dx)) * kShiftUnitsPerDegree);
    const int32_t v = vbase_internal::TruncToInt32((meters_to_dlat(B, dy) + B) * kShiftUnitsPerDegree);
    return _VDPoint{static_cast<uint32_t>(u) / kShiftUnitsPerDegree,
                    static_cast<uint32_t>(v) / kShiftUnitsPerDegree};
  };
  for (int k = 0; k < 20000; ++k) {
    const _VDPoint p = {70.0 + 70.0 * unit(rng), -5.0 + 65.0 * unit(rng)};
    _VDPoint got = {0, 0};
    gcj_shift(p, &got);
    const _VDPoint want = reference(p);
    EXPECT_TRUE(same(got.x, want.x) && same(got.y, want.y)) << std::setprecision(17) << p.x << ", "
                                                            << p.y;
  }
}

// The converters as they were before they read the point as two doubles and
// called the MV-09 distortion directly (kept verbatim as the reference).
namespace before {

int MvEncrypt(const _VDPoint& in, _VDPoint* out) {
  if (out == nullptr) return -1;
  const double x = in.x;
  const double y = in.y;
  // Works in polar form: the radius is disturbed by a sine of y and the angle by a cosine of x,
  // then the constant offset is added. The order of the operations matters, since regrouping them
  // could change the last bits that the comparison looks at.
  const double z = std::sqrt(x * x + y * y) + 2e-5 * std::sin(y * 3000.0 * kDegToRad);
  const double theta = std::atan2(y, x) + 3e-6 * std::cos(x * 3000.0 * kDegToRad);
  out->x = z * std::cos(theta) + 0.0065;
  out->y = z * std::sin(theta) + 0.006;
  return 0;
}

int MvDecrypt(const _VDPoint& in, _VDPoint* out) {
  if (out == nullptr) return -1;
  // Removes the constant offset first, then evaluates the same two terms at that point and
  // subtracts them. This is an approximate inverse, not an exact one.
  const double x = in.x - 0.0065;
  const double y = in.y - 0.006;
  const double z = std::sqrt(x * x + y * y) - 2e-5 * std::sin(y * 3000.0 * kDegToRad);
  const double theta = std::atan2(y, x) - 3e-6 * std::cos(x * 3000.0 * kDegToRad);
  out->x = z * std::cos(theta);
  out->y = z * std::sin(theta);
  return 0;
}

bool InBoxes(const _VDPoint& p, const double* lng, const double* lat, unsigned count) {
  // Written as i + 1 < count so that a count of 0 does not wrap around in unsigned arithmetic and
  // an odd count leaves its last bound unread. A NaN coordinate fails the comparisons and matches
  // no box.
  for (unsigned i = 0; i + 1 < count; i += 2) {
    if (lng[i] <= p.x && p.x <= lng[i + 1] && lat[i] <= p.y && p.y <= lat[i + 1]) return true;
  }
  return false;
}

int FadeConvert(const _VDPoint& in, _VDPoint* out, const FadeRegion& r, CoordTransform shift) {
  // Copied first, because out may refer to the same record as in and p is still needed after the
  // first write.
  const _VDPoint p = in;
  if (p.x < r.min_lng || p.x > r.max_lng || p.y < r.min_lat || p.y > r.max_lat) {
    *out = p;
    return 0;
  }
  if (InBoxes(p, r.box_lng, r.box_lat, r.box_count)) {
    shift(p, out);
    return 0;
  }
  const double w = fade_weight(p, r);
  // The full shift goes into a temporary, since the blend needs both the shifted and the unshifted
  // point.
  _VDPoint t = {0.0, 0.0};
  shift(p, &t);
  out->x = (t.x - p.x) * w + p.x;
  out->y = (t.y - p.y) * w + p.y;
  return 0;
}

int WgsToGcj(const _VDPoint& in, _VDPoint* out) { return FadeConvert(in, out, kWgsRegion, gcj_shift); }
int GcjToMv(const _VDPoint& in, _VDPoint* out) { return FadeConvert(in, out, kGcjRegion, MvEncrypt); }

// Tries the cheap answers first: unchanged outside the bounds, the closed formula in a box,
// unchanged where the forward conversion does nothing. The search runs for what is left, in
// practice the border zone and the parts of the ring not covered by boxes.
int MvToGcj(const _VDPoint& in, _VDPoint* out) {
  const _VDPoint p = in;
  if (p.x < 72.29566833 || p.x > 136.5232863 || p.y < -0.20005790910000001 ||
      p.y > 54.79791217) {
    *out = p;
    return 0;
  }
  if (InBoxes(p, region::mv_box_lng, region::mv_box_lat, 158)) return MvDecrypt(p, out);
  _VDPoint t = {0.0, 0.0};
  GcjToMv(p, &t);
  // A point that the forward conversion moves by less than 1e-10 on each axis is its own preimage,
  // so no search is needed.
  if (std::fabs(p.x - t.x) < 1e-10 && std::fabs(p.y - t.y) < 1e-10) {
    *out = p;
    return 0;
  }
  return inverse_by_corners(p, out, GcjToMv, mv_displacement_bounds);
}

}  // namespace before

bool SameBits(const _VDPoint& a, const _VDPoint& b) {
  // Compares field by field, so padding in the record could not affect the outcome, and tells the
  // two zeros apart.
  return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0;
}

// Points over and around the boxes of one table (their corners, a hair
// inside and outside), the ring's fading zone, the outer bounds' edges and
// the wider area, plus non-finite values.
std::vector<_VDPoint> RegionSamples(const double* box_lng, const double* box_lat,
                                    const double* ring_lng, const double* ring_lat, unsigned seed,
                                    int count) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<_VDPoint> pts = {{0.0, 0.0},  {-0.0, -0.0}, {nan, 30.0}, {110.0, nan},
                               {inf, 30.0}, {110.0, -inf}, {72.485732, 30.0}, {136.30888, 30.0},
                               {72.28925319999999, -0.20602566190000002},
                               {136.5232863, 54.79791217}, {72.29566833, -0.20005790910000001}};
  // Each round adds three points, or four when a ring is given, to the 11 fixed ones: 1500 rounds
  // with a ring make 6011 points, 600 without make 1811.
  for (int k = 0; k < count; ++k) {
    const unsigned b = static_cast<unsigned>(rng() % 79);
    // The bounds of box b are at 2b and 2b + 1. Choosing one independently for each axis gives any
    // of the four corners. Initialisers in braces are evaluated from left to right, so the random
    // draws keep a fixed order.
    const double cx = box_lng[2 * b + rng() % 2], cy = box_lat[2 * b + rng() % 2];
    const double hair[] = {0.0, 1e-12, -1e-12, 1e-7, -1e-7};
    pts.push_back({cx + hair[rng() % 5], cy + hair[rng() % 5]});
    // A point along the lower or upper edge of the box, exactly on its latitude bound, where
    // inclusive and exclusive comparisons differ.
    pts.push_back({box_lng[2 * b] + (box_lng[2 * b + 1] - box_lng[2 * b]) * unit(rng), cy});
    if (ring_lng != nullptr) {
      const unsigned v = static_cast<unsigned>(rng() % 95);
      pts.push_back({ring_lng[v] + (unit(rng) - 0.5) * 0.8, ring_lat[v] + (unit(rng) - 0.5) * 0.8});
    }
    pts.push_back({70.0 + 70.0 * unit(rng), -5.0 + 65.0 * unit(rng)});
  }
  return pts;
}

TEST(ConverterTest, ForwardConvertersKeepEveryBitOfTheirPreviousCode) {
  const struct {
    const char* name;
    CoordTransform now, before;
    // Each converter gets samples around the tables of its own input system, since that is where
    // its branches change. The two pure formulas have no fading zone and go without a ring.
    std::vector<_VDPoint> inputs;
  } cases[] = {
      {"wgsll_to_gcjll", wgsll_to_gcjll, before::WgsToGcj,
       RegionSamples(region::wgs_box_lng, region::wgs_box_lat, region::wgs_ring_lng,
                     region::wgs_ring_lat, 61, 1500)},
      {"gcjll_to_mvll", gcjll_to_mvll, before::GcjToMv,
       RegionSamples(region::gcj_box_lng, region::gcj_box_lat, region::gcj_ring_lng,
                     region::gcj_ring_lat, 62, 1500)},
      {"mv_encrypt", mv_encrypt, before::MvEncrypt,
       RegionSamples(region::gcj_box_lng, region::gcj_box_lat, nullptr, nullptr, 63, 1000)},
      {"mv_decrypt", mv_decrypt, before::MvDecrypt,
       RegionSamples(region::mv_box_lng, region::mv_box_lat, nullptr, nullptr, 64, 1000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const _VDPoint& p : c.inputs) {
      _VDPoint want = {0.0, 0.0};
      EXPECT_EQ(c.before(p, &want), 0);
      _VDPoint got = {0.0, 0.0};
      EXPECT_EQ(c.now(p, &got), 0);
      _VDPoint in_place = p;  // the output may be the input record
      EXPECT_EQ(c.now(in_place, &in_place), 0);
      // The separate and the in-place call are both held to the reference, so a write that comes
      // too early shows up even if the formula is right.
      EXPECT_TRUE(SameBits(got, want) && SameBits(in_place, want))
          << std::setprecision(17) << p.x << ", " << p.y;
    }
  }
}

// Inside the MV-09 boxes and through the corner search (the MV-09 images of
// points in the GCJ-02 fading zone).
TEST(ConverterTest, MvToGcjKeepsEveryBitOfItsPreviousCode) {
  std::vector<_VDPoint> inputs =
      RegionSamples(region::mv_box_lng, region::mv_box_lat, nullptr, nullptr, 65, 600);
  std::mt19937_64 rng(66);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 0; k < 300; ++k) {
    const unsigned v = static_cast<unsigned>(rng() % 95);
    const _VDPoint g = {region::gcj_ring_lng[v] + (unit(rng) - 0.5) * 0.8,
                        region::gcj_ring_lat[v] + (unit(rng) - 0.5) * 0.8};
    // Converting points near the GCJ-02 ring gives MV-09 targets in the fading zone, which the box
    // samples alone would reach only by chance.
    inputs.push_back(Apply(gcjll_to_mvll, g));
  }
  for (const _VDPoint& p : inputs) {
    _VDPoint want = {0.0, 0.0};
    const int want_rc = before::MvToGcj(p, &want);
    _VDPoint got = {0.0, 0.0};
    EXPECT_EQ(mvll_to_gcjll(p, &got), want_rc);
    EXPECT_TRUE(SameBits(got, want)) << std::setprecision(17) << p.x << ", " << p.y;
  }
  const _VDPoint in_box = {116.416633, 39.922704};
  // The box branch passes on the return code of the decryption, so its -1 for a null output
  // reaches the caller.
  EXPECT_EQ(mvll_to_gcjll(in_box, nullptr), -1);
}

// ---- Mercator grid --------------------------------------------------------

TEST(MercatorTest, LatitudeAndLongitudeClamps) {
  // Pairs that must become the same input. Latitude is limited to 74 degrees either way and kept
  // at least 1e-7 away from the equator, with -0.0 going to the positive side. Longitude is cut at
  // 180, not wrapped: 200 becomes 180, not -160.
  const struct {
    _VDPoint a, b;
  } same[] = {
      {{100.0, 80.0}, {100.0, 74.0}},     {{100.0, -89.0}, {100.0, -74.0}},
      {{100.0, 0.0}, {100.0, 1e-7}},      {{100.0, 5e-8}, {100.0, 1e-7}},
      {{100.0, -0.0}, {100.0, 1e-7}},     {{100.0, -5e-8}, {100.0, -1e-7}},
      {{200.0, 30.0}, {180.0, 30.0}},     {{-1000.0, 30.0}, {-180.0, 30.0}},
  };
  for (const auto& c : same) {
    SCOPED_TRACE(testing::Message() << c.a.x << ", " << c.a.y);
    const _VDPoint ma = ll2mc(c.a);
    const _VDPoint mb = ll2mc(c.b);
    EXPECT_EQ(ma.x, mb.x);
    EXPECT_EQ(ma.y, mb.y);
  }
}

TEST(MercatorTest, MetreClamps) {
  // The metric side has the same kind of limits: both axes stop at 20037508.342, and y keeps a
  // distance of at least 1e-6 from zero on the side of its sign.
  const struct {
    _VDPoint a, b;
  } same[] = {
      {{1e6, 0.0}, {1e6, 1e-6}},
      {{1e6, 5e-7}, {1e6, 1e-6}},
      {{1e6, -5e-7}, {1e6, -1e-6}},
      {{3e7, 1e6}, {20037508.342, 1e6}},
      {{-3e7, 1e6}, {-20037508.342, 1e6}},
      {{1e6, 3e7}, {1e6, 20037508.342}},
      {{1e6, -3e7}, {1e6, -20037508.342}},
  };
  for (const auto& c : same) {
    SCOPED_TRACE(testing::Message() << c.a.x << ", " << c.a.y);
    const _VDPoint la = mc2ll(c.a);
    const _VDPoint lb = mc2ll(c.b);
    EXPECT_EQ(la.x, lb.x);
    EXPECT_EQ(la.y, lb.y);
  }
}

TEST(MercatorTest, OddInEachCoordinate) {
  const _VDPoint lls[] = {{116.4, 39.9}, {10.0, 70.0}, {0.5, 50.0}, {179.0, 20.0},
                          {33.3, 5.0},   {90.0, 61.0}, {1.0, 16.0}, {0.25, 73.0}};
  for (const _VDPoint& p : lls) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    const _VDPoint m = ll2mc(p);
    const _VDPoint mx = ll2mc({-p.x, p.y});
    const _VDPoint my = ll2mc({p.x, -p.y});
    // Negating one input must flip only that output, bit for bit, so the band has to be chosen by
    // the size of the latitude and the sign applied separately.
    EXPECT_EQ(mx.x, -m.x);
    EXPECT_EQ(mx.y, m.y);
    EXPECT_EQ(my.x, m.x);
    EXPECT_EQ(my.y, -m.y);
    const _VDPoint l = mc2ll(m);
    const _VDPoint lx = mc2ll({-m.x, m.y});
    const _VDPoint ly = mc2ll({m.x, -m.y});
    EXPECT_EQ(lx.x, -l.x);
    EXPECT_EQ(lx.y, l.y);
    EXPECT_EQ(ly.x, l.x);
    EXPECT_EQ(ly.y, -l.y);
  }
}

TEST(MercatorTest, RoundTripAcrossTheBands) {
  const _VDPoint lls[] = {{116.416633, 39.922704}, {-70.0, 73.5}, {12.0, 62.0}, {100.0, 46.0},
                          {-5.0, 31.0},            {150.0, 16.0}, {20.0, 3.0},  {0.001, 0.001}};
  for (const _VDPoint& p : lls) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    const _VDPoint back = mc2ll(ll2mc(p));
    // The two polynomial sets are inverse to about a metre.
    EXPECT_NEAR(back.x, p.x, 1e-6);
    EXPECT_NEAR(back.y, p.y, 2e-5);
  }
}

TEST(MercatorTest, BandsChangeStrictlyAboveTheirLimits) {
  // A latitude exactly on 60, 45, 30 or 15 belongs to the band nearer the equator, which has the
  // higher row number. The clamp limit of 74 still uses row 1.
  const struct {
    double lat;
    int row;
  } ll_rows[] = {{60.0, 2}, {60.000001, 1}, {45.0, 3}, {45.000001, 2}, {30.0, 4},
                 {30.000001, 3}, {15.0, 5}, {15.000001, 4}, {74.0, 1}, {1e-7, 5}};
  for (const auto& c : ll_rows) {
    SCOPED_TRACE(c.lat);
    const _VDPoint p = {50.0, c.lat};
    // Applying the expected row directly gives the reference; a neighbouring row would give
    // slightly different numbers, so exact equality identifies the row. The cast is needed because
    // _conv_ takes a non-const pointer.
    const _VDPoint expected = _conv_(p, const_cast<double*>(ll2mc_band[c.row]));
    const _VDPoint m = ll2mc(p);
    EXPECT_EQ(m.x, expected.x);
    EXPECT_EQ(m.y, expected.y);
  }
  // The same rule in metres: a value on the limit takes the higher row, and 0.01 m more takes the
  // next lower one.
  const struct {
    double y;
    int row;
  } mc_rows[] = {{12890594.86, 1}, {12890594.87, 0}, {8362377.87, 2}, {8362377.88, 1},
                 {5591021.0, 3},   {5591021.01, 2},  {3481989.83, 4}, {3481989.84, 3},
                 {1678043.12, 5},  {1678043.13, 4},  {20037508.342, 0}};
  for (const auto& c : mc_rows) {
    SCOPED_TRACE(c.y);
    const _VDPoint p = {1e6, c.y};
    const _VDPoint expected = _conv_(p, const_cast<double*>(mc2ll_band[c.row]));
    const _VDPoint l = mc2ll(p);
    EXPECT_EQ(l.x, expected.x);
    EXPECT_EQ(l.y, expected.y);
  }
}

TEST(MercatorTest, ConvKeepsTheSignOfZero) {
  // With the higher coefficients at zero the result can be worked out by hand: x is 1 + 2 * |x|,
  // and y is 3 + 4 * (|y| / 2), since the last element divides y. The sign of the input is applied
  // to the whole sum.
  double row[10] = {1.0, 2.0, 3.0, 4.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0};
  const _VDPoint pos = _conv_({0.0, 0.0}, row);
  EXPECT_EQ(pos.x, 1.0);
  EXPECT_EQ(pos.y, 3.0);
  const _VDPoint neg = _conv_({-1.0, -4.0}, row);
  // -(1 + 2 * 1), so the constant term changes sign as well.
  EXPECT_EQ(neg.x, -3.0);
  EXPECT_EQ(neg.y, -11.0);  // 3 + 4 * (4 / 2)
  // Negative zero counts as positive here. Reading the sign bit instead of comparing with 0 would
  // give -1 and -3.
  const _VDPoint nz = _conv_({-0.0, -0.0}, row);
  EXPECT_EQ(nz.x, 1.0);
  EXPECT_EQ(nz.y, 3.0);
}

TEST(CoordSysTest, WgsInitFlagIsZeroAndUntouched) {
  EXPECT_EQ(g_bWgsInitFlag, 0);
  _VDPoint out;
  wgsll_to_mvll({116.404, 39.915}, &out);
  // Reads and writes the same record. Together with the call before it, this runs the forward
  // chain and the inverse between the two checks of the global flag.
  mvll_to_gcjll(out, &out);
  EXPECT_EQ(g_bWgsInitFlag, 0);
}

}  // namespace
}  // namespace _mirvo_vi
