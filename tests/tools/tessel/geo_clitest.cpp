// tessel geo: geometry strings to GeoJSON and back, simplify and clip.
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "vi/com/util/spatial/CoordSys.h"

namespace cli_test {
namespace {

using nlohmann::json;

// A polyline with rectangle (1000, 1990, 1010, 2000) and the points
// (1000, 2000), (1010, 1990), in hundredths.
constexpr char kLine55[] = ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;";

// The output is compared as text, so the order of the members and the lack of spaces count as
// well. Hundredths become units: 1990 is printed as 19.9, and the rectangle becomes the bbox.
TEST(GeoCli, DecodesThe55CharacterPolyline) {
  ASSERT_EQ(std::string(kLine55).size(), 55u);
  const RunResult r = Tessel({"geo", "decode", kLine55});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"type\":\"LineString\",\"bbox\":[10,19.9,10.1,20],"
            "\"coordinates\":[[10,20],[10.1,19.9]]}\n");
}

// "-" reads the string from stdin, where the line end added below must not disturb the decoding.
// The point has no bbox in its result; the other types do.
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
    // Compared as parsed JSON, so the order of the members does not matter here.
    EXPECT_EQ(json::parse(r.out), json::parse(c.geojson));
  }
}

// The reverse of the first decode test. The document has no bbox, so the rectangle in the string
// comes from the two points. The second run shows that a Feature is reduced to its geometry and
// that "-" means stdin here too.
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

// The values are multiples of 0.01, the unit of the geometry string, so nothing is lost on the
// way. The first line has a bbox much wider than its points, which shows that a given bbox is
// carried along and not computed anew.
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
    // The encoder's output goes in as it is, line end included, as it would through a pipe.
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
  // The smallest and largest x are 1 and 3, and the smallest and largest y are -1 and 9. None of
  // the points holds both limits of a corner, so each axis has to be searched on its own.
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
  // Simplifying touches geometries only; the properties of a feature pass through.
  EXPECT_EQ(out["features"][0]["properties"], json::parse(R"({"k":"v"})"));
  // The middle point is 3.99 m from the chord, just inside the tolerance, and is dropped.
  EXPECT_EQ(out["features"][0]["geometry"]["coordinates"], json::parse("[[0,0],[20,0]]"));
  // A distance of exactly 4 m keeps the point, so only smaller distances drop one. In the second
  // part [5,0] lies on the chord and goes, while the end points stay.
  EXPECT_EQ(out["features"][1]["geometry"]["coordinates"],
            json::parse("[[[0,0],[10,4],[20,0]],[[0,0],[9,0]]]"));
  // A point has nothing to simplify and must not be rounded to hundredths on the way.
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
  // For points the edge counts as outside: [0,5] lies on a side and [20,20] on a corner, and both
  // go.
  EXPECT_EQ(out["geometries"][1]["coordinates"], json::parse("[[10,5]]"));
  // A geometry with nothing left keeps its type and its place in the collection with empty
  // coordinates, so the later ones do not move up.
  EXPECT_EQ(out["geometries"][2], json::parse(R"({"type":"Point","coordinates":[]})"));
  EXPECT_EQ(out["geometries"][3], json::parse(R"({"type":"LineString","coordinates":[]})"));
}

}  // namespace
}  // namespace cli_test

