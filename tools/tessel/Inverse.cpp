#include "Inverse.h"

#include <cmath>

#include "vi/com/util/spatial/CoordSys.h"

namespace tessel_tool {
namespace {

using _mirvo_vi::_VDPoint;

constexpr int kMaxSteps = 30;
constexpr int kMaxDampedSteps = 60;
constexpr double kHalfQuantum = kGcjQuantum / 2.0;
// Where the plain iteration stops farther off than this it has met a jump
// of F, not its unit steps.
constexpr double kStalled = 2.0 * kGcjQuantum;
constexpr double kSmoothRatio = 0.01;
constexpr double kAcceptPredicted = kGcjQuantum / 4.0;

// True when both coordinates are whole GCJ-02 units: F gave the full shift
// there (the faded shift lands between units).
bool OnUnits(const _VDPoint& p) {
  const double x = p.x * 3686400.0, y = p.y * 3686400.0;
  return x == std::floor(x) && y == std::floor(y);
}

// Max-norm: the stop rule is per coordinate (the units are per coordinate).
double ErrorOf(double dx, double dy) { return std::fmax(std::fabs(dx), std::fabs(dy)); }

}  // namespace

_VDPoint GcjToWgs(const _VDPoint& gcj) {
  _VDPoint f = {0.0, 0.0};
  _mirvo_vi::wgsll_to_gcjll(gcj, &f);
  double dx = f.x - gcj.x;
  double dy = f.y - gcj.y;
  if (dx == 0.0 && dy == 0.0) return gcj;  // outside: the shift leaves it
  bool full = OnUnits(f);
  _VDPoint best = gcj;
  double bestError = ErrorOf(dx, dy);
  double lastError = bestError;
  _VDPoint w = {gcj.x - dx, gcj.y - dy};
  for (int step = 1; step < kMaxSteps; ++step) {
    _mirvo_vi::wgsll_to_gcjll(w, &f);
    dx = f.x - gcj.x;
    dy = f.y - gcj.y;
    const double error = ErrorOf(dx, dy);
    if (error < bestError) {
      bestError = error;
      best = w;
    }
    if (error <= kHalfQuantum || error >= lastError) break;
    // Each step shrinks the error by about the ratio r of the last two.
    // Where the full shift applies at both points, F is smooth (r ~ 2e-3
    // in every direction), so the next step lands within r * error, far
    // below a unit after the second conversion: take it without a third.
    // The unit steps of F keep the image within about a unit of g either
    // way. In the border zone the fading varies faster across the border
    // than along it, so r says too little there and the iteration goes on.
    full = full && OnUnits(f);
    const double ratio = error / lastError;
    lastError = error;
    w.x -= dx;
    w.y -= dy;
    if (full && ratio < kSmoothRatio && ratio * error < kAcceptPredicted) return w;
  }
  if (bestError <= kStalled) return best;
  // F jumps at the edges of the territory's boxes (full shift inside, a
  // faded one just outside); a preimage close to an edge makes the plain
  // iteration hop between the two sides forever. Half steps from the best
  // iterate approach it from one side instead (rare: about one point in a
  // million near the border).
  w = best;
  for (int step = 0; step < kMaxDampedSteps; ++step) {
    _mirvo_vi::wgsll_to_gcjll(w, &f);
    dx = f.x - gcj.x;
    dy = f.y - gcj.y;
    const double error = ErrorOf(dx, dy);
    if (error < bestError) {
      bestError = error;
      best = w;
    }
    if (error <= kHalfQuantum) break;
    w.x -= 0.5 * dx;
    w.y -= 0.5 * dy;
  }
  return best;
}

}  // namespace tessel_tool
