// GcjToWgs, the tool's GCJ-02 -> WGS84 inverse: round trips over a million
// points, half spread over the territory's bounding box (sea and neighbours
// included), half within 0.3 degree of the territory's outline, where the
// shift fades out.
#include "Inverse.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/RegionTables.h"

namespace cli_test {
namespace {

using _mirvo_vi::_VDPoint;

_VDPoint WgsToGcj(const _VDPoint& p) {
  _VDPoint o = {0, 0};
  _mirvo_vi::wgsll_to_gcjll(p, &o);
  return o;
}

_VDPoint RandomPoint(std::mt19937_64& rng, int i) {
  namespace region = _mirvo_vi::region;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  if (i % 2 == 0) return {72.0 + 65.0 * unit(rng), -0.5 + 55.5 * unit(rng)};
  const int k = static_cast<int>(rng() % 95), k2 = (k + 1) % 95;
  const double t = unit(rng), a = 6.283185307179586 * unit(rng), r = 0.3 * unit(rng);
  return {region::wgs_ring_lng[k] + (region::wgs_ring_lng[k2] - region::wgs_ring_lng[k]) * t +
              r * std::cos(a),
          region::wgs_ring_lat[k] + (region::wgs_ring_lat[k2] - region::wgs_ring_lat[k]) * t +
              r * std::sin(a)};
}

// Invariant, for w a WGS84 point and g = F(w) its GCJ-02 image:
//   |F(GcjToWgs(g)) - g| <= 1e-6 degree  (the result maps back onto g).
// (GcjToWgs(g) need not be w itself: at the edges of the territory's boxes
// F jumps, and two WGS84 points a kilometre apart can share an image.)
TEST(Inverse, MillionRoundTripsStayWithinAMillionthOfADegree) {
  std::mt19937_64 rng(15);
  double worstImage = 0.0;
  for (int i = 0; i < 1000000; ++i) {
    const _VDPoint w = RandomPoint(rng, i);
    const _VDPoint g = WgsToGcj(w);
    const _VDPoint back = tessel_tool::GcjToWgs(g);
    const _VDPoint image = WgsToGcj(back);
    const double e1 = std::hypot(image.x - g.x, image.y - g.y);
    if (e1 > worstImage) worstImage = e1;
    if (e1 > 1e-6) {
      ADD_FAILURE() << "w " << w.x << "," << w.y << ": image off by " << e1;
      break;
    }
  }
  RecordProperty("worst_image_error_deg", std::to_string(worstImage));
  EXPECT_LE(worstImage, 1e-6);
}

TEST(Inverse, PointsTheShiftLeavesComeBackUnchanged) {
  const _VDPoint cases[] = {{2.35, 48.85}, {-73.9857, -40.7484}, {126.978, 37.5665}, {0.0, 0.0}};
  for (const _VDPoint& p : cases) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    const _VDPoint q = tessel_tool::GcjToWgs(p);
    EXPECT_EQ(q.x, p.x);
    EXPECT_EQ(q.y, p.y);
  }
}

}  // namespace
}  // namespace cli_test
