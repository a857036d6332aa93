// tessel convert: one point given on the command line, or CSV / GeoJSON
// streams (files or stdin), from one coordinate system to another.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "CoordSystems.h"
#include "CsvStream.h"
#include "ExitCodes.h"
#include "ConvertGeoJson.h"
#include "Numbers.h"
#include "Region.h"
#include "TextIo.h"

namespace tessel_tool {
namespace {

// The option values as CLI11 stores them, still unchecked text where Run has to interpret them. A
// precision of -1 stands for the shortest exact decimal, and the lon and lat defaults are column
// numbers counted from 1, kept as text because a header name is accepted too.
struct ConvertArgs {
  std::string from;
  std::string to;
  std::vector<std::string> operands;
  bool geojson = false;
  bool csv = false;
  bool skipBad = false;
  bool explain = false;
  int precision = -1;
  std::string delimiter = "comma";
  std::string lon = "1";
  std::string lat = "2";
  std::string output;
};

// The option's own name goes into the message, so a typo in --from can be told from one in --to.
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

// Only degree input has a fixed valid range; Mercator metres skip the range checks, both for a
// single point and for CSV lines.
bool IsDegrees(CoordSystem s) { return s != CoordSystem::kMv09mc; }

// Both a real tab and the two characters backslash and t are accepted, since a shell usually
// passes \t on unexpanded.
char DelimiterArg(const std::string& text) {
  if (text == "comma" || text == ",") return ',';
  if (text == "tab" || text == "\t" || text == "\\t") return '\t';
  if (text == "semicolon" || text == ";") return ';';
  throw UsageError("--delimiter takes comma, tab or semicolon, not '" + text + "'");
}

// The fraction is added, with three decimals, only for the fading rule; the other rules are
// complete as a bare name.
std::string RegionText(const RegionReport& r) {
  std::string s = ShiftRuleName(r.rule);
  if (r.rule == ShiftRule::kFading) {
    s += ' ';
    AppendDouble(s, r.fraction, 3);
  }
  return s;
}

// Expects exactly two operands, which Run has established. Run lets one of them be malformed on
// purpose, so that NumberArg can name the bad value here instead of a general usage message.
void ConvertPoint(const ConvertArgs& a, const Converter& convert, CoordSystem from,
                  CoordSystem to) {
  const double lon = NumberArg(a.operands[0], "longitude (or x)");
  const double lat = NumberArg(a.operands[1], "latitude (or y)");
  if (IsDegrees(from)) {
    const std::string why = DegreeRangeProblem(lon, lat);
    if (!why.empty()) throw BadInput(why);
  }
  const _mirvo_vi::_VDPoint in = {lon, lat};
  const _mirvo_vi::_VDPoint q = convert(in);
  std::string out;
  AppendDouble(out, q.x, a.precision);
  out += ' ';
  AppendDouble(out, q.y, a.precision);
  if (a.explain) {
    // The rule is looked up from both the input and the converted point; a false result means that
    // this pair of systems has no shift to report.
    RegionReport r;
    out += ' ';
    out += ShiftRuleOf(from, to, in, q, &r) ? RegionText(r) : "no shift";
  }
  out += '\n';
  WriteOut(out);
}

enum class Format { kCsv, kGeoJson };

// The first bytes of a stream, read with read(2) so the CSV reader (which
// reads the descriptor) and the GeoJSON reader both start after them.
std::string ReadPrefix(std::FILE* in, const std::string& name) {
  // One successful read is enough, even a short one: waiting for 4096 bytes would hold up a slow
  // pipe. At end of input the prefix comes back empty, which FormatOf treats as CSV.
  std::string prefix(4096, '\0');
  for (;;) {
    const ssize_t n = read(fileno(in), &prefix[0], prefix.size());
    if (n >= 0) {
      prefix.resize(static_cast<size_t>(n));
      return prefix;
    }
    // A signal may interrupt the read before any data arrives; that is no failure, so the loop
    // tries again.
    if (errno != EINTR) {
      throw ToolError(kExitNoInput, "cannot read " + name + ": " + std::strerror(errno));
    }
  }
}

// Only `s` is folded to lower case, so `tail` must be given in lower case: "Track.GeoJSON" matches
// ".geojson", but a tail of ".JSON" would never match.
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// Chosen by flag, else by the file name, else by the first byte that is not
// blank (or a byte-order mark): '{' starts GeoJSON.
Format FormatOf(const ConvertArgs& a, const std::string& path, const std::string& prefix) {
  if (a.geojson) return Format::kGeoJson;
  if (a.csv) return Format::kCsv;
  if (EndsWith(path, ".geojson") || EndsWith(path, ".json")) return Format::kGeoJson;
  if (EndsWith(path, ".csv") || EndsWith(path, ".tsv") || EndsWith(path, ".txt")) return Format::kCsv;
  // With fewer than three bytes the comparison cannot be equal, so a short prefix is simply
  // scanned from its start.
  size_t i = prefix.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < prefix.size() && (prefix[i] == ' ' || prefix[i] == '\t' || prefix[i] == '\r' ||
                               prefix[i] == '\n')) {
    ++i;
  }
  // An empty or all-blank prefix runs off the end and counts as CSV. A '{' that comes after more
  // blanks than the prefix holds is not seen either.
  return i < prefix.size() && prefix[i] == '{' ? Format::kGeoJson : Format::kCsv;
}

// Decides between a single point and streams, then runs the conversion. The checks that depend on
// the arguments alone come before RedirectOutput, so a wrong flag, precision or delimiter is
// reported before output is set up. Only problems that need the input itself surface later.
void Run(const ConvertArgs& a) {
  const CoordSystem from = SystemArg(a.from, "--from");
  const CoordSystem to = SystemArg(a.to, "--to");
  const Converter convert(from, to);
  // Only the upper bound is tested here; the default of -1 has to pass.
  if (a.precision > kMaxPrecision) {
    throw UsageError("--precision takes 0 to " + std::to_string(kMaxPrecision) + " decimal places");
  }
  // Two operands that are not files, one of them a number, are a point
  // (malformed numbers then get their own message); a number among other
  // operands is a usage error.
  auto isFile = [](const std::string& op) { return op == "-" || access(op.c_str(), F_OK) == 0; };
  // Counts operands that are numbers and not existing files, so a file named 5 is taken as a file.
  // "116.4 39.9" gives 2 and is a point; "116.4 39.x" gives 1 and is still a point, whose latitude
  // NumberArg then rejects; "a.csv 5" with a.csv present gives 1 but is no point, and ends in the
  // usage error below.
  size_t numbers = 0;
  for (const std::string& op : a.operands) {
    double v;
    if (!isFile(op) && ParseDouble(op, &v)) ++numbers;
  }
  // (Two missing files are not a point: their names are not numbers.)
  const bool point = a.operands.size() == 2 && !isFile(a.operands[0]) && !isFile(a.operands[1]) &&
                     numbers > 0;
  if (!point && numbers > 0) {
    throw UsageError("convert takes LON LAT, or input files (none: stdin)");
  }
  if (point) {
    if (a.geojson || a.csv || a.skipBad) {
      throw UsageError("--geojson, --csv and --skip-bad apply to streams, not to LON LAT");
    }
    // A point reads no files, so the list of inputs is empty.
    RedirectOutput(a.output, {});
    ConvertPoint(a, convert, from, to);
    return;
  }
  if (a.geojson && a.csv) throw UsageError("--geojson excludes --csv");
  if (a.geojson && a.skipBad) throw UsageError("--skip-bad applies to CSV streams, not to --geojson");
  if (a.geojson && a.explain) throw UsageError("--explain applies to CSV streams, not to --geojson");
  CsvOptions csv;
  csv.delimiter = DelimiterArg(a.delimiter);
  csv.lonColumn = a.lon;
  csv.latColumn = a.lat;
  csv.skipBad = a.skipBad;
  csv.precision = a.precision;
  csv.checkDegrees = IsDegrees(from);
  csv.explain = a.explain;
  csv.from = from;
  csv.to = to;
  const std::vector<std::string> inputs =
      a.operands.empty() ? std::vector<std::string>{"-"} : a.operands;
  // Called once, ahead of the loop, so the results of all inputs follow one another in the same
  // output.
  RedirectOutput(a.output, inputs);
  for (const std::string& path : inputs) {
    std::FILE* in = OpenInput(path);
    const std::string name = path == "-" ? "stdin" : path;
    try {
      std::string prefix = ReadPrefix(in, name);
      if (FormatOf(a, path, prefix) == Format::kGeoJson) {
        // The checks above saw only the flags. Here the file's name or first byte chose GeoJSON,
        // so the same conflict has to be caught per input; inputs earlier in the list have been
        // converted by then.
        if (a.skipBad || a.explain) {
          throw UsageError(name + " is GeoJSON; --skip-bad and --explain apply to CSV");
        }
        ConvertGeoJsonStream(in, name, std::move(prefix), convert, from, to, a.precision);
      } else {
        ConvertCsvStream(in, name, prefix, convert, csv);
      }
    } catch (const ToolError& e) {
      // The handle is closed on the error path as well as after the loop body, while stdin is left
      // open because it was not opened here.
      if (in != stdin) std::fclose(in);
      // With several inputs, say which one the problem is in.
      if (inputs.size() > 1 && e.code() == kExitBadInput) throw ToolError(e.code(), name + ": " + e.what());
      // A bare throw passes the original exception on unchanged, with its own type and exit code.
      throw;
    }
    if (in != stdin) std::fclose(in);
  }
}

}  // namespace

