// Structure of the generated region tables: sizes, the fixed entries, extents,
// the ring being a simple polygon and the boxes lying inside it.

#include "vi/com/util/spatial/RegionTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/CoordSysInternal.h"
#include "vi/com/util/spatial/GeoMath.h"

namespace {

using namespace _mirvo_vi::region;
using _mirvo_vi::_VDPoint;

// Each box takes two neighbouring entries per axis, the minimum at 2 * k and the maximum at 2 * k
// + 1, hence 158 numbers per table.
constexpr int kBoxes = 79;
// The closing vertex is not stored: the last edge runs from vertex 94 back to vertex 0, which is
// why the loops take indices modulo kRing.
constexpr int kRing = 95;

// The loops below index by these constants, so a regenerated table of another length stops the
// build instead of being read out of bounds.
static_assert(sizeof(wgs_box_lng) / sizeof(double) == 2 * kBoxes, "box table size");
static_assert(sizeof(mv_box_lat) / sizeof(double) == 2 * kBoxes, "box table size");
static_assert(sizeof(wgs_ring_lng) / sizeof(double) == kRing, "ring table size");
static_assert(sizeof(gcj_ring_lat) / sizeof(double) == kRing, "ring table size");

struct Box {
  double lng0, lng1, lat0, lat1;
};

Box BoxOf(const double* lng, const double* lat, int k) {
  return {lng[2 * k], lng[2 * k + 1], lat[2 * k], lat[2 * k + 1]};
}

struct Pt {
  double x, y;
};

Pt WgsVertex(int k) { return {wgs_ring_lng[k], wgs_ring_lat[k]}; }

// Winding-number test in the converters' form.
bool InRing(Pt p, const double* xs, const double* ys, int n) {
  // Counts how often the ring winds around p: an upward edge with p on its left adds one, a
  // downward edge with p on its right takes one away.
  int wn = 0;
  // Running k up to n inclusive closes the ring: at k = n the edge goes from vertex n - 1 to
  // xs[0].
  for (int k = 1; k <= n; ++k) {
    const double x0 = xs[k - 1], y0 = ys[k - 1];
    const double x1 = xs[k % n], y1 = ys[k % n];
    const double cross = (x1 - x0) * (p.y - y0) - (y1 - y0) * (p.x - x0);
    // An edge owns its lower end but not its upper one. A vertex level with p is therefore counted
    // once where the ring passes through, and horizontal edges are never counted.
    if (y0 <= p.y) {
      if (y1 > p.y && cross > 0) ++wn;
    } else if (y1 <= p.y && cross < 0) {
      --wn;
    }
  }
  // Non-zero rather than positive, so the answer does not depend on the direction of the ring.
  return wn != 0;
}

// Twice the signed area of triangle abc: positive when it turns counter-clockwise, zero when the
// points are collinear. For (0, 0), (1, 0), (0, 1) it is 1.
double Orient(Pt a, Pt b, Pt c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Tests only the bounding box of ab, so it is valid only for a c already known to be collinear,
// that is after Orient gave 0.
bool OnSegment(Pt a, Pt b, Pt c) {
  return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
         c.y <= std::max(a.y, b.y);
}

// Closed segments pq and uv share a point.
bool Touch(Pt p, Pt q, Pt u, Pt v) {
  // The signs of d1 and d2 tell on which side of uv the ends of pq lie, d3 and d4 the reverse.
  // Opposite signs in both pairs mean a proper crossing.
  const double d1 = Orient(u, v, p), d2 = Orient(u, v, q);
  const double d3 = Orient(p, q, u), d4 = Orient(p, q, v);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  // A zero means an end is on the other segment's line, perhaps beyond its ends, so the box test
  // has to confirm it. This also covers collinear overlaps.
  return (d1 == 0 && OnSegment(u, v, p)) || (d2 == 0 && OnSegment(u, v, q)) ||
         (d3 == 0 && OnSegment(p, q, u)) || (d4 == 0 && OnSegment(p, q, v));
}

TEST(RegionTables, FixedBoxesAreAsGiven) {
  const struct {
    Box wgs, gcj, mv;
  } cases[] = {
      {{98.789081, 122.948721, 22.548416, 42.276971},
       {98.7895, 122.954182, 22.545421, 42.279053},
       {98.795985, 122.960792, 22.551183, 42.284787}},
      {{107.857301, 118.082148, 17.227969, 22.7346},
       {107.860913, 118.087007, 17.226272, 22.731982},
       {107.867379, 118.093451, 17.227969, 22.738314}},
      {{119.126627, 128.021934, 41.292761, 50.741667},
       {119.133165, 128.029533, 41.294917, 50.743316},
       {119.139658, 128.035888, 41.300981, 50.749638}},
      {{79.939914, 99.021873, 30.365133, 42.324913},
       {79.941749, 99.023087, 30.361986, 42.326603},
       {79.948212, 99.029524, 30.368087, 42.332701}},
      {{119.912937, 122.084572, 21.701924, 22.69335},
       {119.916883, 122.08841, 21.699185, 22.690751},
       {119.923388, 122.094977, 21.705055, 22.696452}},
  };
  // The rows stand in table order, so the row number is the box index.
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(k);
    const Box sets[3] = {BoxOf(wgs_box_lng, wgs_box_lat, k), BoxOf(gcj_box_lng, gcj_box_lat, k),
                         BoxOf(mv_box_lng, mv_box_lat, k)};
    const Box want[3] = {c.wgs, c.gcj, c.mv};
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(sets[s].lng0, want[s].lng0);
      EXPECT_EQ(sets[s].lng1, want[s].lng1);
      EXPECT_EQ(sets[s].lat0, want[s].lat0);
      EXPECT_EQ(sets[s].lat1, want[s].lat1);
    }
    ++k;
  }
}

