// Bad input and usage errors: one message on stderr, nothing on stdout (a
// CSV stream keeps only the lines before the bad one, see convert tests),
// status 2 for bad input, 64 for usage errors, 66 for an unreadable file.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace cli_test {
namespace {

// This is the tail shared by the expected messages of the malformed `geo decode` rows. It begins
// with a space because it is appended directly to the detail, as in "...at offset 0: the text is
// empty" + kShape. It is a std::string rather than a char pointer so that `"literal" + kShape`
// concatenates. A change to the tool's wording of this hint needs only this one edit.
const std::string kShape =
    " (expected '.<13-char point>;' or '.<min point>;|.<max point>;|<body>')";

TEST(BadInputCli, EveryCaseGivesOneMessageAndItsStatus) {
  // These are the leading arguments common to the `convert` rows built by the helper below. Rows
  // that test --from or --to themselves spell out their whole argument list instead.
  const std::string conv[] = {"convert", "--from", "wgs84", "--to", "gcj02"};
  // Builds the argument list of one `convert` row. The list is taken by value so that a braced
  // list in the table can initialise it directly, and `convert({})` gives an empty one, which
  // leaves the tool to read its points from stdin. Capturing `conv` by reference is enough because
  // the helper is used only inside this test body.
  auto convert = [&conv](std::vector<std::string> more) {
    // Each call starts from a new copy, so the arguments one row adds do not show up in the next.
    std::vector<std::string> a(std::begin(conv), std::end(conv));
    // The row's own arguments go last, behind the complete --from and --to pairs: convert({"400",
    // "1"}) becomes convert --from wgs84 --to gcj02 400 1.
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  // Rows are filled by position, so a field added anywhere but at the end shifts every row. Each
  // row carries its own status; the group headings in the table have no effect, and the "crs" row
  // expects 64 although it stands among the rows for 2. Two literals need care when edited:
  // "\xff\xfe" "A" is split because A is a hex digit and would join the escape, and the input with
  // a NUL byte passes its length, 15 + 1 + 4 = 20, because construction from a plain literal would
  // stop at the NUL.
  const struct {
    // The arguments exclude the program name, which the runner puts in front. An empty list
    // therefore runs the tool with no arguments at all.
    std::vector<std::string> args;
    // This is everything the tool finds on stdin. It is supplied even when the arguments already
    // hold the data, in which case it is mostly empty. For `geo decode` the argument "-" takes the
    // geometry from here.
    std::string input;
    // The runner reports death by a signal as 128 plus the signal number, so a crash cannot pass
    // for one of the expected 2, 64 or 66.
    int status;
    std::string message;  // the whole of stderr after "tessel: ", up to the first line feed
  } cases[] = {
      // Bad input: 2.
      {{"convert", "--from", "xy99ll", "--to", "gcj02", "1", "2"}, "", 2,
       "unknown coordinate system 'xy99ll' for --from (expected wgs84, gcj02, mv09ll or mv09mc)"},
      {{"convert", "--from", "wgs84", "--to", "qq12mc", "1", "2"}, "", 2,
       "unknown coordinate system 'qq12mc' for --to (expected wgs84, gcj02, mv09ll or mv09mc)"},
      {convert({"116.4x", "39.9"}), "", 2, "malformed longitude (or x) '116.4x'"},
      {convert({"116.4", "nan"}), "", 2, "malformed latitude (or y) 'nan'"},
      {convert({"inf", "1"}), "", 2, "malformed longitude (or x) 'inf'"},
      {convert({"0x10", "1"}), "", 2, "malformed longitude (or x) '0x10'"},
      {convert({"1e999", "1"}), "", 2, "malformed longitude (or x) '1e999'"},
      {convert({"", "1"}), "", 2, "malformed longitude (or x) ''"},
      {convert({}), "1,2\n3;4\n", 2, "line 2: expected 'lon,lat' with two numbers, got '3;4'"},
      {convert({}), "1,2\n\n7\n", 2, "line 3: expected 'lon,lat' with two numbers, got '7'"},
      {convert({}), "x,y\n1,2,3\n1,y\n", 2, "line 3: expected 'lon,lat' with two numbers, got '1,y'"},
      {convert({"--geojson"}), "{\"type\":", 2,
       "malformed GeoJSON: parse error at line 1, column 9: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {convert({"--geojson"}), "{\"type\":\"Circle\",\"coordinates\":[1,2]}", 2,
       "malformed GeoJSON: the document has the unknown type \"Circle\""},
      {convert({"--geojson"}), "{\"type\":\"LineString\",\"coordinates\":[[1,2],[3,\"4\"]]}", 2,
       "malformed GeoJSON: the geometry.coordinates[1] is not a position [x, y]"},
      {convert({"--geojson"}), "[1,2]", 2, "malformed GeoJSON: the document is not an object"},
      {convert({"--geojson"}), "{\"type\":\"Feature\",\"properties\":{}}", 2,
       "malformed GeoJSON: the document has no \"geometry\""},
      {convert({"--geojson"}),
       "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"geometry\":null},"
       "{\"type\":\"Feature\",\"properties\":{}}]}",
       2, "malformed GeoJSON: features[1] has no \"geometry\""},
      {convert({"--geojson"}), "{\"type\":\"FeatureCollection\",\"features\":[7]}", 2,
       "malformed GeoJSON: features[0] is not an object"},
      {convert({"--geojson"}), "{\"type\":\"Point\",\"coordinates\":[1e400,1]}", 2,
       "malformed GeoJSON: number overflow parsing '1e400'"},
      // Nesting that would exhaust the stack of the document walks.
      {convert({"--geojson"}),
       "{\"type\":\"Feature\",\"properties\":" + std::string(100000, '[') +
           std::string(100000, ']') + ",\"geometry\":null}",
       2, "malformed GeoJSON: nested deeper than 256 levels"},
      // Out of range for degrees (mv09mc metres are not checked).
      {convert({"116.4", "95"}), "", 2, "latitude 95 is outside -90..90"},
      {convert({"400", "1"}), "", 2, "longitude 400 is outside -180..180"},
      {convert({}), "1,2\n400,1\n", 2, "line 2: longitude 400 is outside -180..180, got '400,1'"},
      {convert({}), "1,2\n1,-90.5\n", 2, "line 2: latitude -90.5 is outside -90..90, got '1,-90.5'"},
      {convert({"--geojson"}), "{\"type\":\"Point\",\"coordinates\":[1,95]}", 2,
       "the geometry.coordinates (position 0): latitude 95 is outside -90..90"},
      {{"geo", "clip", "--rect", "0,0,1,1"},
       "{\"type\":\"LineString\",\"coordinates\":[[0,0],[200,0]]}", 2,
       "the geometry.coordinates[1]: not longitude/latitude degrees (beyond +/-180, +/-90); for "
       "mv09mc metres say --system mv09mc"},
      // Bytes that are not UTF-8 would be swallowed by the library's decoder.
      {{"sign", "a=1&b=\xffX&c=3"}, "", 2, "invalid UTF-8 at byte offset 6 of the parameters"},
      {{"sign", "a=1", "--key", "\xc0\x80"}, "", 2, "invalid UTF-8 at byte offset 0 of the key"},
      {{"sort", "b=\xc3&a=1"}, "", 2, "invalid UTF-8 at byte offset 2 of the parameters"},
      {{"sort", "a=\xed\xa0\x80"}, "", 2, "invalid UTF-8 at byte offset 2 of the parameters"},
      {{"urlencode", "\xff\xfe" "A"}, "", 2, "invalid UTF-8 at byte offset 0 of the text"},
      {{"urlencode", "ok \xf4\x90\x80\x80"}, "", 2, "invalid UTF-8 at byte offset 3 of the text"},
      {{"where", "85", "95"}, "", 2, "latitude 95 is outside -90..90"},
      {{"where", "--from", "mv09mc", "1", "2"}, "", 2, "where takes --from wgs84 or gcj02, not 'mv09mc'"},
      {{"geo", "simplify", "--level", "12"},
       "{\"type\":\"LineString\",\"crs\":{\"type\":\"name\",\"properties\":{\"name\":\"EPSG:32650\"}},"
       "\"coordinates\":[]}",
       64,
       "the document's \"crs\" ('EPSG:32650') is not one the tool knows; say --system wgs84 "
       "(degrees) or --system mv09mc (metres)"},
      {{"geo", "decode", "not a geometry"}, "", 2,
       "malformed geometry string at offset 0: expected '.', found 'n'" + kShape},
      {{"geo", "decode", ".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;"}, "", 2,
       "malformed geometry string at offset 31: the text ends where '|' belongs" + kShape},
      {{"geo", "decode", ".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;|-=AAAAAAAAAA!AkBAAAAAA;"}, "", 2,
       "malformed geometry string at offset 44: '!' is not a token character" + kShape},
      {{"geo", "decode", "-"}, "", 2, "malformed geometry string at offset 0: the text is empty" + kShape},
      // The library's reader is lenient; the tool wants the whole text to be the geometry.
      {{"geo", "decode", ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg"}, "", 2,
       "malformed geometry string at offset 54: the last part has no closing ';'" + kShape},
      {{"geo", "decode", ".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;|-=AAAAAAAAAAAAkBAAAAAA;=kBAAAAkBAAAAAAAAkBAg"}, "",
       2, "malformed geometry string at offset 76: the last part has no closing ';'" + kShape},
      {{"geo", "decode", "-"}, std::string(".=7////DHAAAAA;\0junk", 20), 2,
       "malformed geometry string at offset 15: expected '|', found a NUL byte" + kShape},
      {{"geo", "decode", ".=7////DHAAAAA;x"}, "", 2,
       "malformed geometry string at offset 15: expected '|', found 'x'" + kShape},
      {{"geo", "decode", ".=7////DHAAAAAx"}, "", 2,
       "malformed geometry string at offset 14: expected ';', found 'x'" + kShape},
      {{"geo", "encode"}, "{\"type\":\"MultiPoint\",\"coordinates\":[[1,2],[3,4]]}", 2,
       "the geometry: a geometry string holds one point, lines or polygons, not a MultiPoint"},
      {{"geo", "encode"},
       "{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]}", 2,
       "the geometry: a polygon with holes has no geometry-string form (one ring per polygon)"},
      {{"geo", "encode"}, "{\"type\":\"Point\",\"coordinates\":[30000000,1]}", 2,
       "the geometry.coordinates: coordinate out of range (at most +/-21474836.47)"},
      {{"geo", "encode"}, "{\"type\":\"FeatureCollection\",\"features\":[]}", 2,
       "a geometry string holds one geometry; the document has 0"},
      {{"geo", "encode"}, "{\"type\":\"Polygon\",\"coordinates\":[]}", 2,
       "the geometry: nothing to encode, the geometry has no points"},
      {{"geo", "encode"}, "{\"type\":\"LineString\",\"coordinates\":[]}", 2,
       "the geometry: nothing to encode, the geometry has no points"},
      {{"geo", "encode"}, "{\"type\":\"MultiLineString\",\"coordinates\":[[],[]]}", 2,
       "the geometry: nothing to encode, the geometry has no points"},
      {{"geo", "simplify", "--level", "high"}, "{}", 2, "malformed level 'high'"},
      {{"geo", "simplify", "--level", "0"}, "{}", 2, "level 0 is outside 1-22"},
      {{"geo", "clip", "--rect", "0,0,1"}, "{}", 2,
       "malformed rectangle '0,0,1' (expected XMIN,YMIN,XMAX,YMAX)"},
      {{"geo", "clip", "--rect", "5,0,1,1"}, "{}", 2,
       "rectangle '5,0,1,1' has XMIN > XMAX or YMIN > YMAX"},
      {{"geo", "clip", "--rect", "0,0,1,1"},
       "{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[4,0],[4,4],[0,0]]]}", 2,
       "the geometry: polygons are not clipped (clip cuts lines and points)"},
      {{"geo", "clip", "--rect", "0,0,1,1"}, "{\"type\":\"LineString\",\"coordinates\":[[0,0]]}",
       2, "the geometry: the line cannot be clipped (a line needs two points)"},
      // Usage errors: 64.
      {{}, "", 64, "A subcommand is required"},
      {{"reproject"}, "", 64,
       "unknown command 'reproject' (expected convert, where, geo, sign, sort, urlencode, token or "
       "digest)"},
      {{"geo", "unpack", "x"}, "", 64,
       "unknown command 'geo unpack' (expected decode, encode, simplify or clip)"},
      {{"convert", "--to", "gcj02", "1", "2"}, "", 64, "--from is required"},
      {convert({"116.4"}), "", 64, "convert takes LON LAT, or input files (none: stdin)"},
      {convert({"1", "2", "3"}), "", 64, "convert takes LON LAT, or input files (none: stdin)"},
      {convert({"1", "2", "--geojson"}), "", 64,
       "--geojson, --csv and --skip-bad apply to streams, not to LON LAT"},
      {convert({"--geojson", "--skip-bad"}), "", 64,
       "--skip-bad applies to CSV streams, not to --geojson"},
      {convert({"--precision", "16"}), "", 64, "--precision takes 0 to 15 decimal places"},
      {convert({"--delimiter", "pipe"}), "", 64, "--delimiter takes comma, tab or semicolon, not 'pipe'"},
      {convert({"--lon", "2", "--lat", "2"}), "1,2\n", 64, "--lon and --lat name the same column"},
      {convert({"--geojson", "--csv"}), "", 64, "--geojson excludes --csv"},
      {convert({"--geojson", "--explain"}), "", 64,
       "--explain applies to CSV streams, not to --geojson"},
      {{"geo"}, "", 64, "A subcommand is required"},
      {{"geo", "decode"}, "", 64, "geometry is required"},
      {{"geo", "simplify"}, "", 64, "simplify takes --level L or --tolerance METRES (one of them)"},
      {{"geo", "simplify", "--level", "3", "--tolerance", "5"}, "", 64,
       "simplify takes --level L or --tolerance METRES (one of them)"},
      {{"sign"}, "", 64, "params is required"},
      {{"sign", "--opra", "--key", "k", "a=1"}, "", 64, "--key excludes --opra"},
      {{"sign", "--opra", "--new", "a=1"}, "", 64, "--new excludes --opra"},
      // An input file that cannot be read: 66.
      {{"digest", "/nonexistent/file"}, "", 66, "cannot open /nonexistent/file: No such file or directory"},
      {convert({"/nonexistent/a.csv", "/nonexistent/b.csv"}), "", 66,
       "cannot open /nonexistent/a.csv: No such file or directory"},
      {{"geo", "encode", "/nonexistent/file"}, "", 66,
       "cannot open /nonexistent/file: No such file or directory"},
  };
  // The rows are independent processes and share no state. A failed EXPECT lets the loop go on to
  // the next row, whereas the failed ASSERT below leaves the test function, so the rows after it
  // are not run.
  for (const auto& c : cases) {
    // Failures inside the loop all point at the same few source lines, so the trace is what
    // identifies the row. It holds the full input, which for the deep nesting row means more than
    // 200000 characters of output on a failure.
    SCOPED_TRACE(testing::PrintToString(c.args) + " < " + c.input);
    const RunResult r = Tessel(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    // The prefix "tessel: " is 8 characters long. This has to be an ASSERT: with fewer than 8
    // characters in stderr, the substr(8, ...) that follows would throw std::out_of_range. The
    // compare itself accepts an empty string and simply reports a difference.
    ASSERT_EQ(r.err.compare(0, 8, "tessel: "), 0) << r.err;
    // The count is the position of the line feed less the prefix: for "tessel: --from is
    // required\n" the line feed is at 26, and 26 - 8 = 18 is the length of the message. Without a
    // line feed, npos - 8 is still larger than the text, so the whole rest is compared and the
    // line count below fails instead. The comparison is for equality, so added or missing words
    // fail too.
    EXPECT_EQ(r.err.substr(8, r.err.find('\n') - 8), c.message);
    // One message: usage errors add one hint line, nothing else follows.
    const size_t lines = static_cast<size_t>(std::count(r.err.begin(), r.err.end(), '\n'));
    // Two lines are accepted only when the status is 64 and the hint is really there; a usage
    // error without the hint must be a single line. For status 2 or 66 the answer is 1 whatever
    // stderr holds, so a hint line after a bad input message fails. Line feeds are counted, not
    // pieces of text, so a message that does not end its line counts as 0 and fails as well.
    EXPECT_EQ(lines, c.status == 64 && r.err.find("Run 'tessel --help'") != std::string::npos ? 2u : 1u)
        << r.err;
    if (c.input.find("1,2") == std::string::npos) {
      EXPECT_EQ(r.out, "") << "partial output";
    }
  }
}

}  // namespace
}  // namespace cli_test
