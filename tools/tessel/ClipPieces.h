// Clipping of document lines and points to a rectangle through the
// library's line_clip and point_clip, keeping the pieces apart: a line that
// leaves the rectangle and comes back gives two lines, not one line joined
// along the rectangle's edge (line_clip joins the inside runs of a part).
// Edges count as inside for lines; points must lie strictly inside.
// Coordinates are put on the grid of GeoGrid.h; a point that stays is
// returned as the very double it was given, a crossing as the grid point
// line_clip computed. Pure functions over their arguments: thread-safe.
#ifndef TESSEL_TOOL_CLIPPIECES_H
#define TESSEL_TOOL_CLIPPIECES_H

#include <vector>

#include "GeoGrid.h"

namespace tessel_tool {

struct ClipRect {
  double xmin, ymin, xmax, ymax;  // document units, xmin <= xmax, ymin <= ymax
};

enum class ClipStatus {
  kOk,
  kOutOfRange,  // a coordinate (or the rectangle) does not fit the grid
  kTooShort,    // a line of fewer than two points
  kNoMemory,
};

/// Appends the inside pieces of `line`, in order, to `pieces` (nothing when
/// the line misses the rectangle). A piece has at least two points and a
/// length; a line that only touches a corner leaves no piece.
ClipStatus ClipLine(const DLine& line, const ClipRect& rect, CoordUnits units,
                    std::vector<DLine>* pieces);

/// The points of `points` strictly inside the rectangle, in order.
ClipStatus ClipPoints(const DLine& points, const ClipRect& rect, CoordUnits units, DLine* inside);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_CLIPPIECES_H