TEST(RegionTables, FixedRingVerticesAreAsGiven) {
  const struct {
    double lng, lat;
  } wgs[] = {{110.389648, 43.216755},
             {105.070224, 42.378597},
             {96.898845, 43.172612},
             {95.617053, 44.421188},
             {93.822557, 45.097508}},
    gcj[] = {{110.3961374, 43.2190351}, {105.0743788, 42.38053385}, {96.8991824, 43.17417589}};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(wgs_ring_lng[k], wgs[k].lng);
    EXPECT_EQ(wgs_ring_lat[k], wgs[k].lat);
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(gcj_ring_lng[k], gcj[k].lng);
    EXPECT_EQ(gcj_ring_lat[k], gcj[k].lat);
  }
}

// Pins the bounding box of each ring and the vertices that reach it. A regenerated ring that moves
// an extreme would no longer fit the outer bounds derived from it.
TEST(RegionTables, Extents) {
  const double* w_lng = wgs_ring_lng;
  const double* w_lat = wgs_ring_lat;
  EXPECT_EQ(*std::min_element(w_lng, w_lng + kRing), 73.185732);
  EXPECT_EQ(*std::max_element(w_lng, w_lng + kRing), 135.60888);
  EXPECT_EQ(*std::min_element(w_lat, w_lat + kRing), 0.693351);
  EXPECT_EQ(*std::max_element(w_lat, w_lat + kRing), 53.892257);
  EXPECT_EQ(*std::min_element(gcj_ring_lng, gcj_ring_lng + kRing), 73.1892532);
  EXPECT_EQ(*std::max_element(gcj_ring_lng, gcj_ring_lng + kRing), 135.6168614);
  EXPECT_EQ(*std::min_element(gcj_ring_lat, gcj_ring_lat + kRing), 0.6939743381);
  EXPECT_EQ(*std::max_element(gcj_ring_lat, gcj_ring_lat + kRing), 53.89420546);

  // The outer bounds are the ring's box widened by 0.7 degree.
  EXPECT_EQ(73.185732 - 0.7, 72.485732);
  // Both sides are doubles, so this shows that the subtraction or addition yields the very same
  // value as the rounded literal.
  EXPECT_EQ(135.60888 + 0.7, 136.30888);

  // Where the extreme vertices sit.
  const int west = static_cast<int>(std::min_element(w_lng, w_lng + kRing) - w_lng);
  // min_element and max_element return the first match; the count checks further down are what
  // make these indices unambiguous.
  const int east = static_cast<int>(std::max_element(w_lng, w_lng + kRing) - w_lng);
  const int south = static_cast<int>(std::min_element(w_lat, w_lat + kRing) - w_lat);
  EXPECT_NEAR(w_lat[west], 39.25, 0.05);
  EXPECT_NEAR(w_lat[east], 48.62, 0.05);
  EXPECT_EQ(w_lat[south], 0.693351);
  // The shifted ring must reach its extremes at the same vertices, so an index found in the WGS84
  // ring is valid in both.
  EXPECT_EQ(gcj_ring_lng[west], 73.1892532);
  EXPECT_EQ(gcj_ring_lng[east], 135.6168614);
  EXPECT_EQ(gcj_ring_lat[south], 0.6939743381);

  // Each extreme is reached by one vertex only.
  EXPECT_EQ(std::count(w_lng, w_lng + kRing, 73.185732), 1);
  EXPECT_EQ(std::count(w_lng, w_lng + kRing, 135.60888), 1);
  EXPECT_EQ(std::count(w_lat, w_lat + kRing, 0.693351), 1);
  EXPECT_EQ(std::count(w_lat, w_lat + kRing, 53.892257), 1);

  // Starts from impossible bounds, then takes minima from the even entries and maxima from the odd
  // ones. The resulting box lies strictly within the ring's extents.
  double lng0 = 1e9, lng1 = -1e9, lat0 = 1e9, lat1 = -1e9;
  for (int k = 0; k < kBoxes; ++k) {
    lng0 = std::min(lng0, wgs_box_lng[2 * k]);
    lng1 = std::max(lng1, wgs_box_lng[2 * k + 1]);
    lat0 = std::min(lat0, wgs_box_lat[2 * k]);
    lat1 = std::max(lat1, wgs_box_lat[2 * k + 1]);
  }
  EXPECT_EQ(lng0, 73.495149);
  EXPECT_EQ(lng1, 135.103133);
  EXPECT_EQ(lat0, 3.767491);
  EXPECT_EQ(lat1, 53.578094);
}