// The parsed values live in a shared_ptr because the options keep references into them and parsing
// happens after this function has returned. The callback's copy of the pointer keeps them alive as
// long as the subcommand holds the callback.
void AddConvertCommand(CLI::App& app) {
  auto args = std::make_shared<ConvertArgs>();
  CLI::App* sub = app.add_subcommand(
      "convert", "Convert coordinates between wgs84, gcj02, mv09ll and mv09mc");
  sub->footer(
      "Systems: wgs84 (GPS longitude/latitude, degrees), gcj02 (the published shifted system,\n"
      "degrees), mv09ll (the engine's longitude/latitude, degrees), mv09mc (the engine's\n"
      "Mercator grid, metres).\n"
      "Any pair converts; conversions into wgs84 from gcj02 (and so from mv09ll and mv09mc) are\n"
      "APPROXIMATE: the library only converts wgs84 to gcj02, so the tool inverts that\n"
      "numerically (the result maps back to within about 3e-7 degree).\n"
      "With LON LAT the converted point is printed as 'x y'. Otherwise each FILE (or stdin,\n"
      "also as -) is converted in turn to stdout (or -o FILE): CSV lines (the lon and lat\n"
      "columns replaced, every other byte kept; a header line kept; quoted fields as in\n"
      "RFC 4180; LF, CRLF or CR line ends kept) or a GeoJSON document (every coordinate\n"
      "converted, properties kept, a FeatureCollection streamed feature by feature). A file\n"
      "is GeoJSON when named *.geojson or *.json, or when it starts with '{'; --geojson or\n"
      "--csv decide instead. Numbers are printed in full (shortest decimal that reads back\n"
      "to the same double) unless --precision. Degree input must lie within +/-180 and\n"
      "+/-90. A bad CSV line stops the output there with status 2, unless --skip-bad.\n"
      "GeoJSON output: a \"crs\" member is removed when the systems differ (it would name\n"
      "the input's system); mv09mc output holds Mercator metres, not the WGS84 degrees that\n"
      "plain GeoJSON readers assume.\n\n"
      "Examples:\n"
      "  tessel convert --from wgs84 --to mv09mc 116.404 39.915\n"
      "  tessel convert --from gcj02 --to wgs84 picked.csv -o gps.csv\n"
      "  tessel convert --from gcj02 --to wgs84 a.csv b.geojson > both.txt\n"
      "  tessel convert --from wgs84 --to gcj02 --precision 6 < track.geojson\n"
      "  tessel convert --from wgs84 --to gcj02 --delimiter semicolon --lon x --lat y log.csv\n"
      "  tessel convert --from wgs84 --to gcj02 --explain cities.csv   # adds a region column");
  sub->add_option("--from", args->from, "system of the input: wgs84, gcj02, mv09ll or mv09mc")
      ->required();
  sub->add_option("--to", args->to, "system of the output: wgs84, gcj02, mv09ll or mv09mc")
      ->required();
  // Points and files share one positional list, since only Run can tell them apart by looking at
  // the file system.
  sub->add_option("operands", args->operands,
                  "LON LAT (x y for mv09mc) of one point, or input files (- for stdin)")
      ->type_name("LON LAT | FILE...");
  sub->add_option("-o,--output", args->output, "write to FILE instead of stdout")
      ->type_name("FILE");
  sub->add_flag("--geojson", args->geojson, "the input is a GeoJSON document");
  sub->add_flag("--csv", args->csv, "the input is CSV");
  // The check turns away negative values typed by the user, so -1 stays reserved for the default;
  // the upper limit is left to Run.
  sub->add_option("--precision", args->precision,
                  "decimal places of the output coordinates, 0-15 (degrees: 7 is about 1 cm; "
                  "metres: 2 is 1 cm); default: the shortest exact decimal")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber);
  sub->add_option("--delimiter", args->delimiter, "CSV field separator: comma, tab or semicolon")
      ->type_name("SEP");
  sub->add_option("--lon", args->lon, "CSV column of the longitude (or x): header name or number from 1")
      ->type_name("COLUMN");
  sub->add_option("--lat", args->lat, "CSV column of the latitude (or y): header name or number from 1")
      ->type_name("COLUMN");
  sub->add_flag("--skip-bad", args->skipBad,
                "report bad CSV lines (with their line number) and go on");
  sub->add_flag("--explain", args->explain,
                "add a column (CSV) or a word (LON LAT) naming the region rule of the shift: "
                "inside, fading FRACTION, outside (see 'tessel where')");
  sub->callback([args] { Run(*args); });
}

}  // namespace tessel_tool
