#include "SimplifyLines.h"

#include <algorithm>
#include <cmath>

#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/Simplify.h"

namespace tessel_tool {
namespace {

using _mirvo_vi::_VDPoint;
using _mirvo_vi::_VPoint;
using Array = _mirvo_vi::CVArray<_VPoint, _VPoint>;

constexpr double kHundredths = 100.0;  // smooth_dp reads its points as hundredths
constexpr double kGridLimit = 2147483647.0;

}  // namespace

double LevelTolerance(int level) { return 4.0 * std::ldexp(1.0, 18 - level); }

SimplifyStatus SimplifyLine(const DLine& line, double toleranceMetres, CoordUnits units,
                            DLine* kept) {
  if (line.size() < 3 || !(toleranceMetres > 0.0)) {
    *kept = line;
    return SimplifyStatus::kOk;
  }
  // Mercator metres, relative to the first point (smaller numbers fit the
  // grid at a finer step).
  std::vector<_VDPoint> m(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    m[i] = units == CoordUnits::kDegrees ? _mirvo_vi::ll2mc(line[i]) : line[i];
    if (!std::isfinite(m[i].x) || !std::isfinite(m[i].y)) return SimplifyStatus::kOutOfRange;
  }
  const _VDPoint origin = m[0];
  double extent = 0.0;
  for (_VDPoint& p : m) {
    p.x -= origin.x;
    p.y -= origin.y;
    extent = std::max(extent, std::max(std::fabs(p.x), std::fabs(p.y)));
  }
  // smooth_dp's level L stands for T(L) metres; a tolerance t is met by
  // stretching the line by k = T(L) / t first. Of the levels, take the one
  // with the largest stretch that still fits the grid (the finest steps);
  // when even the smallest T does not fit, the line is squeezed to fit and
  // the effective tolerance grows accordingly.
  const double kmax = extent > 0.0 ? kGridLimit / (kHundredths * extent) : 1e300;
  int level = kMaxSimplifyLevel;
  double k = LevelTolerance(level) / toleranceMetres;
  for (int l = kMinSimplifyLevel; l <= kMaxSimplifyLevel; ++l) {
    const double kl = LevelTolerance(l) / toleranceMetres;
    if (kl <= kmax) {
      level = l;
      k = kl;
      break;
    }
  }
  if (k > kmax) k = kmax;
  Array src, dst;
  src.SetSize(static_cast<int>(m.size()));
  if (src.GetSize() != static_cast<int>(m.size())) return SimplifyStatus::kNoMemory;
  std::vector<_VPoint> grid(m.size());
  for (size_t i = 0; i < m.size(); ++i) {
    if (!ToGrid(m[i].x * k, kHundredths, &grid[i].x) || !ToGrid(m[i].y * k, kHundredths, &grid[i].y)) {
      return SimplifyStatus::kOutOfRange;
    }
    src[static_cast<int>(i)] = grid[i];
  }
  const int n = _mirvo_vi::smooth_dp(src, dst, level);
  if (n < 0) return SimplifyStatus::kNoMemory;
  // The kept points are a subsequence of the input: walk both to hand back
  // the input doubles.
  kept->clear();
  size_t at = 0;
  for (int i = 0; i < dst.GetSize(); ++i) {
    const _VPoint q = dst[i];
    while (at < grid.size() && !(grid[at].x == q.x && grid[at].y == q.y)) ++at;
    if (at == grid.size()) break;
    kept->push_back(line[at++]);
  }
  return SimplifyStatus::kOk;
}

}  // namespace tessel_tool