// Strict order excludes empty and inverted boxes. An inverted box would contain nothing, and the
// check that no ring vertex lies in a box would then pass without meaning.
TEST(RegionTables, BoxesAreOrdered) {
  const double* sets[3][2] = {{wgs_box_lng, wgs_box_lat},
                              {gcj_box_lng, gcj_box_lat},
                              {mv_box_lng, mv_box_lat}};
  for (int s = 0; s < 3; ++s) {
    for (int k = 0; k < kBoxes; ++k) {
      SCOPED_TRACE(testing::Message() << "set " << s << " box " << k);
      const Box b = BoxOf(sets[s][0], sets[s][1], k);
      EXPECT_LT(b.lng0, b.lng1);
      EXPECT_LT(b.lat0, b.lat1);
    }
  }
}

TEST(RegionTables, TheSetsDescribeTheSameRegions) {
  // The shifts move points by well under a hundredth of a degree here.
  for (int k = 0; k < 2 * kBoxes; ++k) {
    SCOPED_TRACE(k);
    // Catches rows that slipped against each other between the sets. The first longitude of box 0
    // goes from 98.789081 to 98.7895 to 98.795985, steps of about 0.0004 and 0.0065.
    EXPECT_NEAR(gcj_box_lng[k], wgs_box_lng[k], 0.01);
    EXPECT_NEAR(gcj_box_lat[k], wgs_box_lat[k], 0.01);
    EXPECT_NEAR(mv_box_lng[k], gcj_box_lng[k], 0.02);
    EXPECT_NEAR(mv_box_lat[k], gcj_box_lat[k], 0.02);
  }
  for (int k = 0; k < kRing; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(gcj_ring_lng[k], wgs_ring_lng[k], 0.01);
    EXPECT_NEAR(gcj_ring_lat[k], wgs_ring_lat[k], 0.01);
  }
}

TEST(RegionTables, RingsAreSimple) {
  const double* rings[2][2] = {{wgs_ring_lng, wgs_ring_lat}, {gcj_ring_lng, gcj_ring_lat}};
  for (const auto& r : rings) {
    for (int i = 0; i < kRing; ++i) {
      const Pt a = {r[0][i], r[1][i]}, b = {r[0][(i + 1) % kRing], r[1][(i + 1) % kRing]};
      // Starting at i + 2 leaves out the next edge, which shares vertex i + 1, and visits each
      // pair once. The skip below matters for i = 0 and j = 94, the pair that meets at vertex 0.
      for (int j = i + 2; j < kRing; ++j) {
        if ((j + 1) % kRing == i) continue;  // the edge before i shares vertex i
        const Pt u = {r[0][j], r[1][j]}, v = {r[0][(j + 1) % kRing], r[1][(j + 1) % kRing]};
        EXPECT_FALSE(Touch(a, b, u, v)) << "edges " << i << " and " << j;
      }
    }
  }
}

