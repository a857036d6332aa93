// The integer grid the library's spatial functions work on, and the scale
// between it and the coordinates of a document. Complex points hold 32-bit
// integers; the library reads them as hundredths of a metre (mv09mc, or any
// plain planar unit). Degree coordinates are put on a grid of 1e-7 degree
// instead (180 degrees is 1.8e9 steps, inside 32 bits), so that a point an
// operation keeps is the input point and a new point (a clip crossing) is
// within 1e-7 degree of exact. Pure functions: thread-safe.
#ifndef TESSEL_TOOL_GEOGRID_H
#define TESSEL_TOOL_GEOGRID_H

#include <cmath>
#include <vector>

#include "vi/vos/VBaseType.h"

namespace tessel_tool {

/// What the numbers of a document mean.
enum class CoordUnits {
  kDegrees,  // longitude/latitude of wgs84, gcj02 or mv09ll
  kMetres,   // mv09mc metres, or plain numbers without a unit
};

/// A line (or ring, or set of points) of document coordinates.
using DLine = std::vector<_mirvo_vi::_VDPoint>;

/// Grid steps per unit of the document: 1e7 for degrees, 100 for metres.
inline double GridScale(CoordUnits units) { return units == CoordUnits::kDegrees ? 1e7 : 100.0; }

/// `v` * `scale`, rounded to the nearest step. False (nothing written) when
/// that lies beyond the 32-bit range or `v` is not finite.
inline bool ToGrid(double v, double scale, int* out) {
  const double s = std::round(v * scale);
  if (!(s >= -2147483648.0 && s <= 2147483647.0)) return false;
  *out = static_cast<int>(s);
  return true;
}

inline double FromGrid(int v, double scale) { return static_cast<double>(v) / scale; }

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_GEOGRID_H
