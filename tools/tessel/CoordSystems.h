// The four coordinate systems of the map engine and conversion between any
// two of them through the library's converters.
//
//   wgs84   WGS84 longitude/latitude (degrees), as GPS receivers report it
//   gcj02   GCJ-02 longitude/latitude (degrees), the published shifted system
//   mv09ll  MV-09 longitude/latitude (degrees), the engine's own system
//   mv09mc  MV-09 Mercator x/y (metres), the engine's planar grid
//
// The systems form a chain wgs84 - gcj02 - mv09ll - mv09mc; a conversion
// walks it one link at a time: wgsll_to_gcjll, gcjll_to_mvll and ll2mc
// forward, mc2ll, mvll_to_gcjll and GcjToWgs (below) backward.
// Points are _VDPoint records, x = longitude (or easting), y = latitude (or
// northing). Pure functions: thread-safe.
#ifndef TESSEL_TOOL_COORDSYSTEMS_H
#define TESSEL_TOOL_COORDSYSTEMS_H

#include <string>
#include <string_view>

#include "vi/vos/VBaseType.h"

namespace tessel_tool {

enum class CoordSystem { kWgs84 = 0, kGcj02 = 1, kMv09ll = 2, kMv09mc = 3 };

/// Reads a system name ("wgs84", "gcj02", "mv09ll", "mv09mc", any ASCII
/// case). False for any other text.
bool ParseCoordSystem(std::string_view name, CoordSystem* out);

/// The canonical lower-case name.
const char* CoordSystemName(CoordSystem s);

/// "wgs84, gcj02, mv09ll or mv09mc", for messages.
const char* CoordSystemList();

/// GCJ-02 to WGS84: the library converts only WGS84 to GCJ-02, so this
/// inverts wgsll_to_gcjll numerically. Fixed-point iteration from the input
/// g: w0 = g, w(k+1) = w(k) - (F(w(k)) - g), at most 30 steps, stopping as
/// soon as F(w) lies within 1e-7 degree of g; the iterate whose image came
/// closest is the result. A point that F leaves unchanged (outside the
/// territory and its fading zone) comes back unchanged. GCJ-02 results are
/// whole 1/3686400-degree units inside the territory, so the image of the
/// result is within about 2e-7 degree of g there, not exactly g:
/// approximate.
_mirvo_vi::_VDPoint GcjToWgs(const _mirvo_vi::_VDPoint& gcj);

/// A conversion from one system to another, chosen once and applied to
/// many points.
class Converter {
 public:
  Converter(CoordSystem from, CoordSystem to);
  _mirvo_vi::_VDPoint operator()(const _mirvo_vi::_VDPoint& p) const {
    _mirvo_vi::_VDPoint q = p;
    for (int i = 0; i < count_; ++i) q = steps_[i](q);
    return q;
  }
  /// True when the chain includes the GCJ-02 to WGS84 inverse.
  bool approximate() const { return approximate_; }

 private:
  using Step = _mirvo_vi::_VDPoint (*)(const _mirvo_vi::_VDPoint&);
  Step steps_[3] = {nullptr, nullptr, nullptr};
  int count_ = 0;
  bool approximate_ = false;
};

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_COORDSYSTEMS_H
