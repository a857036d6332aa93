// Streaming of a GeoJSON document from a FILE to stdout: a FeatureCollection
// is read, changed and written feature by feature, so memory stays within a
// few times the largest feature however long the collection; any other
// document is read whole. Members of the collection other than "features"
// keep their order, except a "bbox" before "features", which is written
// after them, once the bounds of everything are known. One call per
// document, from one thread.
#ifndef TESSEL_TOOL_GEOJSONSTREAM_H
#define TESSEL_TOOL_GEOJSONSTREAM_H

#include <cstdio>
#include <functional>
#include <string>

#include "GeoJson.h"

namespace tessel_tool {

struct GeoJsonStreamHandlers {
  /// Changes every geometry of the document in place; `path` names it for
  /// messages ("features[3].geometry", "the geometry").
  std::function<void(Json& geometry, const std::string& path)> geometry;
  /// Changes the members of an object that holds geometries (the document,
  /// each feature), e.g. to drop a "crs" that no longer applies. May be empty.
  std::function<void(Json& object)> members;
};

/// Reads one GeoJSON document from `in` (named `name` in messages; `prefix`
/// holds bytes already read from it, which come first), applies
/// the handlers, brings every "bbox" up to date and writes the document
/// (compact, with a final line feed) to `out`. Throws ToolError: bad input
/// for malformed GeoJSON (before any output, unless a FeatureCollection has
/// already written a megabyte, in which case its output stops at the bad feature),
/// kExitNoInput when `in` cannot be read.
void StreamGeoJson(std::FILE* in, const std::string& name, std::string prefix,
                   const GeoJsonStreamHandlers& handlers, std::FILE* out = stdout);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_GEOJSONSTREAM_H