TEST(RegionTables, RingRunsCounterClockwise) {
  // Shoelace sum, twice the signed area; with x east and y north it is positive for a
  // counter-clockwise ring. A unit square run that way gives 2.
  double twice_area = 0;
  for (int k = 0; k < kRing; ++k) {
    const Pt a = WgsVertex(k), b = WgsVertex((k + 1) % kRing);
    twice_area += a.x * b.y - b.x * a.y;
  }
  EXPECT_GT(twice_area, 0);
}

// Corners inside the ring are not enough, since a notch of the ring could enter through a side. So
// no ring vertex may lie in the box, and no ring edge may touch a side.
TEST(RegionTables, FastPathBoxesLieInsideTheRing) {
  for (int k = 5; k < kBoxes; ++k) {
    SCOPED_TRACE(k);
    const Box b = BoxOf(wgs_box_lng, wgs_box_lat, k);
    // The corners go around the box, so that c[s] and c[(s + 1) % 4] always form a side and never
    // a diagonal.
    const Pt c[4] = {{b.lng0, b.lat0}, {b.lng1, b.lat0}, {b.lng1, b.lat1}, {b.lng0, b.lat1}};
    for (const Pt& p : c) EXPECT_TRUE(InRing(p, wgs_ring_lng, wgs_ring_lat, kRing));
    for (int e = 0; e < kRing; ++e) {
      const Pt a = WgsVertex(e), z = WgsVertex((e + 1) % kRing);
      EXPECT_FALSE(b.lng0 <= a.x && a.x <= b.lng1 && b.lat0 <= a.y && a.y <= b.lat1) << e;
      for (int s = 0; s < 4; ++s) EXPECT_FALSE(Touch(a, z, c[s], c[(s + 1) % 4])) << e;
    }
  }
}

// The full shift of a point by gcj_shift, used as the reference for the tables and for the
// converter.
_VDPoint Gcj(double lng, double lat) {
  _VDPoint out = {0, 0};
  _mirvo_vi::gcj_shift(_VDPoint{lng, lat}, &out);
  return out;
}

// A non-zero status is recorded as a failure, but the value is still returned and the calling test
// goes on.
_VDPoint Mv(_VDPoint gcj) {
  _VDPoint out = {0, 0};
  EXPECT_EQ(_mirvo_vi::mv_encrypt(gcj, &out), 0);
  return out;
}

// Beyond the five given boxes and the given ring vertices, the GCJ-02 and
// MV-09 entries are exactly the library's own shift of the WGS84 ones: the
// box minimum from the (min, min) corner, the maximum from (max, max).
TEST(RegionTables, ShiftedSetsAreTheLibrarysShift) {
  for (int k = 5; k < kBoxes; ++k) {
    SCOPED_TRACE(k);
    const _VDPoint lo = Gcj(wgs_box_lng[2 * k], wgs_box_lat[2 * k]);
    const _VDPoint hi = Gcj(wgs_box_lng[2 * k + 1], wgs_box_lat[2 * k + 1]);
    EXPECT_EQ(gcj_box_lng[2 * k], lo.x);
    EXPECT_EQ(gcj_box_lat[2 * k], lo.y);
    EXPECT_EQ(gcj_box_lng[2 * k + 1], hi.x);
    EXPECT_EQ(gcj_box_lat[2 * k + 1], hi.y);
    // Starts from the GCJ-02 results at full precision, not from table entries, so that no
    // rounding is carried into the second shift.
    const _VDPoint mlo = Mv(lo), mhi = Mv(hi);
    EXPECT_EQ(mv_box_lng[2 * k], mlo.x);
    EXPECT_EQ(mv_box_lat[2 * k], mlo.y);
    EXPECT_EQ(mv_box_lng[2 * k + 1], mhi.x);
    EXPECT_EQ(mv_box_lat[2 * k + 1], mhi.y);
  }
  const double* w_lng = wgs_ring_lng;
  const double* w_lat = wgs_ring_lat;
  const long west = std::min_element(w_lng, w_lng + kRing) - w_lng;
  const long east = std::max_element(w_lng, w_lng + kRing) - w_lng;
  const long south = std::min_element(w_lat, w_lat + kRing) - w_lat;
  const long north = std::max_element(w_lat, w_lat + kRing) - w_lat;
  for (int k = 0; k < kRing; ++k) {
    SCOPED_TRACE(k);
    const _VDPoint g = Gcj(w_lng[k], w_lat[k]);
    // The given values (the first three vertices, the extremes) are the
    // shift rounded to 7 or more significant decimals.
    const bool given_lng = k < 3 || k == west || k == east;
    // Longitude and latitude are judged separately: at the west-most vertex only the longitude is
    // a rounded given value, and its latitude must still match exactly.
    const bool given_lat = k < 3 || k == south || k == north;
    if (given_lng) {
      EXPECT_NEAR(gcj_ring_lng[k], g.x, 5e-8);
    } else {
      EXPECT_EQ(gcj_ring_lng[k], g.x);
    }
    if (given_lat) {
      EXPECT_NEAR(gcj_ring_lat[k], g.y, 5e-8);
    } else {
      EXPECT_EQ(gcj_ring_lat[k], g.y);
    }
  }
}

