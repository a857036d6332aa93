// Conversion of a GeoJSON document from one coordinate system to another,
// streamed (GeoJsonStream.h): every position converted, degree positions
// checked to lie within +/-180 and +/-90, coordinates rounded to
// `precision` decimals when that is >= 0, and a "crs" member dropped when
// the systems differ (it names the input's system). One call per document,
// from one thread.
#ifndef TESSEL_TOOL_CONVERTGEOJSON_H
#define TESSEL_TOOL_CONVERTGEOJSON_H

#include <cstdio>
#include <string>

#include "CoordSystems.h"

namespace tessel_tool {

/// "latitude 95 is outside -90..90" (or the longitude's) for a degree
/// position out of range, else "".
std::string DegreeRangeProblem(double lon, double lat);

/// Converts the document on `in` (named `name`; `prefix` already read from
/// it) and writes it to `out`. Throws ToolError as StreamGeoJson does, and
/// (bad input) for a degree position out of range.
void ConvertGeoJsonStream(std::FILE* in, const std::string& name, std::string prefix,
                          const Converter& convert, CoordSystem from, CoordSystem to,
                          int precision, std::FILE* out = stdout);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_CONVERTGEOJSON_H
