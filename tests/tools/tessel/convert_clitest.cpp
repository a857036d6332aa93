// tessel convert: single points, CSV streams (1 000 000 lines), GeoJSON
// documents, and the GCJ-02 -> WGS84 inverse across the territory and its
// fading zone.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/RegionTables.h"

namespace cli_test {
namespace {

using _mirvo_vi::_VDPoint;

// to_chars without a precision gives the fewest digits that read back as the same double,
// independent of the locale. The longest such text has 24 characters, so 32 are enough. No NUL is
// written, hence the string is built from the start and the returned end.
std::string Shortest(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The whole text must be a number: from_chars takes no leading blank or plus sign, and the pointer
// check rejects anything left over. When nothing can be parsed v stays NAN, so later comparisons
// with it fail too.
double Number(const std::string& s) {
  double v = NAN;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << "not a number: " << s;
  return v;
}

// Splits at the first separator only, so a third column ends up in the second number and fails
// there. With no separator at all, npos + 1 wraps to 0 and both halves are the whole text, which
// records failures without throwing.
_VDPoint ParsePair(const std::string& text, char sep) {
  const size_t at = text.find(sep);
  EXPECT_NE(at, std::string::npos) << text;
  return {Number(text.substr(0, at)), Number(text.substr(at + 1))};
}

_VDPoint WgsToGcj(const _VDPoint& p) {
  _VDPoint o = {0, 0};
  _mirvo_vi::wgsll_to_gcjll(p, &o);
  return o;
}
_VDPoint GcjToMv(const _VDPoint& p) {
  _VDPoint o = {0, 0};
  _mirvo_vi::gcjll_to_mvll(p, &o);
  return o;
}
_VDPoint MvToGcj(const _VDPoint& p) {
  _VDPoint o = {0, 0};
  _mirvo_vi::mvll_to_gcjll(p, &o);
  return o;
}

// The coordinates are passed as shortest round-trip decimals, so the tool can read exactly the
// double the test holds and callers may compare results with ==.
_VDPoint ConvertOne(const std::string& from, const std::string& to, double x, double y) {
  const RunResult r = Tessel({"convert", "--from", from, "--to", to, Shortest(x), Shortest(y)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.back(), '\n');
  // The final line feed has to go, because Number accepts nothing after the digits.
  return ParsePair(r.out.substr(0, r.out.size() - 1), ' ');
}

// Each step feeds the printed result of the one before into the next call, so the fixed reference
// values check the single legs. The tolerance is 1e-6 for degrees and 0.01 for metres.
TEST(ConvertCli, BeijingThroughEverySystem) {
  const _VDPoint gcj = ConvertOne("wgs84", "gcj02", 116.404, 39.915);
  EXPECT_NEAR(gcj.x, 116.410250, 1e-6);
  EXPECT_NEAR(gcj.y, 39.916409, 1e-6);
  const _VDPoint mv = ConvertOne("gcj02", "mv09ll", gcj.x, gcj.y);
  EXPECT_NEAR(mv.x, 116.416633, 1e-6);
  EXPECT_NEAR(mv.y, 39.922704, 1e-6);
  const _VDPoint mc = ConvertOne("mv09ll", "mv09mc", mv.x, mv.y);
  EXPECT_NEAR(mc.x, 12959581.27, 0.01);
  EXPECT_NEAR(mc.y, 4827037.50, 0.01);
  const _VDPoint back = ConvertOne("mv09mc", "mv09ll", mc.x, mc.y);
  EXPECT_NEAR(back.x, 116.416633, 1e-6);
  EXPECT_NEAR(back.y, 39.922704, 1e-6);
  // Chained in one call: the same doubles as the library's own chain.
  const _VDPoint direct = ConvertOne("wgs84", "mv09mc", 116.404, 39.915);
  // Exact equality is justified here: the tool prints round-trip decimals, so no digits are lost
  // between its result and ParsePair.
  const _VDPoint lib = _mirvo_vi::ll2mc(GcjToMv(WgsToGcj({116.404, 39.915})));
  EXPECT_EQ(direct.x, lib.x);
  EXPECT_EQ(direct.y, lib.y);
}

TEST(ConvertCli, PrintsTheShortestRoundTripDecimals) {
  const _VDPoint lib = _mirvo_vi::ll2mc(GcjToMv(WgsToGcj({116.404, 39.915})));
  const RunResult r = Tessel({"convert", "--from", "wgs84", "--to", "mv09mc", "116.404", "39.915"});
  EXPECT_EQ(r.status, 0);
  // The text is compared, not the numbers: a longer decimal for the same double would satisfy a
  // numeric check but fails here.
  EXPECT_EQ(r.out, Shortest(lib.x) + " " + Shortest(lib.y) + "\n");
}

TEST(ConvertCli, EveryPairFollowsTheLibrary) {
  const char* names[] = {"wgs84", "gcj02", "mv09ll", "mv09mc"};
  // Inputs per system, near Shanghai (Mercator metres for mv09mc).
  const _VDPoint inputs[] = {{121.4737, 31.2304}, {121.478, 31.228}, {121.485, 31.234},
                             {13523000.0, 3641000.0}};
  // The indices are positions in the chain wgs84 (0), gcj02 (1), mv09ll (2), mv09mc (3), so names
  // and inputs must keep this order.
  for (int f = 0; f < 4; ++f) {
    for (int t = 0; t < 4; ++t) {
      SCOPED_TRACE(std::string(names[f]) + " -> " + names[t]);
      const _VDPoint in = inputs[f];
      const _VDPoint out = ConvertOne(names[f], names[t], in.x, in.y);
      // Walk the result back up the chain with the library's forward
      // converters (exact) or check its forward image (the inverses).
      if (f == t) {
        EXPECT_EQ(out.x, in.x);
        EXPECT_EQ(out.y, in.y);
        continue;
      }
      _VDPoint expect = in;
      int at = f;
      bool inverse = false;
      while (at < t) {
        // For f = 0 and t = 3 this applies WgsToGcj, GcjToMv and ll2mc in turn.
        expect = at == 0 ? WgsToGcj(expect) : at == 1 ? GcjToMv(expect) : _mirvo_vi::ll2mc(expect);
        ++at;
      }
      while (at > t) {
        // The step from gcj02 to wgs84 is not computed here. For f = 3 and t = 0 the loop goes
        // through mc2ll and MvToGcj, stops at 1, and leaves `expect` in gcj02, to be compared with
        // the forward image of the result.
        if (at == 1) {
          inverse = true;
          break;
        }
        expect = at == 3 ? _mirvo_vi::mc2ll(expect) : MvToGcj(expect);
        --at;
      }
      if (!inverse) {
        EXPECT_EQ(out.x, expect.x);
        EXPECT_EQ(out.y, expect.y);
      } else {
        // ... -> gcj02 -> wgs84: the forward image of the result is `expect`.
        const _VDPoint image = WgsToGcj(out);
        EXPECT_NEAR(image.x, expect.x, 1e-6);
        EXPECT_NEAR(image.y, expect.y, 1e-6);
      }
    }
  }
}

TEST(ConvertCli, GcjToWgsLeavesPointsOutsideTheTerritoryUnchanged) {
  const _VDPoint paris = ConvertOne("gcj02", "wgs84", 2.35, 48.85);
  EXPECT_EQ(paris.x, 2.35);
  EXPECT_EQ(paris.y, 48.85);
  const _VDPoint negative = ConvertOne("gcj02", "wgs84", -73.9857, -40.7484);
  EXPECT_EQ(negative.x, -73.9857);
  EXPECT_EQ(negative.y, -40.7484);
}

// 10 000 GCJ-02 points: half spread over the territory's bounding box (sea
// and neighbours included), half within 0.3 degree of the territory's
// outline, where the shift fades out. Through wgs84 and back they must land
// within 1e-6 degree of where they started.
TEST(ConvertCli, GcjToWgsToGcjReturnsWithinAMillionthOfADegree) {
  namespace region = _mirvo_vi::region;
  // The fixed seed makes a run repeatable with the same standard library.
  std::mt19937_64 rng(20261220);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<_VDPoint> start;
  std::string csv;
  for (int i = 0; i < 10000; ++i) {
    _VDPoint g;
    if (i % 2 == 0) {
      // The box covers longitudes 73 to 136 and latitudes 0.5 to 54.
      g = {73.0 + 63.0 * unit(rng), 0.5 + 53.5 * unit(rng)};
    } else {
      // The outline is treated as a closed ring of 95 points: k = 94 is joined to k2 = 0.
      const int k = static_cast<int>(rng() % 95), k2 = (k + 1) % 95;
      const double t = unit(rng), a = 6.283185307179586 * unit(rng), r = 0.3 * unit(rng);
      // The point at fraction t along the edge is moved by r, at most 0.3 degree, in direction a,
      // so it can fall on either side of the outline.
      g = {region::gcj_ring_lng[k] + (region::gcj_ring_lng[k2] - region::gcj_ring_lng[k]) * t +
               r * std::cos(a),
           region::gcj_ring_lat[k] + (region::gcj_ring_lat[k2] - region::gcj_ring_lat[k]) * t +
               r * std::sin(a)};
    }
    start.push_back(g);
    csv += Shortest(g.x) + "," + Shortest(g.y) + "\n";
  }
  // There is no header, so output line i belongs to start[i]. The first output is fed unchanged
  // into the second call, which means its printed digits are part of the round trip.
  const RunResult wgs = Tessel({"convert", "--from", "gcj02", "--to", "wgs84"}, csv);
  ASSERT_EQ(wgs.status, 0) << wgs.err;
  const RunResult gcj = Tessel({"convert", "--from", "wgs84", "--to", "gcj02"}, wgs.out);
  ASSERT_EQ(gcj.status, 0) << gcj.err;
  const std::vector<std::string> lines = Lines(gcj.out);
  ASSERT_EQ(lines.size(), start.size());
  int far = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const _VDPoint p = ParsePair(lines[i], ',');
    if (std::hypot(p.x - start[i].x, p.y - start[i].y) > 1e-6) {
      // Only the first four misses are reported in detail, but each one is counted.
      if (++far < 5) {
        ADD_FAILURE() << "start " << Shortest(start[i].x) << "," << Shortest(start[i].y)
                      << " came back as " << lines[i];
      }
    }
  }
  EXPECT_EQ(far, 0);
}

TEST(ConvertCli, CsvKeepsHeaderExtraColumnsAndLineEndings) {
  // One input covers several cases: a header, a quoted comma behind the coordinates with a CRLF
  // ending, a blank line, a blank after the comma, and a last line without a line feed. In the
  // output the blank after the comma is gone, and 2.35,48.85 keeps its values because it lies
  // outside the territory.
  const std::string in =
      "lon,lat,name,note\n116.404,39.915,beijing,\"a,b\"\r\n\n2.35, 48.85\n121.4737,31.2304";
  const RunResult r = Tessel({"convert", "--from", "wgs84", "--to", "gcj02"}, in);
  ASSERT_EQ(r.status, 0) << r.err;
  const _VDPoint bj = WgsToGcj({116.404, 39.915});
  const _VDPoint sh = WgsToGcj({121.4737, 31.2304});
  EXPECT_EQ(r.out, "lon,lat,name,note\n" + Shortest(bj.x) + "," + Shortest(bj.y) +
                       ",beijing,\"a,b\"\r\n\n2.35,48.85\n" + Shortest(sh.x) + "," +
                       Shortest(sh.y));
}

// The mark has to be set aside before the first field is read, otherwise 116.404 would not parse
// as a number. The literal is split after \xBF because the digit 1 would otherwise extend the hex
// escape; before the l of lon no split is needed.
TEST(ConvertCli, CsvByteOrderMarkStaysAndTheFirstLineIsStillConverted) {
  const _VDPoint bj = WgsToGcj({116.404, 39.915});
  const RunResult r = Tessel({"convert", "--from", "wgs84", "--to", "gcj02"},
                             "\xEF\xBB\xBF" "116.404,39.915\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\xEF\xBB\xBF" + Shortest(bj.x) + "," + Shortest(bj.y) + "\n");
  const RunResult header = Tessel({"convert", "--from", "wgs84", "--to", "wgs84"},
                                  "\xEF\xBB\xBFlon,lat\n1,2\n");
  EXPECT_EQ(header.out, "\xEF\xBB\xBFlon,lat\n1,2\n");
}

TEST(ConvertCli, MillionLineCsvStream) {
  const std::string inPath = TempPath("million.csv");
  const std::string outPath = TempPath("million.out.csv");
  std::mt19937_64 rng(1000000);
  std::uniform_real_distribution<double> lon(97.0, 123.0), lat(22.0, 42.0);
  std::vector<_VDPoint> points;
  points.reserve(1000000);
  std::string csv = "lon,lat,id\n";
  csv.reserve(48 * 1000000);
  for (int i = 0; i < 1000000; ++i) {
    // Rounding to six decimals keeps the lines short. The rounded value is the one stored, so the
    // expected result is computed from the same double the tool reads.
    const _VDPoint p = {std::round(lon(rng) * 1e6) / 1e6, std::round(lat(rng) * 1e6) / 1e6};
    points.push_back(p);
    csv += Shortest(p.x) + "," + Shortest(p.y) + "," + std::to_string(i) + "\n";
  }
  WriteFile(inPath, csv);
  csv.clear();
  const RunResult r = TesselFiles({"convert", "--from", "wgs84", "--to", "mv09mc"}, inPath, outPath);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = ReadFile(outPath);
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  const std::vector<std::string> lines = Lines(out);
  // The extra line is the header, which is also why points[i] is compared with lines[i + 1] and
  // reported as line i + 2.
  ASSERT_EQ(lines.size(), points.size() + 1);
  EXPECT_EQ(lines[0], "lon,lat,id");
  int wrong = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const _VDPoint e = _mirvo_vi::ll2mc(GcjToMv(WgsToGcj(points[i])));
    const std::string want = Shortest(e.x) + "," + Shortest(e.y) + "," + std::to_string(i);
    // The counter is incremented only when the lines differ, since && skips its right side
    // otherwise. The order of the two conditions matters.
    if (lines[i + 1] != want && ++wrong < 5) {
      ADD_FAILURE() << "line " << i + 2 << ": " << lines[i + 1] << " != " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

std::string CsvOfLines(int n) {
  std::string csv;
  // The digits are not padded: i = 7 gives 116.7 and i = 123 gives 116.123. Without a header the
  // number of lines equals the number of points.
  for (int i = 0; i < n; ++i) csv += "116." + std::to_string(i % 1000) + ",39.9\n";
  return csv;
}

// The two sizes pin the limit from both sides: 150000 points draw the bar, while exactly 100000
// print nothing.
TEST(ConvertCli, ProgressBarOnATerminalForMoreThan100000Points) {
  const std::string big = TempPath("big.csv");
  WriteFile(big, CsvOfLines(150000));
  const RunResult r = TesselTtyStderr({"convert", "--from", "wgs84", "--to", "gcj02"}, big);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("\rtessel: ["), std::string::npos) << r.err.substr(0, 200);
  EXPECT_NE(r.err.find("100%  150000 points"), std::string::npos);
  // The bar is cleared at the end: nothing of it stays on the terminal line.
  EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\033[K");

  const std::string small = TempPath("small.csv");
  WriteFile(small, CsvOfLines(100000));
  const RunResult quiet = TesselTtyStderr({"convert", "--from", "wgs84", "--to", "gcj02"}, small);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  std::remove(big.c_str());
  std::remove(small.c_str());
}

TEST(ConvertCli, CsvBadLineStopsTheStreamAfterTheLinesBefore) {
  const RunResult r =
      Tessel({"convert", "--from", "wgs84", "--to", "wgs84"}, "lon,lat\n1,2\n3,x\n5,6\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "lon,lat\n1,2\n");
  EXPECT_EQ(r.err, "tessel: line 3: expected 'lon,lat' with two numbers, got '3,x'\n");
}

TEST(ConvertCli, CsvSkipBadReportsLineNumbersAndGoesOn) {
  const RunResult r = Tessel({"convert", "--from", "wgs84", "--to", "wgs84", "--skip-bad"},
                          "1,2\nlon,lat\n3\n4,5,six\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1,2\n4,5,six\n");
  EXPECT_NE(r.err.find("line 2:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 3:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 bad line(s) skipped"), std::string::npos) << r.err;
}

TEST(ConvertCli, GeoJsonDocumentKeepsPropertiesAndConvertsEveryCoordinate) {
  // The bbox is deliberately not that of the coordinates, so leaving it untouched would fail the
  // last check. The features cover a third coordinate, a null geometry and a nested collection.
  const std::string doc = R"({"type":"FeatureCollection","name":"trip","bbox":[0,0,0,0],
    "features":[
     {"type":"Feature","properties":{"name":"start","n":1},
      "geometry":{"type":"Point","coordinates":[116.404,39.915,43.5]}},
     {"type":"Feature","properties":null,"geometry":null},
     {"type":"Feature","properties":{"name":"area"},"geometry":{"type":"GeometryCollection",
      "geometries":[{"type":"MultiPolygon","coordinates":[[[[121.4,31.2],[121.5,31.2],[121.5,31.3],[121.4,31.2]]]]},
                    {"type":"LineString","coordinates":[[2.35,48.85],[116.404,39.915]]}]}}]})";
  const RunResult r = Tessel({"convert", "--from", "wgs84", "--to", "gcj02", "--geojson"}, doc);
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json in = nlohmann::json::parse(doc);
  const nlohmann::json out = nlohmann::json::parse(r.out);
  EXPECT_EQ(out["name"], "trip");
  EXPECT_EQ(out["features"][0]["properties"], in["features"][0]["properties"]);
  EXPECT_TRUE(out["features"][1]["geometry"].is_null());
  const _VDPoint bj = WgsToGcj({116.404, 39.915});
  const nlohmann::json& p = out["features"][0]["geometry"]["coordinates"];
  // The height 43.5 must pass through unconverted.
  EXPECT_EQ(p, nlohmann::json::array({bj.x, bj.y, 43.5}));
  const nlohmann::json& ring =
      out["features"][2]["geometry"]["geometries"][0]["coordinates"][0][0];
  ASSERT_EQ(ring.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const nlohmann::json& src = in["features"][2]["geometry"]["geometries"][0]["coordinates"][0][0][i];
    const _VDPoint e = WgsToGcj({src[0].get<double>(), src[1].get<double>()});
    EXPECT_EQ(ring[i], nlohmann::json::array({e.x, e.y}));
  }
  const nlohmann::json& line = out["features"][2]["geometry"]["geometries"][1]["coordinates"];
  EXPECT_EQ(line[0], nlohmann::json::array({2.35, 48.85}));
  // The collection's bbox now bounds the converted coordinates.
  double box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  auto add = [&box](const nlohmann::json& pos) {
    box[0] = std::fmin(box[0], pos[0].get<double>());
    box[1] = std::fmin(box[1], pos[1].get<double>());
    box[2] = std::fmax(box[2], pos[0].get<double>());
    box[3] = std::fmax(box[3], pos[1].get<double>());
  };
  add(p);
  for (const nlohmann::json& pos : ring) add(pos);
  for (const nlohmann::json& pos : line) add(pos);
  // The unchanged position 2.35,48.85 supplies the smallest x and the largest y, so the box has to
  // span all features, not only the first. The feature with the null geometry contributes nothing.
  EXPECT_EQ(out["bbox"], nlohmann::json::array({box[0], box[1], box[2], box[3]}));
}

}  // namespace
}  // namespace cli_test
