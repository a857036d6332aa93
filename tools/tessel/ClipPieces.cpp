/*
 * Clips on the grid but answers in document coordinates: the rectangle and the input points go
 * through ToGrid, the library clips there, and the results are matched back to the input by grid
 * equality. ClipLine feeds the library one segment at a time and joins the stretches that meet
 * into a running piece, while ClipPoints hands over the whole set at once. Both return before
 * clipping when a coordinate does not fit the grid.
 */
#include "ClipPieces.h"

#include "vi/com/util/spatial/Clip.h"
#include "vi/com/util/spatial/ComplexPt.h"

namespace tessel_tool {
namespace {

using _mirvo_vi::_VDPoint;
using _mirvo_vi::_VPoint;
using _mirvo_vi::CComplexPt;
using _mirvo_vi::tagMBR;
using Array = _mirvo_vi::CVArray<_VPoint, _VPoint>;

bool Same(const _VPoint& a, const _VPoint& b) { return a.x == b.x && a.y == b.y; }

bool RectOnGrid(const ClipRect& r, double scale, tagMBR* out) {
  return ToGrid(r.xmin, scale, &out->xmin) && ToGrid(r.ymin, scale, &out->ymin) &&
         ToGrid(r.xmax, scale, &out->xmax) && ToGrid(r.ymax, scale, &out->ymax);
}

bool LineOnGrid(const DLine& line, double scale, std::vector<_VPoint>* out) {
  out->resize(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (!ToGrid(line[i].x, scale, &(*out)[i].x) || !ToGrid(line[i].y, scale, &(*out)[i].y)) {
      return false;
    }
  }
  return true;
}

// A piece worth keeping has two distinct points.
void Close(DLine* piece, std::vector<DLine>* pieces) {
  // One point that differs from the first is enough, so (0,0),(1,0),(0,0) is kept and (5,5),(5,5)
  // is dropped.
  bool length = false;
  for (size_t i = 1; i < piece->size() && !length; ++i) {
    length = (*piece)[i].x != (*piece)[0].x || (*piece)[i].y != (*piece)[0].y;
  }
  if (length) pieces->push_back(std::move(*piece));
  // A moved-from vector has no promised contents; clearing it lets ClipLine rely on piece.empty()
  // for the next piece.
  piece->clear();
}

}  // namespace

ClipStatus ClipLine(const DLine& line, const ClipRect& rect, CoordUnits units,
                    std::vector<DLine>* pieces) {
  if (line.size() < 2) return ClipStatus::kTooShort;
  const double scale = GridScale(units);
  tagMBR r;
  std::vector<_VPoint> grid;
  if (!RectOnGrid(rect, scale, &r) || !LineOnGrid(line, scale, &grid)) {
    return ClipStatus::kOutOfRange;
  }
  // Segment by segment: line_clip of a two-point part returns the segment's
  // inside stretch (both ends possibly moved) or nothing, so where the line
  // leaves and re-enters is seen here and the pieces stay apart.
  DLine piece;
  Array seg;
  seg.SetSize(2);
  if (seg.GetSize() != 2) return ClipStatus::kNoMemory;
  CComplexPt src, dst;
  for (size_t i = 1; i < grid.size(); ++i) {
    const _VPoint& a = grid[i - 1];
    const _VPoint& b = grid[i];
    seg[0] = a;
    seg[1] = b;
    src.Clean();
    if (src.AddPart(&seg) == 0 || src.GetPartContentSize(0) != 2) return ClipStatus::kNoMemory;
    src.SetType(2);
    const int n = _mirvo_vi::line_clip(&src, r, &dst);
    if (n < 0) return ClipStatus::kNoMemory;  // a two-point part always clips
    // Nothing usable is inside. The piece can still be open here when the segment before ended
    // exactly on the edge, since that does not count as leaving.
    if (n == 0 || dst.GetPartContentSize(0) < 2) {
      Close(&piece, pieces);
      continue;
    }
    const _VPoint q0 = dst.GetPartPt(0, 0);
    const _VPoint q1 = dst.GetPartPt(0, dst.GetPartContentSize(0) - 1);
    const bool entered = !Same(q0, a);
    const bool left = !Same(q1, b);
    // With a rectangle of 0..10 and the line (-5,5),(5,5),(15,5), the first segment enters at
    // (0,5) and adds (0,5),(5,5); the second starts where the piece ends, so it adds only (10,5),
    // leaves, and closes one piece of three points.
    if (entered || piece.empty()) {
      Close(&piece, pieces);
      piece.push_back(entered ? _VDPoint{FromGrid(q0.x, scale), FromGrid(q0.y, scale)} : line[i - 1]);
    }
    piece.push_back(left ? _VDPoint{FromGrid(q1.x, scale), FromGrid(q1.y, scale)} : line[i]);
    if (left) Close(&piece, pieces);
  }
  // A line that ends inside the rectangle still has its last piece open.
  Close(&piece, pieces);
  return ClipStatus::kOk;
}

ClipStatus ClipPoints(const DLine& points, const ClipRect& rect, CoordUnits units, DLine* inside) {
  inside->clear();
  if (points.empty()) return ClipStatus::kOk;
  const double scale = GridScale(units);
  tagMBR r;
  std::vector<_VPoint> grid;
  if (!RectOnGrid(rect, scale, &r) || !LineOnGrid(points, scale, &grid)) {
    return ClipStatus::kOutOfRange;
  }
  Array arr;
  arr.SetSize(static_cast<int>(grid.size()));
  if (arr.GetSize() != static_cast<int>(grid.size())) return ClipStatus::kNoMemory;
  for (int i = 0; i < arr.GetSize(); ++i) arr[i] = grid[static_cast<size_t>(i)];
  CComplexPt src, dst;
  if (src.AddPart(&arr) == 0 || src.GetPartContentSize(0) != arr.GetSize()) {
    return ClipStatus::kNoMemory;
  }
  src.SetType(1);
  if (_mirvo_vi::point_clip(&src, r, &dst) < 0) return ClipStatus::kNoMemory;
  // The points kept are a subsequence of the input: walk both to hand back
  // the input doubles.
  const int kept = dst.GetPartContentSize(0);
  size_t at = 0;
  for (int k = 0; k < kept; ++k) {
    const _VPoint q = dst.GetPartPt(0, k);
    while (at < grid.size() && !Same(grid[at], q)) ++at;
    if (at == grid.size()) break;
    // Stepping past the match keeps repeated points apart: for grid points P, Q, P with Q dropped,
    // the two kept points map to inputs 0 and 2.
    inside->push_back(points[at++]);
  }
  return ClipStatus::kOk;
}

}  // namespace tessel_tool
