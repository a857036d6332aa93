// tessel convert: one point given on the command line, or a CSV / GeoJSON
// stream on stdin, from one coordinate system to another.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "CoordSystems.h"
#include "CsvStream.h"
#include "ExitCodes.h"
#include "GeoJson.h"
#include "Numbers.h"
#include "Progress.h"
#include "TextIo.h"

namespace tessel_tool {
namespace {

struct ConvertArgs {
  std::string from;
  std::string to;
  std::vector<std::string> coordinates;
  bool geojson = false;
  bool skipBad = false;
};

CoordSystem SystemArg(const std::string& name, const char* option) {
  CoordSystem s;
  if (!ParseCoordSystem(name, &s)) {
    throw BadInput(std::string("unknown coordinate system '") + name + "' for " + option +
                   " (expected " + CoordSystemList() + ")");
  }
  return s;
}

double NumberArg(const std::string& text, const char* what) {
  double v = 0.0;
  if (!ParseDouble(text, &v)) throw BadInput(std::string("malformed ") + what + " '" + text + "'");
  return v;
}

void ConvertDocument(const Converter& convert) {
  Json doc = ParseGeoJson(ReadAll("-"));
  const size_t total = CountPositions(doc);  // also checks every geometry first
  Progress progress(total);
  size_t done = 0;
  ForEachGeometry(doc, [&](Json& geometry, const std::string&) {
    ForEachPosition(geometry, [&](Json& position) {
      const _mirvo_vi::_VDPoint q =
          convert(_mirvo_vi::_VDPoint{position[0].get<double>(), position[1].get<double>()});
      position[0] = q.x;
      position[1] = q.y;
      progress.Update(total, ++done);
    });
  });
  progress.Finish();
  UpdateBoundingBoxes(doc);
  WriteOut(WriteGeoJson(doc));
}

void Run(const ConvertArgs& a) {
  const Converter convert(SystemArg(a.from, "--from"), SystemArg(a.to, "--to"));
  if (a.coordinates.size() == 1 || a.coordinates.size() > 2) {
    throw UsageError("convert takes LON LAT, or no coordinates to read stdin");
  }
  if (a.coordinates.size() == 2) {
    if (a.geojson || a.skipBad) {
      throw UsageError("--geojson and --skip-bad apply to a stream on stdin, not to LON LAT");
    }
    const double lon = NumberArg(a.coordinates[0], "longitude (or x)");
    const double lat = NumberArg(a.coordinates[1], "latitude (or y)");
    const _mirvo_vi::_VDPoint q = convert(_mirvo_vi::_VDPoint{lon, lat});
    std::string out;
    AppendDouble(out, q.x);
    out += ' ';
    AppendDouble(out, q.y);
    out += '\n';
    WriteOut(out);
    return;
  }
  if (a.geojson) {
    if (a.skipBad) throw UsageError("--skip-bad applies to CSV streams, not to --geojson");
    ConvertDocument(convert);
    return;
  }
  ConvertCsvStream(stdin, convert, a.skipBad);
}

}  // namespace

void AddConvertCommand(CLI::App& app) {
  auto args = std::make_shared<ConvertArgs>();
  CLI::App* sub = app.add_subcommand(
      "convert", "Convert coordinates between wgs84, gcj02, mv09ll and mv09mc");
  sub->footer(
      "Systems: wgs84 (GPS longitude/latitude), gcj02 (the published shifted system), mv09ll\n"
      "(the engine's longitude/latitude), mv09mc (the engine's Mercator grid, metres).\n"
      "Any pair converts; conversions into wgs84 from gcj02 (and so from mv09ll and mv09mc) are\n"
      "APPROXIMATE: the library only converts wgs84 to gcj02, so the tool inverts that\n"
      "numerically (the result maps back to within about 2e-7 degree).\n"
      "With LON LAT the converted point is printed as 'x y'. Without them stdin is converted:\n"
      "CSV lines 'lon,lat[,anything]' (further columns kept, a header line kept), or with\n"
      "--geojson a GeoJSON document (every coordinate converted, properties kept). Numbers are\n"
      "printed in full (shortest decimal that reads back to the same double). A bad CSV line\n"
      "stops the output there with status 2, unless --skip-bad.\n\n"
      "Examples:\n"
      "  tessel convert --from wgs84 --to mv09mc 116.404 39.915\n"
      "  tessel convert --from gcj02 --to wgs84 < picked.csv > gps.csv\n"
      "  tessel convert --from wgs84 --to gcj02 --geojson < track.geojson");
  sub->add_option("--from", args->from, "system of the input: wgs84, gcj02, mv09ll or mv09mc")
      ->required();
  sub->add_option("--to", args->to, "system of the output: wgs84, gcj02, mv09ll or mv09mc")
      ->required();
  sub->add_option("coordinates", args->coordinates, "LON LAT (x y for mv09mc) of one point")
      ->type_name("LON LAT");
  sub->add_flag("--geojson", args->geojson, "stdin is a GeoJSON document, not CSV");
  sub->add_flag("--skip-bad", args->skipBad,
                "report CSV lines without two numbers (with their line number) and go on");
  sub->callback([args] { Run(*args); });
}

}  // namespace tessel_tool
