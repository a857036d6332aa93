// tessel geo: geometry strings to GeoJSON and back, simplify and clip.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace cli_test {
namespace {

using nlohmann::json;

// A polyline with rectangle (1000, 1990, 1010, 2000) and the points
// (1000, 2000), (1010, 1990), in hundredths.
constexpr char kLine55[] = ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;";

TEST(GeoCli, DecodesThe55CharacterPolyline) {
  ASSERT_EQ(std::string(kLine55).size(), 55u);
  const RunResult r = Tessel({"geo", "decode", kLine55});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"type\":\"LineString\",\"bbox\":[10,19.9,10.1,20],"
            "\"coordinates\":[[10,20],[10.1,19.9]]}\n");
}

TEST(GeoCli, DecodeReadsStdinAndEveryType) {
  const struct {
    const char* text;
    const char* geojson;
  } cases[] = {
      {".=7////DHAAAAA;", R"({"type":"Point","coordinates":[-0.05,0.07]})"},
      {".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;|*=AAAAAAAAAAAAkBAAAAAAAAAAkBAAkBAgkBAg;",
       R"({"type":"Polygon","bbox":[0,0,1,1],"coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})"},
      // A ring that does not end on its first point is closed for GeoJSON.
      {".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;|*=AAAAAAAAAAAAkBAAAAAAAAAAkBAA;",
       R"({"type":"Polygon","bbox":[0,0,1,1],"coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})"},
      // Two parts: a MultiLineString.
      {".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;|-=AAAAAAAAAAAAkBAAAAAA;=kBAAAAkBAAAAAAAAkBAg;",
       R"({"type":"MultiLineString","bbox":[0,0,1,1],"coordinates":[[[0,0],[1,0]],[[1,1],[1,0]]]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RunResult r = Tessel({"geo", "decode", "-"}, std::string(c.text) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), json::parse(c.geojson));
  }
}

TEST(GeoCli, EncodeWritesTheGeometryString) {
  const RunResult r = Tessel({"geo", "encode"},
                          R"({"type":"LineString","coordinates":[[10,20],[10.1,19.9]]})");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kLine55) + "\n");
  const RunResult point = Tessel({"geo", "encode", "-"},
                              R"({"type":"Feature","properties":{},"geometry":
                                   {"type":"Point","coordinates":[-0.05,0.07]}})");
  ASSERT_EQ(point.status, 0) << point.err;
  EXPECT_EQ(point.out, ".=7////DHAAAAA;\n");
}

TEST(GeoCli, EncodeThenDecodeGivesTheGeometryBack) {
  const char* docs[] = {
      R"({"type":"Point","coordinates":[116.4,39.91]})",
      R"({"type":"LineString","bbox":[-180,-90,180,90],"coordinates":[[116.4,39.91],[116.41,39.9],[-12.34,56.78]]})",
      R"({"type":"MultiLineString","bbox":[0,0,300000,200000],"coordinates":[[[0,0],[300000,200000]],[[5.5,6.5],[7.25,8.75],[1,1]]]})",
      R"({"type":"Polygon","bbox":[12959000,4826000,12960000,4827000.5],"coordinates":[[[12959000,4826000],[12960000,4826000],[12960000,4827000.5],[12959000,4826000]]]})",
      R"({"type":"MultiPolygon","bbox":[0,0,2,2],"coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],[[[1,1],[2,1],[2,2],[1,1]]]]})",
  };
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    const RunResult enc = Tessel({"geo", "encode"}, doc);
    ASSERT_EQ(enc.status, 0) << enc.err;
    const RunResult dec = Tessel({"geo", "decode", "-"}, enc.out);
    ASSERT_EQ(dec.status, 0) << dec.err;
    EXPECT_EQ(json::parse(dec.out), json::parse(doc));
  }
}

TEST(GeoCli, EncodeTakesTheRectangleFromThePointsWithoutBbox) {
  const RunResult enc = Tessel({"geo", "encode"},
                            R"({"type":"LineString","coordinates":[[3,4],[1,9],[2,-1]]})");
  ASSERT_EQ(enc.status, 0) << enc.err;
  const RunResult dec = Tessel({"geo", "decode", "-"}, enc.out);
  EXPECT_EQ(json::parse(dec.out)["bbox"], json::parse("[1,-1,3,9]"));
}

TEST(GeoCli, SimplifyDropsPointsWithinTheLevelTolerance) {
  // Level 18: tolerance 4 m on mv09mc metres. 3.99 from the chord goes, 4 stays.
  const RunResult r = Tessel({"geo", "simplify", "--level", "18", "--system", "mv09mc"},
                          R"({"type":"FeatureCollection","features":[
        {"type":"Feature","properties":{"k":"v"},"geometry":
          {"type":"LineString","coordinates":[[0,0],[10,3.99],[20,0]]}},
        {"type":"Feature","properties":null,"geometry":
          {"type":"MultiLineString","coordinates":[[[0,0],[10,4],[20,0]],[[0,0],[5,0],[9,0]]]}},
        {"type":"Feature","properties":null,"geometry":{"type":"Point","coordinates":[1.234,5]}}]})");
  ASSERT_EQ(r.status, 0) << r.err;
  const json out = json::parse(r.out);
  EXPECT_EQ(out["features"][0]["properties"], json::parse(R"({"k":"v"})"));
  EXPECT_EQ(out["features"][0]["geometry"]["coordinates"], json::parse("[[0,0],[20,0]]"));
  EXPECT_EQ(out["features"][1]["geometry"]["coordinates"],
            json::parse("[[[0,0],[10,4],[20,0]],[[0,0],[9,0]]]"));
  EXPECT_EQ(out["features"][2]["geometry"]["coordinates"], json::parse("[1.234,5]"));
}

TEST(GeoCli, ClipCutsLinesAndPoints) {
  const RunResult r = Tessel({"geo", "clip", "--rect", "0,0,20,20"},
                          R"({"type":"GeometryCollection","geometries":[
        {"type":"LineString","coordinates":[[-10,5],[10,5],[30,5],[30,15],[10,15]]},
        {"type":"MultiPoint","coordinates":[[0,5],[10,5],[20,20],[25,1]]},
        {"type":"Point","coordinates":[30,30]},
        {"type":"LineString","coordinates":[[-10,-10],[-5,30]]}]})");
  ASSERT_EQ(r.status, 0) << r.err;
  const json out = json::parse(r.out);
  // The line leaves the rectangle and comes back: two pieces, not one line
  // joined along the edge.
  EXPECT_EQ(out["geometries"][0],
            json::parse(R"({"type":"MultiLineString","coordinates":[[[0,5],[10,5],[20,5]],[[20,15],[10,15]]]})"));
  EXPECT_EQ(out["geometries"][1]["coordinates"], json::parse("[[10,5]]"));
  EXPECT_EQ(out["geometries"][2], json::parse(R"({"type":"Point","coordinates":[]})"));
  EXPECT_EQ(out["geometries"][3], json::parse(R"({"type":"LineString","coordinates":[]})"));
}

}  // namespace
}  // namespace cli_test
