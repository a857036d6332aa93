// GeoJSON documents of the tool (nlohmann::ordered_json, so members keep
// their order): reading with one clear error, writing with shortest
// round-trip numbers, and walking every geometry of a document.
#ifndef TESSEL_TOOL_GEOJSON_H
#define TESSEL_TOOL_GEOJSON_H

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace tessel_tool {

using Json = nlohmann::ordered_json;

/// Parses a JSON text; throws ToolError (bad input) with the parser's
/// position when it is malformed, or when it nests arrays and objects more
/// than 256 levels deep.
Json ParseGeoJson(const std::string& text);

/// Compact JSON text of `doc`, numbers as shortest round-trip decimals,
/// followed by a line feed.
std::string WriteGeoJson(const Json& doc);

/// Appends the compact JSON text of `v` (numbers as in WriteGeoJson, no
/// line feed) to `out`.
void AppendJson(const Json& v, std::string& out);

/// Calls `visit(geometry, path)` for every geometry object of a GeoJSON
/// document: the document itself when it is a geometry, the geometry of a
/// Feature (null geometries are left out), every Feature of a
/// FeatureCollection and every member of a GeometryCollection (the
/// collection itself is not visited). `path` names the geometry for
/// messages, e.g. "features[2].geometry". Throws ToolError (bad input) for
/// an object that is not GeoJSON.
void ForEachGeometry(Json& doc, const std::function<void(Json&, const std::string&)>& visit);

/// The coordinates of a geometry: the member "coordinates", checked to
/// nest as deep as the type requires (Point 0 levels of arrays around a
/// position, LineString/MultiPoint 1, Polygon/MultiLineString 2,
/// MultiPolygon 3) and every position to start with two numbers. Returns the
/// nesting depth. Throws ToolError (bad input) otherwise.
int CheckCoordinates(Json& geometry, const std::string& path);

/// As ForEachGeometry for one member of a FeatureCollection's "features",
/// named `path` (e.g. "features[3]"): throws ToolError (bad input) unless it
/// is a Feature.
void ForEachFeatureGeometry(Json& feature, const std::string& path,
                            const std::function<void(Json&, const std::string&)>& visit);

/// Calls `visit(position)` for each position (an array whose first two
/// elements are numbers) of a checked geometry.
void ForEachPosition(Json& geometry, const std::function<void(Json&)>& visit);

/// Sets the "bbox" members found in the document (on collections, features
/// and geometries) to the bounds of the positions below them; members
/// without a "bbox" get none. Objects without positions keep theirs.
/// Returns false when the document holds no position; else `bounds`
/// (when not null) receives xmin, ymin, xmax, ymax of all positions.
bool UpdateBoundingBoxes(Json& doc, double* bounds = nullptr);

/// Sets the "bbox" member of `obj`, when it has one, to `bounds` (xmin,
/// ymin, xmax, ymax; a six-number box keeps its z values).
void StoreBoundingBox(Json& obj, const double* bounds);

/// Number of positions in a document (for progress reports).
size_t CountPositions(Json& doc);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_GEOJSON_H
