// Geometry strings (the map servers' compact text form of a point, polyline
// or polygon) read and written through the library's CComplexPt codec, with
// the checks the library leaves to its callers: the whole text must be one
// complete geometry string (nothing cut off, nothing after it: the tool's
// GeoStringCheck), and coordinates must fit its integer hundredths.
//
// Plain C++ over values; thread-safe (no shared state).
#ifndef TESSEL_PYTHON_GEOMETRYSTRING_H
#define TESSEL_PYTHON_GEOMETRYSTRING_H

#include <string>
#include <string_view>
#include <vector>

#include "vi/vos/VBaseType.h"

namespace tessel_python {

/// One geometry in the codec's integer hundredths (value x 100).
struct Geometry {
  int type = 0;  // 1 point, 2 polyline, 3 polygon
  _mirvo_vi::tagMBR rect = {0, 0, 0, 0};
  std::vector<std::vector<_mirvo_vi::_VPoint>> parts;
};

/// Reads a complete geometry string, blanks (space, tab, CR, LF) around it
/// allowed, into `out`. Throws std::invalid_argument naming the byte offset
/// in `raw` of the first fault, as the tool's geo decode does.
Geometry ReadGeometryString(std::string_view raw);

/// The geometry string of `g`: type 1 needs exactly one point; types 2 and
/// 3 at least one point. Throws std::invalid_argument otherwise.
std::string WriteGeometryString(const Geometry& g);

/// A coordinate in hundredths, rounded to the nearest (half away from
/// zero); throws std::invalid_argument beyond the 32-bit range or for a
/// coordinate that is not finite. `what` names it in the message.
int ToHundredths(double v, const std::string& what);

}  // namespace tessel_python

#endif  // TESSEL_PYTHON_GEOMETRYSTRING_H