// The given GCJ-02 boxes are the shift of the given WGS84 boxes rounded to 6
// decimals; the given MV-09 boxes likewise mv_encrypt of the GCJ-02 corners,
// except two minimum latitudes that the tables keep as given (box 0: 22.551183
// where the corner gives 22.551426; box 1: 17.227969, the WGS84 value, where
// the corner gives 17.232446).
TEST(RegionTables, GivenBoxesAreTheShiftRounded) {
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const _VDPoint lo = Gcj(wgs_box_lng[2 * k], wgs_box_lat[2 * k]);
    const _VDPoint hi = Gcj(wgs_box_lng[2 * k + 1], wgs_box_lat[2 * k + 1]);
    // 5e-7 is half a unit in the sixth decimal, the largest error that correct rounding can leave.
    EXPECT_NEAR(gcj_box_lng[2 * k], lo.x, 5e-7);
    EXPECT_NEAR(gcj_box_lat[2 * k], lo.y, 5e-7);
    EXPECT_NEAR(gcj_box_lng[2 * k + 1], hi.x, 5e-7);
    EXPECT_NEAR(gcj_box_lat[2 * k + 1], hi.y, 5e-7);
    const _VDPoint mlo = Mv(lo), mhi = Mv(hi);
    EXPECT_NEAR(mv_box_lng[2 * k], mlo.x, 5e-7);
    EXPECT_NEAR(mv_box_lng[2 * k + 1], mhi.x, 5e-7);
    EXPECT_NEAR(mv_box_lat[2 * k + 1], mhi.y, 5e-7);
    // For the first two boxes the minimum latitude is off by far more than rounding, 0.000243
    // degrees for box 0, so it is compared from box 2 on.
    if (k >= 2) {
      EXPECT_NEAR(mv_box_lat[2 * k], mlo.y, 5e-7);
    }
  }
}

// One row of the probe list: a named place and whether the converter has to shift it or leave it
// alone.
struct Probe {
  std::string name;
  double lng, lat;
  bool shift;
};

// Reads tab-separated rows of name, longitude, latitude and expectation, skipping blank lines and
// lines that start with '#'. A file that cannot be opened gives an empty list, which the caller's
// size check catches; a coordinate that is not a number makes stod throw.
std::vector<Probe> LoadProbes() {
  std::ifstream in(std::string(TESSEL_SOURCE_DIR) + "/data/territory/probes.tsv");
  std::vector<Probe> probes;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Probe p;
    std::string lng, lat, expect;
    std::getline(fields, p.name, '\t');
    std::getline(fields, lng, '\t');
    std::getline(fields, lat, '\t');
    std::getline(fields, expect, '\t');
    p.lng = std::stod(lng);
    p.lat = std::stod(lat);
    // Any other word fails here and is then treated as keep.
    EXPECT_TRUE(expect == "shift" || expect == "keep") << line;
    p.shift = expect == "shift";
    probes.push_back(p);
  }
  return probes;
}

