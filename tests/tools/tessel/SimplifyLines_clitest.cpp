// SimplifyLine: Douglas-Peucker with the tolerance in Mercator metres,
// whatever the units of the line; the points kept are the input doubles.
#include "SimplifyLines.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "vi/com/util/spatial/CoordSys.h"

namespace cli_test {
namespace {

using _mirvo_vi::_VDPoint;
using tessel_tool::CoordUnits;
using tessel_tool::DLine;
using tessel_tool::SimplifyStatus;

// Distance of p from the line through a and b, in the plane.
double Off(const _VDPoint& p, const _VDPoint& a, const _VDPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
}

TEST(SimplifyLines, LevelTolerances) {
  EXPECT_EQ(tessel_tool::LevelTolerance(18), 4.0);
  EXPECT_EQ(tessel_tool::LevelTolerance(10), 1024.0);
  EXPECT_EQ(tessel_tool::LevelTolerance(22), 0.25);
}

TEST(SimplifyLines, MetreLinesKeepPointsAtTheTolerance) {
  const struct {
    DLine line;
    double tolerance;
    size_t kept;
  } cases[] = {
      {{{0, 0}, {10, 3.99}, {20, 0}}, 4.0, 2},
      {{{0, 0}, {10, 4}, {20, 0}}, 4.0, 3},
      {{{0, 0}, {10, 9.99}, {20, 0}}, 10.0, 2},
      {{{0, 0}, {10, 10.01}, {20, 0}}, 10.0, 3},
      {{{0, 0}, {1000, 0}, {2000, 0}, {5000, 0}}, 0.01, 2},
      {{{12959581.27, 4827037.5}, {12959591.27, 4827040.0}, {12959601.27, 4827037.5}}, 2.4, 3},
      {{{12959581.27, 4827037.5}, {12959591.27, 4827040.0}, {12959601.27, 4827037.5}}, 2.6, 2},
      {{{0, 0}, {1, 1}}, 1000.0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tolerance) + " " + std::to_string(c.line.size()));
    DLine kept;
    ASSERT_EQ(tessel_tool::SimplifyLine(c.line, c.tolerance, CoordUnits::kMetres, &kept),
              SimplifyStatus::kOk);
    EXPECT_EQ(kept.size(), c.kept);
    EXPECT_EQ(kept.front().x, c.line.front().x);
    EXPECT_EQ(kept.back().y, c.line.back().y);
  }
}

// A degree line is judged in Mercator metres: the middle point stays at a
// tolerance just under its Mercator distance from the chord and goes just
// over it, and what stays is the input double.
TEST(SimplifyLines, DegreeLinesUseMercatorMetres) {
  const DLine line = {{116.404, 39.915}, {116.4045, 39.91503}, {116.405, 39.915}};
  const double off = Off(_mirvo_vi::ll2mc(line[1]), _mirvo_vi::ll2mc(line[0]),
                         _mirvo_vi::ll2mc(line[2]));
  ASSERT_GT(off, 1.0);
  DLine kept;
  ASSERT_EQ(tessel_tool::SimplifyLine(line, off - 0.01, CoordUnits::kDegrees, &kept),
            SimplifyStatus::kOk);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].x, 116.4045);
  EXPECT_EQ(kept[1].y, 39.91503);
  ASSERT_EQ(tessel_tool::SimplifyLine(line, off + 0.01, CoordUnits::kDegrees, &kept),
            SimplifyStatus::kOk);
  EXPECT_EQ(kept.size(), 2u);
}

// Invariant on random walks: the kept points are a subsequence of the input
// holding both ends, and every dropped point lies within the tolerance of
// the kept chord around it.
TEST(SimplifyLines, RandomWalksKeepASubsequenceWithinTheTolerance) {
  std::mt19937_64 rng(18);
  std::normal_distribution<double> step(0.0, 30.0);
  for (int n = 0; n < 300; ++n) {
    DLine line(3 + rng() % 200);
    _VDPoint at = {1e6, 3e6};
    for (_VDPoint& p : line) {
      at.x += step(rng);
      at.y += step(rng);
      p = at;
    }
    const double tolerance = 1.0 + static_cast<double>(rng() % 100);
    DLine kept;
    ASSERT_EQ(tessel_tool::SimplifyLine(line, tolerance, CoordUnits::kMetres, &kept),
              SimplifyStatus::kOk);
    ASSERT_GE(kept.size(), 2u);
    size_t k = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      if (k < kept.size() && line[i].x == kept[k].x && line[i].y == kept[k].y) {
        ++k;
        continue;
      }
      ASSERT_GT(k, 0u);
      ASSERT_LT(k, kept.size());
      // Segment distance (projection may fall outside the chord).
      const _VDPoint a = kept[k - 1], b = kept[k], p = line[i];
      const double dx = b.x - a.x, dy = b.y - a.y, n2 = dx * dx + dy * dy;
      double t = n2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / n2 : 0.0;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      EXPECT_LT(std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy), tolerance * 1.001);
    }
    EXPECT_EQ(k, kept.size());
  }
}

}  // namespace
}  // namespace cli_test
