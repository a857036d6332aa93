// FullGcjShift, the tool's copy of the unfaded WGS84 -> GCJ-02 shift: its
// paired-sine form (SSE2) gives the one-sine-at-a-time form's doubles bit
// for bit over the converter's whole outer bounds, the edges included.
#include "FullShift.h"

#include <cstdint>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace cli_test {
namespace {

using _mirvo_vi::_VDPoint;

void ExpectSameShift(const _VDPoint& p) {
  const _VDPoint a = tessel_tool::FullGcjShift(p);
  const _VDPoint b = tessel_tool::FullGcjShiftScalar(p);
  ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
      << p.x << "," << p.y << ": " << a.x << "," << a.y << " against " << b.x << "," << b.y;
}

// A point read as exactly `units` (1/3686400 degree) in each coordinate.
_VDPoint AtUnits(int64_t lonUnits, int64_t latUnits) {
  return {(static_cast<double>(lonUnits) + 0.5) / 3686400.0,
          (static_cast<double>(latUnits) + 0.5) / 3686400.0};
}

TEST(FullShift, PairedSinesGiveTheScalarDoublesAtTheEdges) {
  // The corners of the outer bounds and the series' origin (105, 35).
  const _VDPoint cases[] = {
      {72.0, -1.0}, {137.0, 55.0}, {72.0, 55.0}, {137.0, -1.0}, {105.0, 35.0}, {105.0, -1.0},
  };
  for (const _VDPoint& p : cases) {
    SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
    ExpectSameShift(p);
  }
  // Every 1/6 degree from the origin, and one unit either side: there the
  // series arguments come to whole or half turns (or next to them), where
  // the whole turns are taken from the quotient and the half-turn fold
  // decides.
  constexpr int64_t kSixth = 3686400 / 6;
  for (int64_t i = -198; i <= 192; ++i) {
    for (int64_t j = -216; j <= 120; ++j) {
      for (int64_t d = -1; d <= 1; ++d) {
        ExpectSameShift(AtUnits(105 * 3686400 + i * kSixth + d, 35 * 3686400 + j * kSixth - d));
      }
    }
  }
}

// Invariant: FullGcjShift(p) == FullGcjShiftScalar(p) bit for bit for every
// p within the outer bounds.
TEST(FullShift, PairedSinesGiveTheScalarDoublesOnRandomPoints) {
  std::mt19937_64 rng(35);
  std::uniform_real_distribution<double> lon(72.0, 137.0), lat(-1.0, 55.0);
  for (int i = 0; i < 200000; ++i) ExpectSameShift({lon(rng), lat(rng)});
}

}  // namespace
}  // namespace cli_test
