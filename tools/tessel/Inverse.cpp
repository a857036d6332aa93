#include "Inverse.h"

#include <cmath>

#include "FullShift.h"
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
constexpr double kAcceptPredicted = kGcjQuantum / 2.0;

// The outer bounds of wgsll_to_gcjll: outside them (and well inside them,
// beyond the border zone) F leaves a point where it is.
constexpr double kMinLon = 72.485732, kMaxLon = 136.30888;
constexpr double kMinLat = -0.006649000000000016, kMaxLat = 54.592257000000004;

// True when both coordinates are whole GCJ-02 units: F gave the full shift
// there (the faded shift lands between units).
bool OnUnits(const _VDPoint& p) {
  const double x = p.x * 3686400.0, y = p.y * 3686400.0;
  return x == std::floor(x) && y == std::floor(y);
}

// Max-norm: the stop rule is per coordinate (the units are per coordinate).
// The errors are finite, so a plain comparison gives what fmax gives,
// without its library call.
double ErrorOf(double dx, double dy) {
  const double ax = std::fabs(dx), ay = std::fabs(dy);
  return ax < ay ? ay : ax;
}

}  // namespace

_VDPoint GcjToWgs(const _VDPoint& gcj) {
  if (!(gcj.x >= kMinLon && gcj.x <= kMaxLon && gcj.y >= kMinLat && gcj.y <= kMaxLat)) {
    return gcj;  // F moves nothing out here, and nothing from inside lands here
  }
  // The start: g less the full shift at g (the library's region test is the
  // dearer half of F, and the first step does not need it). From there
  // every step uses F itself.
  const _VDPoint s0 = FullGcjShift(gcj);
  double lastError = ErrorOf(s0.x - gcj.x, s0.y - gcj.y);
  _VDPoint w = {gcj.x - (s0.x - gcj.x), gcj.y - (s0.y - gcj.y)};
  _VDPoint best = gcj;
  double bestError = INFINITY;
  _VDPoint f = {0.0, 0.0};
  double dx = 0.0, dy = 0.0, lastDx = 0.0, lastDy = 0.0;
  for (int step = 0; step < kMaxSteps; ++step) {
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
    // Where the full shift applies, F is smooth (r ~ 2e-3 in every
    // direction), so the next step lands within r * error, far below a unit
    // after the first conversion: take it without another. The unit steps
    // of F keep the image within about a unit of g either way. In the
    // border zone the fading varies faster across the border than along it,
    // so r says too little there and the iteration goes on.
    const double ratio = error / lastError;
    lastError = error;
    if (OnUnits(f) && ratio < kSmoothRatio && ratio * error < kAcceptPredicted) {
      return _VDPoint{w.x - dx, w.y - dy};
    }
    // In the border zone the errors shrink by a nearly constant factor rho
    // along the shift (the fading weight changes across the border), so
    // the iterates form a geometric series: jump to its limit,
    // w - e / (1 - rho), instead of walking it.
    double stepX = dx, stepY = dy;
    if (step > 0) {
      const double n = lastDx * lastDx + lastDy * lastDy;
      const double rho = n > 0.0 ? (dx * lastDx + dy * lastDy) / n : 0.0;
      if (rho > -0.5 && rho < 0.5) {
        stepX = dx / (1.0 - rho);
        stepY = dy / (1.0 - rho);
      }
    }
    lastDx = dx;
    lastDy = dy;
    w.x -= stepX;
    w.y -= stepY;
  }
  if (bestError <= kStalled) return best;
  // Outside the territory (F(w) = w near g) the steps above end at g
  // itself; a point F leaves is its own preimage.
  _mirvo_vi::wgsll_to_gcjll(gcj, &f);
  if (f.x == gcj.x && f.y == gcj.y) return gcj;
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
