// tessel geo: geometry strings to GeoJSON and back, and simplification and
// clipping of GeoJSON geometries through the library's smooth_dp, line_clip
// and point_clip. Coordinates pass through the library in hundredths (see
// GeometryJson.h), so results carry two decimals.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "ExitCodes.h"
#include "GeoJson.h"
#include "GeometryJson.h"
#include "Numbers.h"
#include "TextIo.h"
#include "vi/com/util/spatial/Clip.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/com/util/spatial/Simplify.h"
#include "vi/vos/VString.h"

namespace tessel_tool {
namespace {

using _mirvo_vi::CComplexPt;
using _mirvo_vi::tagMBR;
using Array = _mirvo_vi::CVArray<_mirvo_vi::_VPoint, _mirvo_vi::_VPoint>;

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 22;

struct GeoArgs {
  std::string input = "-";
  std::string level;
  std::string rect;
};

void Decode(const std::string& arg) {
  std::string text(TrimBlanks(arg == "-" ? ReadAll("-") : arg));
  CComplexPt g;
  if (text.empty() || g.JsonToComplexPt(text.data()) != 1) {
    throw BadInput("malformed geometry string (expected '.<13-char point>;' or "
                   "'.<min point>;|.<max point>;|<body>')");
  }
  WriteOut(WriteGeoJson(ComplexPtToGeoJson(g)));
}

// The one geometry of a document: the document itself, a Feature's, or the
// only Feature's of a FeatureCollection.
Json& SingleGeometry(Json& doc, std::string* path) {
  std::vector<std::pair<Json*, std::string>> found;
  ForEachGeometry(doc, [&found](Json& g, const std::string& p) { found.emplace_back(&g, p); });
  if (found.size() != 1) {
    throw BadInput("a geometry string holds one geometry; the document has " +
                   std::to_string(found.size()));
  }
  *path = found[0].second;
  return *found[0].first;
}

void Encode(const std::string& input) {
  Json doc = ParseGeoJson(ReadAll(input));
  std::string path;
  Json& geometry = SingleGeometry(doc, &path);
  CComplexPt g;
  GeoJsonToComplexPt(geometry, path, &g);
  _mirvo_vi::CVString out;
  const int n = g.ComplexPtToJson(&out);
  if (n == -3) throw BadInput(path + ": nothing to encode, the geometry has no points");
  if (n < 0) throw ToolError(kExitSoftware, "the geometry string could not be written");
  WriteOut(ToUtf8(out) + "\n");
}

int LevelArg(const std::string& text) {
  long long v = 0;
  if (!ParseInt(text, &v)) throw BadInput("malformed level '" + text + "'");
  if (v < kMinLevel || v > kMaxLevel) {
    throw BadInput("level " + text + " is outside 1-22");
  }
  return static_cast<int>(v);
}

void Simplify(const GeoArgs& a) {
  const int level = LevelArg(a.level);
  Json doc = ParseGeoJson(ReadAll(a.input));
  ForEachGeometry(doc, [level](Json& geometry, const std::string& path) {
    std::vector<Line> lines = LinesOf(geometry, path);
    const std::string type = geometry["type"].get<std::string>();
    if (type == "Point" || type == "MultiPoint") return;  // nothing to simplify
    for (Line& line : lines) {
      if (line.size() < 2) continue;
      Array src, dst;
      ToArray(line, &src);
      if (_mirvo_vi::smooth_dp(src, dst, level) < 0) throw ToolError(kExitSoftware, "out of memory");
      line = FromArray(dst);
    }
    SetLines(geometry, lines);
  });
  UpdateBoundingBoxes(doc);
  WriteOut(WriteGeoJson(doc));
}

tagMBR RectArg(const std::string& text) {
  double v[4];
  if (!ParseNumberList(text, 4, v)) {
    throw BadInput("malformed rectangle '" + text + "' (expected XMIN,YMIN,XMAX,YMAX)");
  }
  if (v[0] > v[2] || v[1] > v[3]) {
    throw BadInput("rectangle '" + text + "' has XMIN > XMAX or YMIN > YMAX");
  }
  return tagMBR{ToHundredths(v[0], "--rect"), ToHundredths(v[1], "--rect"),
                ToHundredths(v[2], "--rect"), ToHundredths(v[3], "--rect")};
}

void ClipGeometry(Json& geometry, const std::string& path, const tagMBR& rect) {
  const std::string type = geometry["type"].get<std::string>();
  if (type == "Polygon" || type == "MultiPolygon") {
    throw BadInput(path + ": polygons are not clipped (clip cuts lines and points)");
  }
  const std::vector<Line> lines = LinesOf(geometry, path);
  CComplexPt src, dst;
  for (const Line& line : lines) {
    Array arr;
    ToArray(line, &arr);
    if (src.AddPart(&arr) == 0) throw ToolError(kExitSoftware, "out of memory");
  }
  const bool points = type == "Point" || type == "MultiPoint";
  src.SetType(points ? 1 : 2);
  const int n = points ? _mirvo_vi::point_clip(&src, rect, &dst)
                       : _mirvo_vi::line_clip(&src, rect, &dst);
  if (n < 0) throw BadInput(path + ": the line cannot be clipped (a line needs two points)");
  std::vector<Line> parts;
  for (int i = 0; i < dst.GetPartSize(); ++i) parts.push_back(FromArray(*dst.GetPart(i)));
  Json& c = geometry["coordinates"];
  if (type == "Point") {
    c = parts.empty() ? Json::array() : Json::array({parts[0][0].x / 100.0, parts[0][0].y / 100.0});
  } else if (type == "MultiPoint" || type == "LineString") {
    c = parts.empty() ? Json::array() : PositionsOf(parts[0]);
  } else {
    c = Json::array();
    for (const Line& part : parts) c.push_back(PositionsOf(part));
  }
}

void Clip(const GeoArgs& a) {
  const tagMBR rect = RectArg(a.rect);
  Json doc = ParseGeoJson(ReadAll(a.input));
  // Check the whole document before changing any of it.
  ForEachGeometry(doc, [](Json& g, const std::string& path) { CheckCoordinates(g, path); });
  ForEachGeometry(doc, [&rect](Json& g, const std::string& path) { ClipGeometry(g, path, rect); });
  UpdateBoundingBoxes(doc);
  WriteOut(WriteGeoJson(doc));
}

}  // namespace

void AddGeoCommand(CLI::App& app) {
  auto args = std::make_shared<GeoArgs>();
  CLI::App* geo = app.add_subcommand(
      "geo", "Geometry strings of map data: decode, encode, simplify, clip");
  geo->require_subcommand(1);
  geo->footer(
      "Geometry strings hold integer coordinates in hundredths of their unit; GeoJSON shows\n"
      "them divided by 100.\n\n"
      "Examples:\n"
      "  tessel geo decode '.=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;'\n"
      "  tessel geo decode - < geometry.txt | tessel geo encode");

  CLI::App* decode = geo->add_subcommand("decode", "Decode a geometry string into GeoJSON");
  decode->add_option("geometry", args->input, "the geometry string, or - to read it from stdin")
      ->required();
  decode->footer(
      "The result is a GeoJSON geometry: Point, LineString or Polygon (MultiPoint,\n"
      "MultiLineString or MultiPolygon when it holds several parts), with \"bbox\" from the\n"
      "string's rectangle and coordinates in their unit (stored hundredths divided by 100).\n\n"
      "Examples:\n"
      "  tessel geo decode '.=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;'\n"
      "  tessel geo decode '.=7////DHAAAAA;'   # {\"type\":\"Point\",\"coordinates\":[-0.05,0.07]}");
  decode->callback([args] { Decode(args->input); });

  CLI::App* encode = geo->add_subcommand("encode", "Encode a GeoJSON geometry as a geometry string");
  encode->add_option("file", args->input, "GeoJSON file, or - for stdin (the default)");
  encode->footer(
      "The input holds one geometry (a geometry, a Feature or a FeatureCollection of one\n"
      "Feature): Point, LineString, MultiLineString, Polygon or MultiPolygon without holes.\n"
      "Coordinates are multiplied by 100 and rounded; the rectangle is the geometry's \"bbox\"\n"
      "when it has one, else the bounds of its points.\n\n"
      "Example:\n"
      "  echo '{\"type\":\"LineString\",\"coordinates\":[[10,20],[10.1,19.9]]}' | tessel geo encode");
  encode->callback([args] { Encode(args->input); });

  CLI::App* simplify =
      geo->add_subcommand("simplify", "Simplify the lines of GeoJSON for a zoom level");
  simplify->add_option("--level", args->level, "zoom level 1-22")->required();
  simplify->add_option("file", args->input, "GeoJSON file, or - for stdin (the default)");
  simplify->footer(
      "Every line and ring of the document goes through the library's Douglas-Peucker\n"
      "smooth_dp: the tolerance is 4 * 2^(18 - L) in the units of the coordinates (meant for\n"
      "mv09mc metres: 4 m at level 18, 1024 m at level 10). First and last points are kept.\n"
      "Points, properties and everything else stay; lines come back in hundredths.\n\n"
      "Example:\n"
      "  tessel geo simplify --level 12 roads.geojson");
  simplify->callback([args] { Simplify(*args); });

  CLI::App* clip = geo->add_subcommand("clip", "Clip the lines and points of GeoJSON to a rectangle");
  clip->add_option("--rect", args->rect, "XMIN,YMIN,XMAX,YMAX in the units of the coordinates")
      ->required();
  clip->add_option("file", args->input, "GeoJSON file, or - for stdin (the default)");
  clip->footer(
      "Lines go through the library's line_clip: they keep the pieces inside the rectangle\n"
      "(its edges count as inside; the pieces of one line are joined into one line). Points\n"
      "go through point_clip: those strictly inside stay. A geometry left empty keeps its type\n"
      "with empty coordinates. Polygons are not clipped (status 2). Results are in hundredths.\n\n"
      "Example:\n"
      "  tessel geo clip --rect 12950000,4820000,12970000,4840000 roads-mc.geojson");
  clip->callback([args] { Clip(*args); });
}

}  // namespace tessel_tool
