// tessel geo: geometry strings to GeoJSON and back, and simplification and
// clipping of GeoJSON geometries through the library's smooth_dp, line_clip
// and point_clip. Geometry strings hold hundredths of their unit (see
// GeometryJson.h); simplify and clip work on the document's own numbers
// (degrees on a 1e-7 degree grid, metres in hundredths; see GeoGrid.h), so
// points they keep come out unchanged.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "ClipPieces.h"
#include "Commands.h"
#include "CoordSystems.h"
#include "ExitCodes.h"
#include "GeoJson.h"
#include "GeoStringCheck.h"
#include "GeometryJson.h"
#include "Numbers.h"
#include "SimplifyLines.h"
#include "TextIo.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VString.h"

namespace tessel_tool {
namespace {

using _mirvo_vi::_VDPoint;
using _mirvo_vi::CComplexPt;

// Runs one of four operations on geometry data, with the parsed options gathered in one shared
// argument object. Each operation reads its whole input, works on it in memory and writes the
// result in a single last step, so an error on the way leaves no partial result. Simplify and clip
// take the same path: settle the units, check every geometry, rewrite the coordinates in place,
// then refresh the bounding boxes. Between JSON and the library's point lists, LineOf drops a
// position's further values and PositionsFor finds the original position again.
constexpr char kGeoStringShape[] =
    "expected '.<13-char point>;' or '.<min point>;|.<max point>;|<body>'";

// Option values as parsed; an empty string or a tolerance of 0 means the option was not given, and
// an input of "-" means stdin.
struct GeoArgs {
  std::string input = "-";
  std::string level;
  double tolerance = 0.0;
  std::string rect;
  std::string system;
  std::string output;
};

void Decode(const GeoArgs& a) {
  const std::string raw = a.input == "-" ? ReadAll("-") : a.input;
  const std::string_view trimmed = TrimBlanks(raw);
  // Offsets in messages count from the start of the raw text: with two leading blanks, a problem
  // at offset 5 of the trimmed text is reported at 7. An empty view need not point into raw, so
  // its lead is not computed.
  const size_t lead = trimmed.empty() ? 0 : static_cast<size_t>(trimmed.data() - raw.data());
  GeoStringProblem problem;
  if (!CheckGeometryString(trimmed, &problem)) {
    throw BadInput("malformed geometry string at offset " + std::to_string(lead + problem.offset) +
                   ": " + problem.what + " (" + kGeoStringShape + ")");
  }
  // The parser gets a bare pointer, so it needs a terminated copy: the view may still be followed
  // by the trailing blanks of raw.
  std::string text(trimmed);
  CComplexPt g;
  if (g.JsonToComplexPt(text.data()) != 1) {
    throw BadInput(std::string("malformed geometry string (") + kGeoStringShape + ")");
  }
  WriteOut(WriteGeoJson(ComplexPtToGeoJson(g)));
}

// The one geometry of a document: the document itself, a Feature's, or the
// only Feature's of a FeatureCollection.
Json& SingleGeometry(Json& doc, std::string* path) {
  // The pointers lead into doc, so the returned reference holds only while doc lives and is not
  // restructured. No geometry is refused just as several are.
  std::vector<std::pair<Json*, std::string>> found;
  ForEachGeometry(doc, [&found](Json& g, const std::string& p) { found.emplace_back(&g, p); });
  if (found.size() != 1) {
    throw BadInput("a geometry string holds one geometry; the document has " +
                   std::to_string(found.size()));
  }
  *path = found[0].second;
  return *found[0].first;
}

void Encode(const GeoArgs& a) {
  Json doc = ParseGeoJson(ReadAll(a.input));
  std::string path;
  Json& geometry = SingleGeometry(doc, &path);
  CComplexPt g;
  GeoJsonToComplexPt(geometry, path, &g);
  // Points are summed over the parts, so a geometry made of several empty parts counts as empty
  // too.
  int points = 0;
  for (int i = 0; i < g.GetPartSize(); ++i) points += g.GetPartContentSize(i);
  // An empty line would otherwise be written with an invented 0,0,0,0
  // rectangle; every empty geometry is refused alike.
  if (points == 0) throw BadInput(path + ": nothing to encode, the geometry has no points");
  _mirvo_vi::CVString out;
  const int n = g.ComplexPtToJson(&out);
  // This must come before the general test for negative results: -3 blames the input, any other
  // negative value the library, and the two exit with different statuses.
  if (n == -3) throw BadInput(path + ": nothing to encode, the geometry has no points");
  if (n < 0) throw ToolError(kExitSoftware, "the geometry string could not be written");
  WriteOut(ToUtf8(out) + "\n");
}

// The units of the document's numbers: --system, else a "crs" member the
// tool knows, else WGS84 degrees (what GeoJSON holds without one).
CoordUnits UnitsOf(const GeoArgs& a, const Json& doc) {
  // An explicit --system wins without a look at the document, so it also gets a document with an
  // unknown "crs" through.
  if (!a.system.empty()) {
    CoordSystem s;
    if (!ParseCoordSystem(a.system, &s)) {
      throw BadInput("unknown coordinate system '" + a.system + "' for --system (expected " +
                     CoordSystemList() + ")");
    }
    // Only the kind of unit matters to simplify and clip, so the degree systems are treated alike
    // here.
    return s == CoordSystem::kMv09mc ? CoordUnits::kMetres : CoordUnits::kDegrees;
  }
  if (!doc.is_object()) return CoordUnits::kDegrees;
  auto crs = doc.find("crs");
  // A "crs" that is null or otherwise not an object counts as absent.
  if (crs == doc.end() || !crs->is_object()) return CoordUnits::kDegrees;
  const Json* name = nullptr;
  auto props = crs->find("properties");
  if (props != crs->end() && props->is_object()) {
    auto n = props->find("name");
    if (n != props->end() && n->is_string()) name = &*n;
  }
  const std::string text = name != nullptr ? name->get<std::string>() : "";
  // Substring tests accept short and long spellings alike: both "EPSG:4326" and
  // "urn:ogc:def:crs:EPSG::4326" mean degrees.
  if (text.find("CRS84") != std::string::npos || text.find("4326") != std::string::npos) {
    return CoordUnits::kDegrees;
  }
  if (text.find("3857") != std::string::npos || text.find("900913") != std::string::npos) {
    return CoordUnits::kMetres;
  }
  throw UsageError("the document's \"crs\" ('" + text +
                   "') is not one the tool knows; say --system wgs84 (degrees) or --system mv09mc "
                   "(metres)");
}

// The positions of a line (or ring, or point set) of a checked geometry.
DLine LineOf(const Json& positions, CoordUnits units, const std::string& path) {
  // Needs positions that passed CheckCoordinates, since the first two values are read without a
  // test. Only x and y are taken over; PositionsFor brings back the rest.
  DLine line;
  line.reserve(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const double x = positions[i][0].get<double>(), y = positions[i][1].get<double>();
    // Written as a negated "inside" test so that a NaN, which fails every comparison, would be
    // refused too. The limits themselves are allowed. Metres have no such range, so they pass
    // unchecked here.
    if (units == CoordUnits::kDegrees && !(x >= -180.0 && x <= 180.0 && y >= -90.0 && y <= 90.0)) {
      throw BadInput(path + "[" + std::to_string(i) +
                     "]: not longitude/latitude degrees (beyond +/-180, +/-90); for mv09mc "
                     "metres say --system mv09mc");
    }
    line.push_back(_VDPoint{x, y});
  }
  return line;
}

// The original positions (with any third value) for the points of `kept`,
// a subsequence of `positions` where points were kept unchanged; other
// points (new ones, such as clip crossings) as [x, y].
Json PositionsFor(const DLine& kept, const Json& positions) {
  Json out = Json::array();
  // The search starts behind the last match, so repeated points pair up in order: for positions A,
  // B, A and kept A, A, the second A takes the third position with its own further values, not the
  // first one again.
  size_t at = 0;
  for (const _VDPoint& p : kept) {
    size_t k = at;
    // Exact comparison is right here because a kept point carries the very doubles LineOf read; a
    // point that differs in the last bit would count as new and lose its third value.
    while (k < positions.size() &&
           !(positions[k][0].get<double>() == p.x && positions[k][1].get<double>() == p.y)) {
      ++k;
    }
    if (k < positions.size()) {
      out.push_back(positions[k]);
      at = k + 1;
    } else {
      // A miss leaves `at` where it was, so a new point does not keep the original points after it
      // from being found.
      out.push_back(Json::array({p.x, p.y}));
    }
  }
  return out;
}

// Wraps a library call: a status not listed here returns normally and the caller goes on with the
// result, so a new failure status needs its own line.
void Fail(SimplifyStatus s, const std::string& path) {
  if (s == SimplifyStatus::kOutOfRange) throw BadInput(path + ": coordinates too large to simplify");
  if (s == SimplifyStatus::kNoMemory) throw ToolError(kExitSoftware, "out of memory");
}

// The clipping counterpart, chosen by the status type. A line that is too short is the input's
// fault, while lack of memory is reported as a software failure.
void Fail(ClipStatus s, const std::string& path) {
  if (s == ClipStatus::kOutOfRange) throw BadInput(path + ": coordinate out of range for clipping");
  if (s == ClipStatus::kTooShort) {
    throw BadInput(path + ": the line cannot be clipped (a line needs two points)");
  }
  if (s == ClipStatus::kNoMemory) throw ToolError(kExitSoftware, "out of memory");
}

// The level stays text until here, so that a malformed or out-of-range number ends as bad input
// like other malformed values.
int LevelArg(const std::string& text) {
  long long v = 0;
  if (!ParseInt(text, &v)) throw BadInput("malformed level '" + text + "'");
  if (v < kMinSimplifyLevel || v > kMaxSimplifyLevel) {
    throw BadInput("level " + text + " is outside 1-22");
  }
  return static_cast<int>(v);
}

// Works on the geometry in place. The depth tells how the lines are nested: 1 for a LineString, 2
// for a MultiLineString or Polygon, 3 for a MultiPolygon.
void SimplifyGeometry(Json& geometry, const std::string& path, double tolerance, CoordUnits units) {
  const int depth = CheckCoordinates(geometry, path);
  const std::string type = geometry["type"].get<std::string>();
  // A MultiPoint nests like a LineString, so the type and not the depth has to keep it out of the
  // simplification.
  if (type == "Point" || type == "MultiPoint") return;  // nothing to simplify
  auto simplify = [&](Json& positions, const std::string& at) {
    const DLine line = LineOf(positions, units, at);
    DLine kept;
    Fail(SimplifyLine(line, tolerance, units, &kept), at);
    // PositionsFor builds a complete new array before the assignment replaces the one it reads
    // from.
    positions = PositionsFor(kept, positions);
  };
  Json& c = geometry["coordinates"];
  const std::string at = path + ".coordinates";
  if (depth == 1) {
    simplify(c, at);
  } else if (depth == 2) {
    for (size_t i = 0; i < c.size(); ++i) simplify(c[i], at + "[" + std::to_string(i) + "]");
  } else {
    for (size_t i = 0; i < c.size(); ++i) {
      for (size_t j = 0; j < c[i].size(); ++j) {
        simplify(c[i][j], at + "[" + std::to_string(i) + "][" + std::to_string(j) + "]");
      }
    }
  }
}

void Simplify(const GeoArgs& a) {
  // True when both or neither are given: with --level 12 and --tolerance 25 both sides are false,
  // with neither both are true.
  if (a.level.empty() == (a.tolerance <= 0.0)) {
    throw UsageError("simplify takes --level L or --tolerance METRES (one of them)");
  }
  // Level 12, for example, stands for 4 * 2^6 = 256 metres. A bad level is refused before any
  // input is read.
  const double tolerance = a.level.empty() ? a.tolerance : LevelTolerance(LevelArg(a.level));
  Json doc = ParseGeoJson(ReadAll(a.input));
  const CoordUnits units = UnitsOf(a, doc);
  // A first pass that only checks, so a malformed geometry late in the document is reported before
  // an earlier one is worked on.
  ForEachGeometry(doc, [](Json& g, const std::string& path) { CheckCoordinates(g, path); });
  ForEachGeometry(doc, [&](Json& g, const std::string& path) {
    SimplifyGeometry(g, path, tolerance, units);
  });
  // Has to follow the last change of coordinates, since bounds depend on the points that stayed.
  UpdateBoundingBoxes(doc);
  WriteOut(WriteGeoJson(doc));
}

ClipRect RectArg(const std::string& text) {
  double v[4];
  if (!ParseNumberList(text, 4, v)) {
    throw BadInput("malformed rectangle '" + text + "' (expected XMIN,YMIN,XMAX,YMAX)");
  }
  // Equal limits pass, so a rectangle may shrink to a line or a point.
  if (v[0] > v[2] || v[1] > v[3]) {
    throw BadInput("rectangle '" + text + "' has XMIN > XMAX or YMIN > YMAX");
  }
  return ClipRect{v[0], v[1], v[2], v[3]};
}

void ClipGeometry(Json& geometry, const std::string& path, const ClipRect& rect, CoordUnits units) {
  const int depth = CheckCoordinates(geometry, path);
  const std::string type = geometry["type"].get<std::string>();
  if (type == "Polygon" || type == "MultiPolygon") {
    throw BadInput(path + ": polygons are not clipped (clip cuts lines and points)");
  }
  Json& c = geometry["coordinates"];
  const std::string at = path + ".coordinates";
  if (type == "Point" || type == "MultiPoint") {
    // A lone Point is wrapped as a list of one, so it shares the MultiPoint path; below it is
    // unwrapped again, or becomes an empty array when it was clipped away.
    const Json positions = depth == 0 ? Json::array({c}) : c;
    DLine inside;
    Fail(ClipPoints(LineOf(positions, units, at), rect, units, &inside), at);
    const Json kept = PositionsFor(inside, positions);
    if (type == "Point") {
      c = kept.empty() ? Json::array() : kept[0];
    } else {
      c = kept;
    }
    return;
  }
  // Lines: the pieces inside stay apart, as separate lines.
  std::vector<Json> pieces;
  // Pieces of all input lines gather in one list, and c is not touched until the last line is
  // clipped, because `positions` refers into it. Errors of a single line name the geometry, those
  // of several the line's index.
  auto clip = [&](const Json& positions, const std::string& where) {
    std::vector<DLine> parts;
    Fail(ClipLine(LineOf(positions, units, where), rect, units, &parts), depth == 1 ? path : where);
    for (const DLine& part : parts) pieces.push_back(PositionsFor(part, positions));
  };
  if (depth == 1) {
    clip(c, at);
  } else {
    for (size_t i = 0; i < c.size(); ++i) clip(c[i], at + "[" + std::to_string(i) + "]");
  }
  // A LineString keeps its type with one piece or none. Two pieces turn it into a MultiLineString,
  // while a MultiLineString stays one even when a single piece or nothing is left.
  if (pieces.size() == 1 && type == "LineString") {
    c = pieces[0];
  } else if (pieces.empty() && type == "LineString") {
    c = Json::array();
  } else {
    geometry["type"] = "MultiLineString";
    c = Json::array();
    for (Json& piece : pieces) c.push_back(std::move(piece));
  }
}

void Clip(const GeoArgs& a) {
  // The rectangle is parsed first, so a malformed one is reported without waiting for stdin.
  const ClipRect rect = RectArg(a.rect);
  Json doc = ParseGeoJson(ReadAll(a.input));
  const CoordUnits units = UnitsOf(a, doc);
  // Check the whole document before changing any of it.
  ForEachGeometry(doc, [](Json& g, const std::string& path) { CheckCoordinates(g, path); });
  ForEachGeometry(doc, [&](Json& g, const std::string& path) { ClipGeometry(g, path, rect, units); });
  UpdateBoundingBoxes(doc);
  WriteOut(WriteGeoJson(doc));
}

// The parser keeps a reference to the field, so `args` must outlive parsing; the callbacks' shared
// pointers see to that.
void AddOutput(CLI::App* sub, GeoArgs* args) {
  sub->add_option("-o,--output", args->output, "write to FILE instead of stdout")->type_name("FILE");
}

constexpr char kUnitsHelp[] =
    "Units: the numbers of the document are WGS84 longitude/latitude degrees, as GeoJSON\n"
    "holds them, unless its \"crs\" names EPSG:3857 (metres) or --system says otherwise\n"
    "(wgs84, gcj02, mv09ll: degrees; mv09mc: the engine's Mercator metres). Degrees are\n"
    "worked to 1e-7 degree, metres to 1 cm; points that stay come out unchanged.\n";

}  // namespace

void AddGeoCommand(CLI::App& app) {
  // One object serves the four subcommands. They do not disturb each other's values because
  // exactly one subcommand is required per run, and each callback holds a shared pointer that
  // keeps the object alive after this function returns.
  auto args = std::make_shared<GeoArgs>();
  CLI::App* geo = app.add_subcommand(
      "geo", "Geometry strings of map data: decode, encode, simplify, clip");
  geo->require_subcommand(1);
  geo->footer(
      "Geometry strings hold integer coordinates in hundredths of their unit; GeoJSON shows\n"
      "them divided by 100. simplify and clip work on GeoJSON in degrees or metres.\n\n"
      "Examples:\n"
      "  tessel geo decode '.=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;'\n"
      "  tessel geo decode - < geometry.txt | tessel geo encode");

  CLI::App* decode = geo->add_subcommand("decode", "Decode a geometry string into GeoJSON");
  // Required here although the field defaults to stdin: decode reads stdin only when "-" is
  // spelled out, whereas the other subcommands do so when no file is named.
  decode->add_option("geometry", args->input, "the geometry string, or - to read it from stdin")
      ->required();
  AddOutput(decode, args.get());
  decode->footer(
      "The result is a GeoJSON geometry: Point, LineString or Polygon (MultiPoint,\n"
      "MultiLineString or MultiPolygon when it holds several parts), with \"bbox\" from the\n"
      "string's rectangle and coordinates in their unit (stored hundredths divided by 100).\n"
      "The whole text must be one geometry string: a part without its closing ';', text\n"
      "after the geometry or a NUL byte is refused (status 2) with the byte offset.\n\n"
      "Examples:\n"
      "  tessel geo decode '.=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;'\n"
      "  tessel geo decode '.=7////DHAAAAA;'   # {\"type\":\"Point\",\"coordinates\":[-0.05,0.07]}");
  decode->callback([args] {
    // The argument is the geometry text, not a path, so no input file is passed along; the other
    // callbacks name theirs.
    RedirectOutput(args->output, {});
    Decode(*args);
  });

  CLI::App* encode = geo->add_subcommand("encode", "Encode a GeoJSON geometry as a geometry string");
  encode->add_option("file", args->input, "GeoJSON file, or - for stdin (the default)");
  AddOutput(encode, args.get());
  encode->footer(
      "The input holds one geometry (a geometry, a Feature or a FeatureCollection of one\n"
      "Feature): Point, LineString, MultiLineString, Polygon or MultiPolygon without holes,\n"
      "with at least one point. Units: whatever the coordinates are in; they are multiplied\n"
      "by 100 and rounded; the rectangle is the geometry's \"bbox\" when it has one, else the\n"
      "bounds of its points.\n\n"
      "Example:\n"
      "  echo '{\"type\":\"LineString\",\"coordinates\":[[10,20],[10.1,19.9]]}' | tessel geo encode");
  encode->callback([args] {
    RedirectOutput(args->output, {args->input});
    Encode(*args);
  });

  CLI::App* simplify =
      geo->add_subcommand("simplify", "Simplify the lines of GeoJSON for a zoom level");
  simplify->add_option("--level", args->level, "zoom level 1-22: tolerance 4 * 2^(18 - L) metres");
  // The check refuses 0 and negative values on the command line, which leaves 0 free to mean "not
  // given" in Simplify.
  simplify->add_option("--tolerance", args->tolerance,
                       "tolerance in metres on the Mercator grid, whatever the input's units "
                       "(ogr2ogr -simplify takes the layer's units)")
      ->type_name("METRES")
      ->check(CLI::PositiveNumber);
  simplify->add_option("--system", args->system,
                       "system of the coordinates: wgs84, gcj02, mv09ll (degrees) or mv09mc (metres)");
  simplify->add_option("file", args->input, "GeoJSON file, or - for stdin (the default)");
  AddOutput(simplify, args.get());
  simplify->footer(
      std::string(kUnitsHelp) +
      "Every line and ring goes through the library's Douglas-Peucker smooth_dp. The\n"
      "tolerance is a distance on the engine's Mercator grid: --level L stands for\n"
      "4 * 2^(18 - L) metres (4 m at level 18, 1024 m at level 10), --tolerance METRES for\n"
      "itself; degree lines are projected to the grid for the test, so a level means the\n"
      "same on lon/lat data as on mv09mc data. A point at least the tolerance away from\n"
      "its chord stays; first and last points always stay. Points, properties and\n"
      "everything else are kept.\n\n"
      "Examples:\n"
      "  tessel geo simplify --level 12 roads.geojson\n"
      "  tessel geo simplify --tolerance 25 roads.geojson -o roads-25m.geojson\n"
      "  tessel geo simplify --level 12 --system mv09mc roads-mc.geojson");
  simplify->callback([args] {
    RedirectOutput(args->output, {args->input});
    Simplify(*args);
  });

  CLI::App* clip = geo->add_subcommand("clip", "Clip the lines and points of GeoJSON to a rectangle");
  // Taken as text and split by RectArg, so the four numbers form one argument and errors can quote
  // it whole.
  clip->add_option("--rect", args->rect, "XMIN,YMIN,XMAX,YMAX in the units of the coordinates")
      ->required();
  clip->add_option("--system", args->system,
                   "system of the coordinates: wgs84, gcj02, mv09ll (degrees) or mv09mc (metres)");
  clip->add_option("file", args->input, "GeoJSON file, or - for stdin (the default)");
  AddOutput(clip, args.get());
  clip->footer(
      std::string(kUnitsHelp) +
      "Lines go through the library's line_clip and come back as the pieces inside the\n"
      "rectangle (its edges count as inside), each piece its own line: a LineString that\n"
      "leaves and comes back becomes a MultiLineString, as with ogr2ogr -clipsrc. Points go\n"
      "through point_clip: those strictly inside stay. A geometry left empty keeps its type\n"
      "with empty coordinates. Polygons are not clipped (status 2).\n\n"
      "Example:\n"
      "  tessel geo clip --rect 116.3,39.8,116.5,40.0 roads.geojson\n"
      "  tessel geo clip --system mv09mc --rect 12950000,4820000,12970000,4840000 roads-mc.geojson");
  clip->callback([args] {
    // Redirection comes before the command runs, because Clip ends by writing its result.
    RedirectOutput(args->output, {args->input});
    Clip(*args);
  });
}

}  // namespace tessel_tool
