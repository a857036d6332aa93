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
// forward, mc2ll, mvll_to_gcjll and GcjToWgs (Inverse.h) backward.
// Points are _VDPoint records, x = longitude (or easting), y = latitude (or
// northing). Pure functions: thread-safe.
#ifndef TESSEL_TOOL_COORDSYSTEMS_H
#define TESSEL_TOOL_COORDSYSTEMS_H

#include <string>
#include <string_view>

#include "Inverse.h"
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
