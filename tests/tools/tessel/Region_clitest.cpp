// WhereGcjShift / WhereMvShift: which region rule of the shifts applies to a
// point and how much of the shift it gets.
#include "Region.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/GeoMath.h"

namespace cli_test {
namespace {

using _mirvo_vi::_VDPoint;
using tessel_tool::RegionReport;
using tessel_tool::ShiftRule;

TEST(Region, PlacesUsersAskAbout) {
  const struct {
    const char* name;
    _VDPoint wgs84;
    ShiftRule rule;
    double minApplied, maxApplied;  // metres of the WGS84 -> GCJ-02 shift
  } cases[] = {
      {"Beijing", {116.404, 39.915}, ShiftRule::kInside, 400.0, 700.0},
      {"Kathmandu", {85.324, 27.7172}, ShiftRule::kFading, 100.0, 250.0},
      {"Seoul", {126.978, 37.5665}, ShiftRule::kOutside, 0.0, 0.0},
      {"Paris", {2.35, 48.85}, ShiftRule::kOutside, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RegionReport r = tessel_tool::WhereGcjShift(c.wgs84);
    EXPECT_EQ(r.rule, c.rule) << tessel_tool::ShiftRuleName(r.rule);
    EXPECT_GE(r.appliedMetres, c.minApplied);
    EXPECT_LE(r.appliedMetres, c.maxApplied);
    EXPECT_EQ(r.zoneMetres, 20000.0);
    if (c.rule == ShiftRule::kFading) {
      EXPECT_GT(r.fraction, 0.0);
      EXPECT_LT(r.fraction, 1.0);
      EXPECT_NEAR(r.appliedMetres, r.fraction * r.fullMetres, 0.01);
      EXPECT_NEAR(r.borderMetres, 20000.0 * (1.0 - r.fraction), 1e-6);
    }
  }
  EXPECT_STREQ(tessel_tool::ShiftRuleName(ShiftRule::kFading), "fading");
}

// Inside the first box every point gets the full shift: the tool's copy of
// the unfaded shift must agree with the library's conversion there to the
// last bit, or the fraction would read below 1.
TEST(Region, FullShiftAgreesWithTheLibraryInsideTheTerritory) {
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> lon(99.0, 122.9), lat(22.6, 42.2);
  for (int i = 0; i < 20000; ++i) {
    const _VDPoint p = {lon(rng), lat(rng)};
    const RegionReport r = tessel_tool::WhereGcjShift(p);
    ASSERT_EQ(r.rule, ShiftRule::kInside) << p.x << "," << p.y << " fraction " << r.fraction;
    ASSERT_EQ(r.appliedMetres, r.fullMetres);
  }
}

// Southwards from Tibet through Kathmandu to the Indian plain: full shift,
// then the border zone, then none.
TEST(Region, BorderZoneBetweenInsideAndOutside) {
  EXPECT_EQ(tessel_tool::WhereGcjShift({85.324, 30.0}).rule, ShiftRule::kInside);
  EXPECT_EQ(tessel_tool::WhereGcjShift({85.324, 26.0}).rule, ShiftRule::kOutside);
  int fading = 0;
  for (double lat = 30.0; lat >= 26.0; lat -= 0.01) {
    const RegionReport r = tessel_tool::WhereGcjShift({85.324, lat});
    if (r.rule != ShiftRule::kFading) continue;
    ++fading;
    SCOPED_TRACE(lat);
    EXPECT_GT(r.fraction, 0.0);
    EXPECT_LT(r.fraction, 1.0);
    EXPECT_LT(r.borderMetres, 20000.0);
  }
  EXPECT_GT(fading, 0);
}

TEST(Region, MvDistortionRules) {
  _VDPoint gcj = {0, 0};
  _mirvo_vi::wgsll_to_gcjll({116.404, 39.915}, &gcj);
  const RegionReport in = tessel_tool::WhereMvShift(gcj);
  EXPECT_EQ(in.rule, ShiftRule::kInside);
  EXPECT_EQ(in.zoneMetres, 40000.0);
  EXPECT_GT(in.appliedMetres, 500.0);
  EXPECT_EQ(tessel_tool::WhereMvShift({2.35, 48.85}).rule, ShiftRule::kOutside);
}

}  // namespace
}  // namespace cli_test
