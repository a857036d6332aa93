// ClipLine / ClipPoints: the pieces of a line inside a rectangle stay apart,
// and the points that stay are the input doubles.
#include "ClipPieces.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cli_test {
namespace {

using _mirvo_vi::_VDPoint;
using tessel_tool::ClipRect;
using tessel_tool::ClipStatus;
using tessel_tool::CoordUnits;
using tessel_tool::DLine;

// Writes a list of pieces as one string, with square brackets around each piece, so two pieces
// never compare equal to the same points joined into one. std::to_string prints six decimals, so
// differences below about 1e-6 do not show; an empty list gives "".
std::string Text(const std::vector<DLine>& pieces) {
  std::string s;
  for (const DLine& piece : pieces) {
    s += "[";
    for (const _VDPoint& p : piece) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    s += "]";
  }
  return s;
}

// In the first case the line goes out through x = 20 between (10,5) and (30,5) and comes in again
// between (30,15) and (10,15). The cuts (20,5) and (20,15) therefore end one piece and start the
// next, with no edge drawn between them along the border.
TEST(ClipPieces, LinesComeBackAsTheirInsidePieces) {
  const struct {
    const char* name;
    DLine line;
    ClipRect rect;
    std::vector<DLine> pieces;
  } cases[] = {
      {"leaves and comes back",
       {{-10, 5}, {10, 5}, {30, 5}, {30, 15}, {10, 15}},
       {0, 0, 20, 20},
       {{{0, 5}, {10, 5}, {20, 5}}, {{20, 15}, {10, 15}}}},
      {"zigzag across the top edge",
       {{1, 0}, {4, 0}, {4, 5}, {1, 5}, {1, 10}, {4, 10}},
       {0, 0, 5, 7},
       {{{1, 0}, {4, 0}, {4, 5}, {1, 5}, {1, 7}}}},
      {"three visits",
       {{1, -1}, {1, 1}, {2, 1}, {2, -1}, {3, -1}, {3, 1}, {4, 1}, {4, -1}},
       {0, 0, 5, 5},
       {{{1, 0}, {1, 1}, {2, 1}, {2, 0}}, {{3, 0}, {3, 1}, {4, 1}, {4, 0}}}},
      {"wholly inside", {{1, 1}, {2, 2}, {3, 1}}, {0, 0, 5, 5}, {{{1, 1}, {2, 2}, {3, 1}}}},
      {"along an edge (edges are inside)", {{0, 0}, {5, 0}}, {0, 0, 5, 5}, {{{0, 0}, {5, 0}}}},
      {"wholly outside", {{-10, -10}, {-5, 30}}, {0, 0, 20, 20}, {}},
      {"touches a corner only", {{-1, 1}, {1, -1}}, {0, 0, 5, 5}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DLine> pieces;
    // A line with nothing inside is still kOk with no pieces. The corner case meets the rectangle
    // only at (0,0), and a single point makes no piece.
    ASSERT_EQ(tessel_tool::ClipLine(c.line, c.rect, CoordUnits::kMetres, &pieces), ClipStatus::kOk);
    EXPECT_EQ(Text(pieces), Text(c.pieces));
  }
}

// The second vertex has ten decimals, finer than the 1e-7 grid, so the exact comparisons would
// fail if kept vertices were read back from grid coordinates.
TEST(ClipPieces, DegreePointsThatStayAreBitIdentical) {
  const DLine line = {{116.404, 39.915}, {116.4051234567, 39.9161234567}, {116.5, 40.5}};
  std::vector<DLine> pieces;
  ASSERT_EQ(tessel_tool::ClipLine(line, {116.0, 39.0, 116.45, 40.0}, CoordUnits::kDegrees, &pieces),
            ClipStatus::kOk);
  // The size checks are ASSERTs because the lines after them index into the vectors.
  ASSERT_EQ(pieces.size(), 1u);
  ASSERT_EQ(pieces[0].size(), 3u);
  EXPECT_EQ(pieces[0][0].x, 116.404);
  EXPECT_EQ(pieces[0][0].y, 39.915);
  EXPECT_EQ(pieces[0][1].x, 116.4051234567);
  EXPECT_EQ(pieces[0][1].y, 39.9161234567);
  // The crossing of y = 40, on the 1e-7 degree grid.
  EXPECT_NEAR(pieces[0][2].y, 40.0, 1e-7);
  // Interpolates x along the last segment at y = 40, about 116.4188. That is below xmax = 116.45,
  // so the line leaves through the top edge, not the right one.
  EXPECT_NEAR(pieces[0][2].x, 116.4051234567 + (40.0 - 39.9161234567) * (116.5 - 116.4051234567) /
                                                   (40.5 - 39.9161234567),
              2e-7);

  // ClipPoints filters vertices and adds no crossing, so the same input gives two points here
  // against three from ClipLine.
  DLine inside;
  ASSERT_EQ(tessel_tool::ClipPoints(line, {116.0, 39.0, 116.45, 40.0}, CoordUnits::kDegrees, &inside),
            ClipStatus::kOk);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[1].x, 116.4051234567);
}

TEST(ClipPieces, RefusesWhatTheGridCannotHold) {
  std::vector<DLine> pieces;
  DLine points;
  EXPECT_EQ(tessel_tool::ClipLine({{0, 0}}, {0, 0, 1, 1}, CoordUnits::kMetres, &pieces),
            ClipStatus::kTooShort);
  // 300 is refused as a degree value even though clipping would have cut that part of the line
  // away.
  EXPECT_EQ(tessel_tool::ClipLine({{0, 0}, {300, 0}}, {0, 0, 1, 1}, CoordUnits::kDegrees, &pieces),
            ClipStatus::kOutOfRange);
  EXPECT_EQ(tessel_tool::ClipPoints({{3e7, 0}}, {0, 0, 1, 1}, CoordUnits::kMetres, &points),
            ClipStatus::kOutOfRange);
  // Unlike ClipLine, which needs two points, ClipPoints accepts an empty list.
  EXPECT_EQ(tessel_tool::ClipPoints({}, {0, 0, 1, 1}, CoordUnits::kMetres, &points), ClipStatus::kOk);
  EXPECT_TRUE(points.empty());
}

// Invariants on random lines: every piece lies in the rectangle (to a grid
// step), has two points or more, and every input vertex strictly inside the
// rectangle appears in some piece unchanged.
TEST(ClipPieces, RandomLinesGivePiecesInsideTheRectangle) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> coord(-20.0, 20.0);
  const ClipRect rect = {-5.0, -4.0, 6.0, 7.0};
  for (int n = 0; n < 2000; ++n) {
    // 2 to 13 vertices, since a shorter line would return kTooShort.
    DLine line(2 + rng() % 12);
    for (_VDPoint& p : line) p = {coord(rng), coord(rng)};
    std::vector<DLine> pieces;
    ASSERT_EQ(tessel_tool::ClipLine(line, rect, CoordUnits::kDegrees, &pieces), ClipStatus::kOk);
    size_t found = 0;
    for (const DLine& piece : pieces) {
      ASSERT_GE(piece.size(), 2u);
      for (const _VDPoint& p : piece) {
        ASSERT_GE(p.x, rect.xmin - 1e-7);
        ASSERT_LE(p.x, rect.xmax + 1e-7);
        ASSERT_GE(p.y, rect.ymin - 1e-7);
        ASSERT_LE(p.y, rect.ymax + 1e-7);
      }
    }
    for (const _VDPoint& v : line) {
      // Vertices exactly on an edge are skipped; only those strictly inside must come back.
      if (!(v.x > rect.xmin && v.x < rect.xmax && v.y > rect.ymin && v.y < rect.ymax)) continue;
      bool seen = false;
      for (const DLine& piece : pieces) {
        // Compares with == on purpose: a kept vertex must be the input double itself, not a value
        // near it.
        for (const _VDPoint& p : piece) seen = seen || (p.x == v.x && p.y == v.y);
      }
      found += seen ? 1 : 0;
      EXPECT_TRUE(seen) << v.x << "," << v.y;
    }
    (void)found;
  }
}

}  // namespace
}  // namespace cli_test
