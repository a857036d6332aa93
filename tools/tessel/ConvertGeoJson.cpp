/*
 * Converts GeoJSON by handing StreamGeoJson two callbacks, one that rewrites the positions of a
 * geometry in place and one that drops "crs" from an object. The callbacks refer to this call's
 * arguments, which stay valid because the streaming finishes before the function returns.
 */
#include "ConvertGeoJson.h"

#include "ExitCodes.h"
#include "GeoJsonStream.h"
#include "Numbers.h"

namespace tessel_tool {

std::string DegreeRangeProblem(double lon, double lat) {
  std::string why;
  // Written as a negated range test so that NaN, which fails every comparison, is reported too.
  // Latitude goes first: for (200, 95) only the latitude is named.
  if (!(lat >= -90.0 && lat <= 90.0)) {
    why = "latitude ";
    AppendDouble(why, lat);
    why += " is outside -90..90";
  } else if (!(lon >= -180.0 && lon <= 180.0)) {
    why = "longitude ";
    AppendDouble(why, lon);
    why += " is outside -180..180";
  }
  return why;
}

void ConvertGeoJsonStream(std::FILE* in, const std::string& name, std::string prefix,
                          const Converter& convert, CoordSystem from, CoordSystem to,
                          int precision, std::FILE* out) {
  GeoJsonStreamHandlers h;
  const bool degrees = from != CoordSystem::kMv09mc;
  h.geometry = [&](Json& geometry, const std::string& path) {
    size_t i = 0;
    ForEachPosition(geometry, [&](Json& position) {
      const double lon = position[0].get<double>(), lat = position[1].get<double>();
      if (degrees) {
        const std::string why = DegreeRangeProblem(lon, lat);
        if (!why.empty()) {
          throw BadInput(path + ".coordinates (position " + std::to_string(i) + "): " + why);
        }
      }
      // Counted after the check, so an error gives the index from 0 within this geometry.
      ++i;
      const _mirvo_vi::_VDPoint q = convert(_mirvo_vi::_VDPoint{lon, lat});
      // Only the first two elements are replaced; an altitude keeps its value.
      position[0] = RoundToDecimals(q.x, precision);
      position[1] = RoundToDecimals(q.y, precision);
    });
  };
  // A "crs" names the system of the input; after a conversion it would
  // describe the output wrongly (CRS84 on GCJ-02 degrees or on Mercator
  // metres), so it goes.
  if (from != to) {
    h.members = [](Json& object) {
      if (object.is_object()) object.erase("crs");
    };
  }
  StreamGeoJson(in, name, std::move(prefix), h, out);
}

}  // namespace tessel_tool