namespace cli_test {
namespace {

// Degree documents keep their digits: points that clip and simplify keep
// come out as they went in (not rounded to 0.01 degree).
TEST(GeoCli, DegreePointsThatStayAreUnchanged) {
  const std::string line =
      R"({"type":"LineString","coordinates":[[116.404,39.915],[116.4123456789,39.9187654321],[116.45,39.95]]})";
  const RunResult clip = Tessel({"geo", "clip", "--rect", "116.3,39.8,116.5,40.0"}, line);
  ASSERT_EQ(clip.status, 0) << clip.err;
  // The rectangle contains the whole line, so every digit must come back.
  EXPECT_EQ(json::parse(clip.out), json::parse(line));
  // Level 22 has a finer tolerance than level 18, and the middle point is far from the chord, so
  // no point may be dropped.
  const RunResult simplify = Tessel({"geo", "simplify", "--level", "22"}, line);
  ASSERT_EQ(simplify.status, 0) << simplify.err;
  EXPECT_EQ(json::parse(simplify.out), json::parse(line));
  // A crossing lies on the edge, to the 1e-7 degree grid.
  const RunResult cut = Tessel({"geo", "clip", "--rect", "116.3,39.8,116.42,40.0"}, line);
  ASSERT_EQ(cut.status, 0) << cut.err;
  const json c = json::parse(cut.out)["coordinates"];
  // The limit 116.42 lies between the second and third point, so two original points and one
  // crossing are left.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[1], json::parse("[116.4123456789,39.9187654321]"));
  // The crossing is computed and may be off by one grid step, unlike the kept points, which are
  // compared exactly.
  EXPECT_NEAR(c[2][0].get<double>(), 116.42, 1e-7);
}

// A level is the same distance on lon/lat as on mv09mc: simplifying the
// degree line keeps the same points as simplifying its Mercator image.
TEST(GeoCli, LevelMeansTheSameDistanceOnDegreesAndMetres) {
  json deg = json::parse(R"({"type":"LineString","coordinates":[]})");
  json mc = deg;
  for (int i = 0; i <= 40; ++i) {
    // A wave of 0.0004 degrees, some 44 m, on points 0.005 degrees apart. It is uneven enough that
    // a tolerance drops some points and keeps others.
    const double lon = 116.3 + 0.005 * i, lat = 39.9 + 0.0004 * std::sin(i * 1.7) + 0.00002 * i;
    deg["coordinates"].push_back({lon, lat});
    // The Mercator line is the image of the same points, made with the library's own projection.
    const _mirvo_vi::_VDPoint m = _mirvo_vi::ll2mc({lon, lat});
    mc["coordinates"].push_back({m.x, m.y});
  }
  for (const char* level : {"12", "14", "16"}) {
    SCOPED_TRACE(level);
    // dump writes doubles so that they read back exactly, so the tool sees the same values as this
    // test.
    const RunResult d = Tessel({"geo", "simplify", "--level", level}, deg.dump());
    const RunResult m = Tessel({"geo", "simplify", "--level", level, "--system", "mv09mc"}, mc.dump());
    ASSERT_EQ(d.status, 0) << d.err;
    ASSERT_EQ(m.status, 0) << m.err;
    const json dk = json::parse(d.out)["coordinates"], mk = json::parse(m.out)["coordinates"];
    // Has to stop here when the counts differ, since the loop indexes both arrays together.
    ASSERT_EQ(dk.size(), mk.size());
    // Makes sure that something was dropped; if every point stayed, the comparison would prove
    // little.
    EXPECT_LT(dk.size(), deg["coordinates"].size());
    for (size_t i = 0; i < dk.size(); ++i) {
      const _mirvo_vi::_VDPoint p = _mirvo_vi::ll2mc({dk[i][0].get<double>(), dk[i][1].get<double>()});
      // Exact equality works because kept points come out unchanged. Comparing x is enough, since
      // the longitude grows with each point and so identifies it.
      EXPECT_EQ(p.x, mk[i][0].get<double>());
    }
  }
  // --tolerance in metres: 4 m is level 18.
  const RunResult t = Tessel({"geo", "simplify", "--tolerance", "4"}, deg.dump());
  const RunResult l = Tessel({"geo", "simplify", "--level", "18"}, deg.dump());
  // Both runs are on degrees, so a tolerance in metres and its level must select the same points.
  EXPECT_EQ(t.out, l.out);
  const RunResult help = Tessel({"geo", "simplify", "--help"});
  EXPECT_NE(help.out.find("Units:"), std::string::npos);
}

// Pieces of a cut part go into the same list as whole parts, in order. The second part leaves at x
// = 10 and returns one unit higher, which gives two pieces and three lines in all.
TEST(GeoCli, ClipKeepsTypesOfEmptyResultsAndPiecesOfMultiLines) {
  const RunResult r = Tessel({"geo", "clip", "--rect", "0,0,10,10"},
                             R"({"type":"MultiLineString","coordinates":[[[1,1],[2,2]],[[-5,5],[5,5],[15,5],[15,6],[5,6]]]})");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["coordinates"],
            json::parse("[[[1,1],[2,2]],[[0,5],[5,5],[10,5]],[[10,6],[5,6]]]"));
  const RunResult none = Tessel({"geo", "clip", "--rect", "0,0,1,1"},
                                R"({"type":"MultiLineString","coordinates":[[[5,5],[6,6]]]})");
  ASSERT_EQ(none.status, 0) << none.err;
  // Nothing being left is not an error: the status is 0 and the type stays MultiLineString with an
  // empty list.
  EXPECT_EQ(json::parse(none.out), json::parse(R"({"type":"MultiLineString","coordinates":[]})"));
}

}  // namespace
}  // namespace cli_test
