// Douglas-Peucker simplification of document lines through the library's
// smooth_dp, with the tolerance as a distance on the Mercator grid
// (mv09mc metres) whatever the document's units: degree lines are projected
// with ll2mc first, so a level means the same distance on lon/lat data as on
// mv09mc data. The points kept are returned as the very doubles given.
// Pure functions over their arguments: thread-safe.
#ifndef TESSEL_TOOL_SIMPLIFYLINES_H
#define TESSEL_TOOL_SIMPLIFYLINES_H

#include "GeoGrid.h"

namespace tessel_tool {

constexpr int kMinSimplifyLevel = 1;
constexpr int kMaxSimplifyLevel = 22;

/// The tolerance of zoom level `level` in Mercator metres: 4 * 2^(18 - level)
/// (4 m at level 18, 1024 m at level 10).
/// REQUIRES: kMinSimplifyLevel <= level <= kMaxSimplifyLevel.
double LevelTolerance(int level);

enum class SimplifyStatus {
  kOk,
  kOutOfRange,  // a coordinate does not fit the grid
  kNoMemory,
};

/// `kept` receives the points of `line` that simplification with
/// `toleranceMetres` (> 0) keeps, first and last always among them; a
/// point at least the tolerance away from its chord stays. Lines of fewer
/// than three points come back whole. Degree lines are projected with the
/// engine's Mercator (latitudes beyond +/-74 degrees are held at 74).
SimplifyStatus SimplifyLine(const DLine& line, double toleranceMetres, CoordUnits units,
                            DLine* kept);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_SIMPLIFYLINES_H