// Returns an empty string when the file cannot be opened; the caller's minimum point count turns
// that into a failure.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every [longitude, latitude] pair of a GeoJSON text (the innermost arrays).
std::vector<Pt> CoordinatePairs(const std::string& text) {
  std::vector<Pt> pts;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '[') continue;
    // In nested arrays the character after an outer bracket is another bracket, so the scan moves
    // on until a number follows directly.
    const char* p = text.c_str() + i + 1;
    if (!(*p == '-' || (*p >= '0' && *p <= '9'))) continue;
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    if (*end != ',') continue;
    const double y = std::strtod(end + 1, &end);
    // Only arrays of exactly two numbers count: [116.4,39.9] is taken, [116.4,39.9,0] is not.
    if (*end != ']') continue;
    pts.push_back({x, y});
  }
  return pts;
}

// The ring encloses every vertex of the territory outlines, each at least
// 20 km (the fading width) from every ring edge.
TEST(RegionTables, RingEnclosesTheTerritoryWithAMargin) {
  const std::vector<Pt> pts = CoordinatePairs(
      ReadFile(std::string(TESSEL_SOURCE_DIR) + "/data/territory/territory-10m.geojson"));
  // Guards the checks below, which would pass on an empty list.
  ASSERT_GT(pts.size(), 15000u);
  int outside = 0;
  double nearest = 1e12;
  for (const Pt& p : pts) {
    if (!InRing(p, wgs_ring_lng, wgs_ring_lat, kRing)) ++outside;
    for (int e = 0; e < kRing; ++e) {
      // Cheap reject first: more than half a degree away in both directions
      // is farther than 20 km at these latitudes.
      const Pt a = WgsVertex(e), b = WgsVertex((e + 1) % kRing);
      // Being outside on one axis is enough to skip the edge. Half a degree is about 55.6 km of
      // latitude, and of longitude still about 32.7 km at 54 degrees north, so nothing within 20
      // km is lost.
      if (p.x < std::min(a.x, b.x) - 0.5 || p.x > std::max(a.x, b.x) + 0.5 ||
          p.y < std::min(a.y, b.y) - 0.5 || p.y > std::max(a.y, b.y) + 0.5)
        continue;
      const _mirvo_vi::Segment s = {{a.x, a.y}, {b.x, b.y}};
      nearest = std::min(nearest, _mirvo_vi::distance(_VDPoint{p.x, p.y}, s));
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GE(nearest, 20000.0);
}

// The west-most and east-most vertices map, through both shifts, onto the
// longitudes from which the MV-09 converter's outer bounds are widened by 0.9.
TEST(RegionTables, ExtremesMatchTheMv09OuterBounds) {
  const double* w_lng = wgs_ring_lng;
  const long west = std::min_element(w_lng, w_lng + kRing) - w_lng;
  const long east = std::max_element(w_lng, w_lng + kRing) - w_lng;
  // The ring vertices are shifted afresh rather than read from the GCJ-02 table, whose rounding of
  // up to 5e-8 would exceed the 5e-9 allowed here.
  EXPECT_NEAR(Mv(Gcj(w_lng[west], wgs_ring_lat[west])).x - 0.9, 72.29566833, 5e-9);
  EXPECT_NEAR(Mv(Gcj(w_lng[east], wgs_ring_lat[east])).x + 0.9, 136.5232863, 5e-9);
}

// Runs the public converter over the listed places. The fixed count makes a truncated or missing
// list fail instead of passing with fewer probes.
TEST(RegionTables, ProbesBehaveAsListed) {
  const std::vector<Probe> probes = LoadProbes();
  ASSERT_EQ(probes.size(), 40u);
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    const _VDPoint in = {p.lng, p.lat};
    _VDPoint out = {0, 0};
    EXPECT_EQ(_mirvo_vi::wgsll_to_gcjll(in, &out), 0);
    if (p.shift) {
      // The full shift: inside a box exactly gcj_shift, inside the ring its
      // displacement added back with weight 1.
      const _VDPoint full = Gcj(p.lng, p.lat);
      EXPECT_NEAR(out.x, full.x, 1e-12);
      EXPECT_NEAR(out.y, full.y, 1e-12);
      // Makes sure the point really moved; with a zero displacement the two comparisons above
      // would hold for an unshifted point.
      EXPECT_GT(std::fabs(out.x - in.x) + std::fabs(out.y - in.y), 1e-4);
    } else {
      // Exact equality: even a faint partial shift fails, so a keep probe has to lie beyond the
      // fading band as well.
      EXPECT_EQ(out.x, in.x);
      EXPECT_EQ(out.y, in.y);
    }
  }
}

}  // namespace
