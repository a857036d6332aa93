/*
 * Feeds lines and points to the library's simplifier and clippers: std::vector values are copied
 * into the library's arrays or a CComplexPt, processed, and copied back out. Each call builds its
 * own source and result, so calls share nothing. A negative status becomes an exception, bad_alloc
 * for simplifying and invalid_argument for line clipping.
 */
#include "GeometryOps.h"

#include <new>
#include <stdexcept>

#include "vi/com/util/spatial/Clip.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/com/util/spatial/Simplify.h"

namespace tessel_python {
namespace {

using _mirvo_vi::CComplexPt;
using _mirvo_vi::_VPoint;
using Array = _mirvo_vi::CVArray<_VPoint, _VPoint>;

void ToArray(const Line& line, Array* arr) {
  arr->SetSize(static_cast<int>(line.size()));
  // The loop below runs to the array's own size, so without this check a failed allocation would
  // silently shorten the line.
  if (arr->GetSize() != static_cast<int>(line.size())) throw std::bad_alloc();
  for (int i = 0; i < arr->GetSize(); ++i) (*arr)[i] = line[static_cast<size_t>(i)];
}

Line FromArray(const Array& arr) {
  Line line(static_cast<size_t>(arr.GetSize()));
  for (int i = 0; i < arr.GetSize(); ++i) line[static_cast<size_t>(i)] = arr[i];
  return line;
}

CComplexPt ComplexOf(const std::vector<Line>& lines, int type) {
  CComplexPt g;
  for (const Line& line : lines) {
    Array arr;
    ToArray(line, &arr);
    if (g.AddPart(&arr) == 0) throw std::bad_alloc();
  }
  g.SetType(type);
  return g;
}

std::vector<Line> PartsOf(const CComplexPt& g) {
  std::vector<Line> parts;
  for (int i = 0; i < g.GetPartSize(); ++i) parts.push_back(FromArray(*g.GetPart(i)));
  return parts;
}

}  // namespace

Line SimplifyLine(const Line& line, int level) {
  if (level < 1 || level > 22) {
    throw std::invalid_argument("level " + std::to_string(level) + " is outside 1-22");
  }
  // The level is checked before this, so a bad level throws even for a line too short to simplify.
  if (line.size() < 2) return line;
  Array src, dst;
  ToArray(line, &src);
  if (_mirvo_vi::smooth_dp(src, dst, level) < 0) throw std::bad_alloc();
  return FromArray(dst);
}

std::vector<Line> ClipLines(const std::vector<Line>& lines, const _mirvo_vi::tagMBR& rect) {
  const CComplexPt src = ComplexOf(lines, 2);
  CComplexPt dst;
  if (_mirvo_vi::line_clip(&src, rect, &dst) < 0) {
    throw std::invalid_argument("the line cannot be clipped (a line needs two points)");
  }
  return PartsOf(dst);
}

std::vector<Line> ClipPoints(const std::vector<Line>& parts, const _mirvo_vi::tagMBR& rect) {
  const CComplexPt src = ComplexOf(parts, 1);
  CComplexPt dst;
  _mirvo_vi::point_clip(&src, rect, &dst);
  return PartsOf(dst);
}

}  // namespace tessel_python
