// GeoJSON geometries <-> the library's complex points.
//
// Complex points hold integer coordinates in hundredths of the unit (value
// x 100), with a bounding rectangle in the same units. Written as GeoJSON,
// every coordinate is divided by 100.0; read from GeoJSON, every coordinate
// is multiplied by 100 and rounded to the nearest integer (a decimal such as
// 19.9 stands for 1990 hundredths even though 19.9 * 100 is 1989.99... in
// binary).
//
// Types: 1 point (Point; MultiPoint when it holds several points), 2
// polyline (LineString; MultiLineString for several parts), 3 polygon
// (Polygon of one ring; MultiPolygon of one-ring polygons for several
// parts). Holes have no form in a complex point.
#ifndef TESSEL_TOOL_GEOMETRYJSON_H
#define TESSEL_TOOL_GEOMETRYJSON_H

#include <string>
#include <vector>

#include "GeoJson.h"
#include "vi/com/util/spatial/ComplexPt.h"

namespace tessel_tool {

/// One line or ring in hundredths.
using Line = std::vector<_mirvo_vi::_VPoint>;

/// The GeoJSON geometry of `g`. Types 2 and 3 carry "bbox" from the
/// rectangle; a polygon ring that does not end on its first point is closed
/// (GeoJSON rings are closed). Throws ToolError (bad input) for type 0.
Json ComplexPtToGeoJson(_mirvo_vi::CComplexPt& g);

/// Builds `g` (cleaned first) from a GeoJSON geometry: Point, LineString,
/// MultiLineString, Polygon without holes or MultiPolygon of such polygons.
/// The rectangle is the geometry's "bbox" when it has one, else the bounds
/// of its points. Throws ToolError (bad input) for other geometries or
/// coordinates beyond the 32-bit range.
void GeoJsonToComplexPt(Json& geometry, const std::string& path, _mirvo_vi::CComplexPt* g);

/// A GeoJSON coordinate in hundredths, rounded; throws ToolError (bad
/// input) beyond the 32-bit range. `path` names it in the message.
int ToHundredths(double v, const std::string& path);

/// The lines (LineString: one; MultiLineString and Polygon: each line or
/// ring; MultiPolygon: every ring of every polygon; Point and MultiPoint:
/// one line of their points) of a checked geometry, in hundredths.
std::vector<Line> LinesOf(Json& geometry, const std::string& path);

/// Replaces the coordinates of a geometry by `lines` laid out in the same
/// shape as LinesOf read them (every ring count unchanged), dividing by 100.
void SetLines(Json& geometry, const std::vector<Line>& lines);

/// GeoJSON positions [x / 100, y / 100] of a line.
Json PositionsOf(const Line& line);

/// A line as a library array (for the spatial functions) and back.
void ToArray(const Line& line, _mirvo_vi::CVArray<_mirvo_vi::_VPoint, _mirvo_vi::_VPoint>* arr);
Line FromArray(const _mirvo_vi::CVArray<_mirvo_vi::_VPoint, _mirvo_vi::_VPoint>& arr);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_GEOMETRYJSON_H
