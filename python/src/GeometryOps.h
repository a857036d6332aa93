// Simplification and clipping of geometries in integer hundredths through
// the library's smooth_dp, line_clip and point_clip, with the tool's
// semantics (tools/tessel/GeoCommand.cpp).
//
// Plain C++ over values; thread-safe (no shared state).
#ifndef TESSEL_PYTHON_GEOMETRYOPS_H
#define TESSEL_PYTHON_GEOMETRYOPS_H

#include <vector>

#include "vi/vos/VBaseType.h"

namespace tessel_python {

using Line = std::vector<_mirvo_vi::_VPoint>;

/// Douglas-Peucker of one line at zoom level 1-22 (tolerance 4 * 2^(18 - L)
/// in the coordinates' unit); lines of fewer than two points stay.
/// Throws std::invalid_argument for a level outside 1-22.
Line SimplifyLine(const Line& line, int level);

/// The pieces of `lines` inside `rect` (edges count as inside). Throws
/// std::invalid_argument for a line of fewer than two points.
std::vector<Line> ClipLines(const std::vector<Line>& lines, const _mirvo_vi::tagMBR& rect);

/// The points strictly inside `rect`, as one part per input part that keeps any.
std::vector<Line> ClipPoints(const std::vector<Line>& parts, const _mirvo_vi::tagMBR& rect);

}  // namespace tessel_python

#endif  // TESSEL_PYTHON_GEOMETRYOPS_H
