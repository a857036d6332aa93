// tessel where: which region rule of the shifts applies to a point, and how
// much of the shift it gets (see Region.h).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "CoordSystems.h"
#include "ExitCodes.h"
#include "Numbers.h"
#include "Region.h"
#include "TextIo.h"
#include "vi/com/util/spatial/CoordSys.h"

namespace tessel_tool {
namespace {

// The coordinates stay text until Run parses them, so that its error messages can quote exactly
// what was typed.
struct WhereArgs {
  std::string from = "wgs84";
  std::vector<std::string> point;
  std::string output;
};

// Rounds to the given number of decimals: 12.345 with 1 gives "12.3". Text beyond 63 characters
// would be cut off by the buffer size.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string Describe(const char* shift, const RegionReport& r) {
  std::string s = std::string(shift) + ": ";
  switch (r.rule) {
    case ShiftRule::kInside:
      return s + "inside the territory, the full shift (" + Fixed(r.appliedMetres, 1) + " m)";
    case ShiftRule::kFading:
      // Distances to the outline are shown in kilometres and the shift itself in metres. A
      // borderMetres of 12300 reads "12.3 km", and a fraction of 0.25 reads "25.0 %".
      return s + "fading zone, " + Fixed(r.borderMetres / 1000.0, 1) +
             " km outside the territory's outline (the shift fades out over " +
             Fixed(r.zoneMetres / 1000.0, 0) + " km): " + Fixed(100.0 * r.fraction, 1) +
             " % of the shift (" + Fixed(r.appliedMetres, 1) + " m of " + Fixed(r.fullMetres, 1) +
             " m)";
    case ShiftRule::kOutside:
      break;
  }
  return s + "outside, no shift";
}

// Checks every argument before touching the output, so a rejected point leaves an existing output
// file as it was.
void Run(const WhereArgs& a) {
  CoordSystem from;
  // The parse has to come first: `from` has no initial value and is compared only once parsing has
  // succeeded.
  if (!ParseCoordSystem(a.from, &from) ||
      (from != CoordSystem::kWgs84 && from != CoordSystem::kGcj02)) {
    throw BadInput("where takes --from wgs84 or gcj02, not '" + a.from + "'");
  }
  if (a.point.size() != 2) throw UsageError("where takes LON LAT");
  double lon = 0.0, lat = 0.0;
  if (!ParseDouble(a.point[0], &lon)) throw BadInput("malformed longitude '" + a.point[0] + "'");
  if (!ParseDouble(a.point[1], &lat)) throw BadInput("malformed latitude '" + a.point[1] + "'");
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too; the
  // longitude test does the same.
  if (!(lat >= -90.0 && lat <= 90.0)) throw BadInput("latitude " + a.point[1] + " is outside -90..90");
  if (!(lon >= -180.0 && lon <= 180.0)) {
    throw BadInput("longitude " + a.point[0] + " is outside -180..180");
  }
  RedirectOutput(a.output, {});
  // Holds the point as typed at first. For gcj02 input that is already the right system; for wgs84
  // input it is replaced by the converted point below.
  _mirvo_vi::_VDPoint gcj = {lon, lat};
  std::string out;
  if (from == CoordSystem::kWgs84) {
    // Must run before the conversion on the next line overwrites the point, because this rule is
    // judged at the wgs84 position.
    out += Describe("wgs84 -> gcj02 shift", WhereGcjShift(gcj)) + "\n";
    _mirvo_vi::wgsll_to_gcjll(_mirvo_vi::_VDPoint{lon, lat}, &gcj);
  }
  // Judged at the gcj02 position, since the second shift starts where the first one ends. So wgs84
  // input prints two lines and gcj02 input one.
  out += Describe("gcj02 -> mv09ll distortion", WhereMvShift(gcj)) + "\n";
  WriteOut(out);
}

}  // namespace

void AddWhereCommand(CLI::App& app) {
  // The options bind to fields of this object and are filled during app.parse, after this function
  // has returned. The callback's copy of the pointer keeps the object alive until then.
  auto args = std::make_shared<WhereArgs>();
  CLI::App* sub = app.add_subcommand("where", "Say which region rule of the shifts applies to a point");
  sub->add_option("point", args->point, "LON LAT in degrees")->type_name("LON LAT")->expected(2);
  sub->add_option("--from", args->from, "system of the point: wgs84 (the default) or gcj02");
  sub->add_option("-o,--output", args->output, "write to FILE instead of stdout")->type_name("FILE");
  sub->footer(
      "The shifts apply on and near the territory only: inside its boxes and outline a\n"
      "point gets the full shift, far outside none, and in a border zone (20 km for\n"
      "wgs84 -> gcj02, 40 km for gcj02 -> mv09ll) a part that fades with the distance from\n"
      "the outline. The outline is coarse, so a city near the border may get part of the\n"
      "shift (Kathmandu) while another gets none (Seoul). One line per shift the point\n"
      "goes through; 'convert --explain' adds the same rule as a CSV column.\n\n"
      "Examples:\n"
      "  tessel where 85.324 27.7172    # Kathmandu: fading zone, part of the shift\n"
      "  tessel where --from gcj02 116.41025 39.91641");
  // Runs inside app.parse once the options are filled in; what Run throws travels through the
  // parse to the handlers in main.
  sub->callback([args] { Run(*args); });
}

}  // namespace tessel_tool
