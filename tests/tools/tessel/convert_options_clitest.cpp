// tessel convert: input files and -o, --precision, CSV as people have it
// (RFC 4180 quotes, delimiters, columns by name or number, line ends), one
// number grammar, degree ranges, crs honesty, --explain, and FeatureCollections
// streamed in bounded memory.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Region.h"
#include "cli_runner.h"
#include "vi/com/util/spatial/CoordSys.h"

namespace cli_test {
namespace {

using _mirvo_vi::_VDPoint;

// With no precision given, to_chars writes the fewest digits that read back as the same double,
// which is the text the tool is expected to print by default. It adds no terminator, so the string
// is cut at the returned pointer.
std::string Shortest(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Rounds to the given number of decimals, then drops trailing zeros and a bare point: "2.350000"
// becomes "2.35" and "40.00" becomes "40".
std::string Fixed(double v, int decimals) {
  char buf[64];
  // The loop below runs only while a point is left in the text. Once the point is popped it stops,
  // so the zero of "40" stays.
  std::string s(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr);
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) s.pop_back();
  return s;
}

// Expected coordinates come from the library function called in the test process, so the tests
// compare the tool with the library and not with numbers written down here.
_VDPoint Gcj(double lon, double lat) {
  _VDPoint o = {0, 0};
  _mirvo_vi::wgsll_to_gcjll({lon, lat}, &o);
  return o;
}

const std::vector<std::string> kToGcj = {"convert", "--from", "wgs84", "--to", "gcj02"};

// Builds a full command line: the fixed conversion first, then the options, files or point that a
// test adds. It works on a copy, so kToGcj stays as it is for the next call.
std::vector<std::string> ToGcj(std::vector<std::string> more) {
  std::vector<std::string> a = kToGcj;
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// Compares whole outputs byte for byte, so quotes, delimiters, line ends and columns that are not
// coordinates have to come through unchanged.
TEST(ConvertOptionsCli, CsvAsPeopleHaveIt) {
  const _VDPoint bj = Gcj(116.404, 39.915);
  const std::string x = Shortest(bj.x), y = Shortest(bj.y);
  // The rows also fix some finer rules: column numbers count from 1, a header line passes through,
  // quoted numbers come out without quotes, a last line without a line end gets none, and
  // precision 0 leaves no decimal point ("116,40").
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string in;
    std::string out;
  } cases[] = {
      {"quoted name with commas and quotes", {},
       "116.404,39.915,\"Tian'anmen, \"\"gate\"\"\",9\n", x + "," + y + ",\"Tian'anmen, \"\"gate\"\"\",9\n"},
      {"line break inside quotes", {}, "116.404,39.915,\"two\nlines\"\n", x + "," + y + ",\"two\nlines\"\n"},
      {"quoted numbers", {}, "\"116.404\",\"39.915\"\n", x + "," + y + "\n"},
      {"CRLF kept", {}, "lon,lat\r\n116.404,39.915\r\n", "lon,lat\r\n" + x + "," + y + "\r\n"},
      {"CR-only line ends kept", {}, "lon,lat\r116.404,39.915\r116.404,39.915",
       "lon,lat\r" + x + "," + y + "\r" + x + "," + y},
      {"tab", {"--delimiter", "tab"}, "116.404\t39.915\tb,c\n", x + "\t" + y + "\tb,c\n"},
      {"semicolon, decimal text kept", {"--delimiter", "semicolon"}, "116.404;39.915;3,5\n",
       x + ";" + y + ";3,5\n"},
      {"columns by name, any order", {"--lon", "lng", "--lat", "lat"},
       "id,lat,name,lng\n7,39.915,\"a,b\",116.404\n", "id,lat,name,lng\n7," + y + ",\"a,b\"," + x + "\n"},
      {"columns by number", {"--lon", "3", "--lat", "2"}, "7,39.915,116.404\n", "7," + y + "," + x + "\n"},
      {"quoted header names", {"--lon", "x y", "--lat", "2"}, "\"x y\",b\n116.404,39.915\n",
       "\"x y\",b\n" + x + "," + y + "\n"},
      {"precision", {"--precision", "6"}, "116.404,39.915\n",
       Fixed(bj.x, 6) + "," + Fixed(bj.y, 6) + "\n"},
      {"precision 0", {"--precision", "0"}, "116.404,39.915\n", "116,40\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Tessel(ToGcj(c.args), c.in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    // A warning on stderr fails the case even when the output is right.
    EXPECT_EQ(r.err, "");
  }
}

// Megabytes of CSV read in chunks: quoted fields with line breaks and lone
// CR line ends fall across the chunk edges somewhere; every line still
// comes out converted, every other byte as it was.
TEST(ConvertOptionsCli, QuotesAndLineEndsAcrossReadChunks) {
  const _VDPoint bj = Gcj(116.404, 39.915);
  const std::string x = Shortest(bj.x), y = Shortest(bj.y);
  const char* ends[] = {"\n", "\r\n", "\r"};
  std::string in, want;
  // Grows the input to at least 3 MiB (3 << 20 = 3145728 bytes) while building the expected output
  // next to it, record by record.
  for (int i = 0; in.size() < (3u << 20); ++i) {
    // All three line ends are mixed in one file, so the reader cannot settle on the first one it
    // meets.
    const std::string end = ends[i % 3];
    // The note holds commas, doubled quotes and a line break. The padding of 0 to 36 characters
    // changes the record length, so chunk edges fall at different places within the records.
    const std::string rest = ",\"note " + std::to_string(i) + ", with \"\"quotes\"\"\nand a break\"," +
                             std::string(static_cast<size_t>(i % 37), 'x');
    in += "116.404,39.915" + rest + end;
    want += x + "," + y + rest + end;
  }
  const std::string inPath = TempPath("chunks.csv"), outPath = TempPath("chunks.out.csv");
  WriteFile(inPath, in);
  const RunResult r = TesselFiles(ToGcj({}), inPath, outPath);
  EXPECT_EQ(r.status, 0) << r.err;
  // Compared with EXPECT_TRUE because EXPECT_EQ would print megabytes of text on a mismatch.
  EXPECT_TRUE(ReadFile(outPath) == want);
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
}

// One number grammar: what LON LAT, CSV and GeoJSON accept, they read alike.
TEST(ConvertOptionsCli, NumbersReadAlikeEverywhere) {
  const struct {
    const char* text;
    // 1e-400 is too small for a double and reads as zero, with its sign kept ("-0"), while 5e-324
    // is the smallest positive double and must survive.
    const char* shortest;  // of the value read, through wgs84 -> wgs84
  } cases[] = {
      {"1e-400", "0"}, {"-1e-400", "-0"}, {"5e-324", "5e-324"}, {"1.5E1", "15"}, {"0.1", "0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Source and target system are the same, so nothing is shifted and the output shows exactly
    // how the text was read.
    const std::vector<std::string> same = {"convert", "--from", "wgs84", "--to", "wgs84"};
    std::vector<std::string> point = same;
    // "-1e-400" stands here as a plain argument, so the command line has to take it as a longitude
    // and not as an option.
    point.push_back(c.text);
    point.push_back("1");
    const RunResult p = Tessel(point);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.out, std::string(c.shortest) + " 1\n");
    const RunResult csv = Tessel(same, std::string(c.text) + ",1\n");
    EXPECT_EQ(csv.out, std::string(c.shortest) + ",1\n");
    const RunResult geo =
        Tessel(same, std::string("{\"type\":\"Point\",\"coordinates\":[") + c.text + ",1]}");
    EXPECT_EQ(geo.status, 0) << geo.err;
    EXPECT_EQ(geo.out, std::string("{\"type\":\"Point\",\"coordinates\":[") + c.shortest + ",1]}\n");
  }
}

TEST(ConvertOptionsCli, SkipBadSkipsOutOfRangeLinesToo) {
  const RunResult r = Tessel(ToGcj({"--skip-bad"}), "2.35,48.85\n2.35,95\n400,1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2.35,48.85\n");
  EXPECT_NE(r.err.find("line 2: latitude 95 is outside -90..90"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 3: longitude 400 is outside -180..180"), std::string::npos) << r.err;
  // Mercator metres are not degrees: no range applies.
  const RunResult mc = Tessel({"convert", "--from", "mv09mc", "--to", "mv09mc"}, "12959581,4827037\n");
  EXPECT_EQ(mc.status, 0) << mc.err;
}

TEST(ConvertOptionsCli, InputFilesAndOutputFile) {
  const std::string csv = TempPath("a.csv"), geo = TempPath("b.geojson"), out = TempPath("out.txt");
  WriteFile(csv, "lon,lat\n116.404,39.915\n");
  WriteFile(geo, "{\"type\":\"Point\",\"coordinates\":[116.404,39.915]}");
  const _VDPoint bj = Gcj(116.404, 39.915);
  // Results follow one another in the order of the arguments. The GeoJSON file has no line end,
  // but its result gets one.
  const std::string want = "lon,lat\n" + Shortest(bj.x) + "," + Shortest(bj.y) + "\n" +
                           "{\"type\":\"Point\",\"coordinates\":[" + Shortest(bj.x) + "," +
                           Shortest(bj.y) + "]}\n";
  const RunResult r = Tessel(ToGcj({csv, geo}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, want);
  // The same through -o, with stdin as "-" in between.
  const RunResult o = Tessel(ToGcj({csv, "-", geo, "-o", out}), "2.35,48.85\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  // The stdin line comes between the two files, so the GeoJSON part is cut out of want, starting
  // at its first brace.
  EXPECT_EQ(ReadFile(out), "lon,lat\n" + Shortest(bj.x) + "," + Shortest(bj.y) + "\n2.35,48.85\n" +
                               want.substr(want.find('{')));
  // Writing over an input would empty it before it is read.
  const RunResult same = Tessel(ToGcj({csv, "-o", csv}));
  // 64 marks wrong usage of the command line; bad data ends with 2 further down.
  EXPECT_EQ(same.status, 64);
  EXPECT_EQ(same.err, "tessel: -o " + csv + " is also an input; write to another file\n");
  // The refusal has to come before the output is opened, or the input would already be empty here.
  EXPECT_EQ(ReadFile(csv), "lon,lat\n116.404,39.915\n");
  // A problem names the file it is in when there are several.
  WriteFile(geo, "1,2\n3,x\n");
  const RunResult bad = Tessel(ToGcj({csv, geo, "--csv"}));
  EXPECT_EQ(bad.status, 2);
  // The line number counts within the named file. The good file before it has two lines, which are
  // not added.
  EXPECT_EQ(bad.err, "tessel: " + geo + ": line 2: expected 'lon,lat' with two numbers, got '3,x'\n");
  // -o on the other commands.
  const RunResult d = Tessel({"digest", "-o", out}, "abc");
  EXPECT_EQ(d.status, 0) << d.err;
  // The file still held the result of the earlier convert run, so this exact comparison also shows
  // that -o replaces the old content.
  EXPECT_EQ(ReadFile(out), "900150983cd24fb0d6963f7d28e17f72\n");
  const RunResult w = Tessel({"where", "2.35", "48.85", "-o", out});
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_NE(ReadFile(out).find("outside, no shift"), std::string::npos);
  for (const std::string& p : {csv, geo, out}) std::remove(p.c_str());
}

// The crs member names a lon/lat system. It must go when the coordinates become Mercator metres
// and stay when source and target are both wgs84.
TEST(ConvertOptionsCli, GeoJsonCrsGoesWhenItNoLongerApplies) {
  const std::string doc =
      R"({"type":"FeatureCollection","crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:OGC:1.3:CRS84"}},)"
      R"("features":[{"type":"Feature","properties":{"p":1.25},"geometry":{"type":"Point","coordinates":[116.404,39.915]}}]})";
  const RunResult mc = Tessel({"convert", "--from", "wgs84", "--to", "mv09mc"}, doc);
  // An assertion, because parsing the output of a failed run would throw and hide the tool's own
  // message.
  ASSERT_EQ(mc.status, 0) << mc.err;
  const nlohmann::json out = nlohmann::json::parse(mc.out);
  EXPECT_FALSE(out.contains("crs"));
  // Numbers in properties are data, not coordinates, and stay as they were.
  EXPECT_EQ(out["features"][0]["properties"]["p"], 1.25);
  const RunResult same = Tessel({"convert", "--from", "wgs84", "--to", "wgs84"}, doc);
  EXPECT_TRUE(nlohmann::json::parse(same.out).contains("crs"));
  EXPECT_NE(Tessel({"convert", "--help"}).out.find("mv09mc output holds Mercator metres"),
            std::string::npos);
}

// Only the first two numbers of a position are rounded: the third one, 12.3456789, and the
// property v keep all their digits despite --precision 5.
TEST(ConvertOptionsCli, GeoJsonPrecisionRoundsCoordinatesOnly) {
  const RunResult r = Tessel(ToGcj({"--precision", "5"}),
                             R"({"type":"Feature","properties":{"v":0.123456789},)"
                             R"("geometry":{"type":"LineString","coordinates":[[116.404,39.915,12.3456789],[2.35,48.85]]}})");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json out = nlohmann::json::parse(r.out);
  const _VDPoint bj = Gcj(116.404, 39.915);
  EXPECT_EQ(out["properties"]["v"], 0.123456789);
  EXPECT_EQ(out["geometry"]["coordinates"][0],
            nlohmann::json::parse("[" + Fixed(bj.x, 5) + "," + Fixed(bj.y, 5) + ",12.3456789]"));
  // This point gets no shift, so it comes back with its own two decimals.
  EXPECT_EQ(out["geometry"]["coordinates"][1], nlohmann::json::parse("[2.35,48.85]"));
}

TEST(ConvertOptionsCli, ExplainNamesTheRegionRule) {
  // Asks the region code directly for the expected fraction. The test needs a point in the fading
  // zone, and the assertion below reports it if the outline or the zone ever changes.
  const tessel_tool::RegionReport kathmandu = tessel_tool::WhereGcjShift({85.324, 27.7172});
  ASSERT_EQ(kathmandu.rule, tessel_tool::ShiftRule::kFading);
  char fraction[16];
  // Three decimals with trailing zeros removed is the form --explain prints. For this point it is
  // 0.356, matching the 35.6 % in the where test below.
  std::snprintf(fraction, sizeof fraction, "%.3f", kathmandu.fraction);
  std::string f = fraction;
  while (f.back() == '0') f.pop_back();
  const struct {
    std::vector<std::string> args;
    std::string in;
    // Input with a header gets "region" as the name of the added column; input without a header
    // gets no extra line.
    std::vector<std::string> regions;  // the last column of each output line
  } cases[] = {
      {ToGcj({"--explain"}), "lon,lat,name\n116.404,39.915,b\n85.324,27.7172,k\n126.978,37.5665,s\n",
       {"region", "inside", "fading " + f, "outside"}},
      {{"convert", "--from", "gcj02", "--to", "wgs84", "--explain"}, "116.41,39.916\n", {"inside"}},
      {{"convert", "--from", "mv09ll", "--to", "mv09mc", "--explain"}, "116.41,39.916\n", {"no shift"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const RunResult r = Tessel(c.args, c.in);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // Must stop the test on a mismatch, since the loop indexes regions by the line number.
    ASSERT_EQ(lines.size(), c.regions.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      // The region is the text after the last comma, which works because no expected region
      // contains one.
      EXPECT_EQ(lines[i].substr(lines[i].rfind(',') + 1), c.regions[i]);
    }
  }
  const RunResult point = Tessel(ToGcj({"--explain", "--precision", "6", "85.324", "27.7172"}));
  // For a single point the region follows the coordinates after a space. --precision 6 applies to
  // the coordinates and leaves the fraction at its own three decimals.
  EXPECT_EQ(point.out.substr(point.out.find(" fading")), " fading " + f + "\n");
}

TEST(ConvertOptionsCli, WhereSaysWhichRuleApplies) {
  const struct {
    std::vector<std::string> args;
    // Only a prefix is compared, so distances that follow it can change freely. The fading row
    // spells out its numbers, and they agree: 12.9 km of 20 leaves 7.1 / 20, about 0.355, and
    // 160.7 / 452.1 gives about the same.
    std::string first;  // the start of the first line
  } cases[] = {
      {{"where", "116.404", "39.915"}, "wgs84 -> gcj02 shift: inside the territory, the full shift ("},
      {{"where", "85.324", "27.7172"}, "wgs84 -> gcj02 shift: fading zone, 12.9 km outside the territory's outline (the shift fades out over 20 km): 35.6 % of the shift (160.7 m of 452.1 m)"},
      {{"where", "126.978", "37.5665"}, "wgs84 -> gcj02 shift: outside, no shift"},
      {{"where", "--from", "gcj02", "116.41", "39.916"}, "gcj02 -> mv09ll distortion: inside the territory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult r = Tessel(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, c.first.size()), c.first);
    // Without --from the answer has two lines, while a gcj02 point gets just one.
    EXPECT_EQ(Lines(r.out).size(), c.args[1] == "--from" ? 1u : 2u);
  }
}

// A FeatureCollection of ~40 MB on one line: converted feature by feature,
// the tool's peak memory stays far below the document's size (reading it
// whole took ten times the document).
TEST(ConvertOptionsCli, BigFeatureCollectionInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's own memory would count towards the peak and break the limit.
  GTEST_SKIP() << "memory of an instrumented build says nothing";
#else
  const std::string in = TempPath("big.geojson"), out = TempPath("big.out.geojson");
  std::FILE* f = std::fopen(in.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The bbox is all zeros and stands before the features. The check at the end expects the
  // converted extent in it, so the tool cannot simply copy it through.
  std::fputs("{\"type\":\"FeatureCollection\",\"bbox\":[0,0,0,0],\"features\":[", f);
  const int kFeatures = 20000;
  for (int i = 0; i < kFeatures; ++i) {
    std::string feature = i > 0 ? "," : "";
    feature += "{\"type\":\"Feature\",\"properties\":{\"id\":" + std::to_string(i) +
               "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (int k = 0; k < 50; ++k) {
      if (k > 0) feature += ',';
      // The offsets make the numbers differ and give them long digits, which brings the file to
      // its size. The smallest longitude is the very first one, 116.0.
      feature += "[" + Shortest(116.0 + 1e-4 * k + 1e-6 * i) + "," + Shortest(39.9 + 1e-4 * k) + "]";
    }
    feature += "]}}";
    std::fputs(feature.c_str(), f);
  }
  // A member after the features array must survive too, although it is reached only once all the
  // features have been read.
  std::fputs("],\"name\":\"big\"}", f);
  // The position after the last write is the file size; it has to be read before the file is
  // closed.
  const size_t bytes = static_cast<size_t>(std::ftell(f));
  std::fclose(f);
  const RunResult r = TesselFiles(ToGcj({in}), "/dev/null", out);
  ASSERT_EQ(r.status, 0) << r.err;
  // Makes sure the document is over 25 MiB. With a small file the tool's fixed memory use could
  // outweigh the limit below.
  EXPECT_GT(bytes, 25u << 20);
  // The peak is given in kB, hence the factor 1024. The limit is half the document, so holding all
  // of its text in memory would already fail.
  EXPECT_LT(static_cast<size_t>(r.maxRssKb) * 1024, bytes / 2) << "peak " << r.maxRssKb << " kB";
  // The whole result is parsed in the test process, which does not count towards the tool's peak.
  const nlohmann::json result = nlohmann::json::parse(ReadFile(out));
  EXPECT_EQ(result["features"].size(), static_cast<size_t>(kFeatures));
  EXPECT_EQ(result["name"], "big");
  const _VDPoint first = Gcj(116.0, 39.9);
  EXPECT_EQ(result["features"][0]["geometry"]["coordinates"][0],
            nlohmann::json::array({first.x, first.y}));
  EXPECT_EQ(result["bbox"][0], first.x);
  std::remove(in.c_str());
  std::remove(out.c_str());
#endif
}

}  // namespace
}  // namespace cli_test
