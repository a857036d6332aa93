// Coordinate conversions against a straightforward implementation of the
// same formulas with std::sin (coord_ref.cpp), per call, on the same points:
// inside a box, in the fading zone along the border, and (MV-09 -> GCJ-02)
// through the corner search; and the Mercator grid both ways. MV-09 points
// that have no GCJ-02 preimage (the inverse ends in its grid search) are
// held to an absolute bound per call, with the in-box call for scale.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "coord_ref.h"
#include "inputs.h"
#include "suite.h"
#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/RegionTables.h"

namespace bench {
namespace {

using _mirvo_vi::_VDPoint;
using Points = std::vector<_VDPoint>;
using Convert = int (*)(const _VDPoint&, _VDPoint*);

constexpr size_t kPoints = 256;  // a power of two: the index wraps with a mask

Body PerCall(std::shared_ptr<const Points> pts, Convert f) {
  return [pts, f](benchmark::State& state) {
    const size_t mask = pts->size() - 1;
    size_t i = 0;
    _VDPoint out = {0.0, 0.0};
    for (auto _ : state) {
      f((*pts)[i++ & mask], &out);
      benchmark::DoNotOptimize(out);
    }
  };
}

Body PerCallValue(std::shared_ptr<const Points> pts, _VDPoint (*f)(const _VDPoint&)) {
  return [pts, f](benchmark::State& state) {
    const size_t mask = pts->size() - 1;
    size_t i = 0;
    for (auto _ : state) {
      _VDPoint out = f((*pts)[i++ & mask]);
      benchmark::DoNotOptimize(out);
    }
  };
}

// Our results and the reference's must agree, or the row compares two
// different computations.
void CheckClose(const std::string& op, const Points& pts, Convert ours, Convert peer, double tol) {
  double worst = 0;
  for (const _VDPoint& p : pts) {
    _VDPoint a = {0, 0}, b = {0, 0};
    ours(p, &a);
    peer(p, &b);
    worst = std::fmax(worst, std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)));
  }
  if (!(worst <= tol)) Note(op + ": reference differs by up to " + std::to_string(worst) + " degree");
}

std::shared_ptr<const Points> Fill(Points pts) {
  if (pts.empty()) return nullptr;
  Points out(kPoints);
  for (size_t i = 0; i < kPoints; ++i) out[i] = pts[i % pts.size()];
  return std::make_shared<const Points>(std::move(out));
}

void AddConvertRow(const std::string& op, std::shared_ptr<const Points> pts, Convert ours,
                   Convert peer, double tol) {
  if (!pts) {
    Note(op + ": no input points found with the current region tables; row left out");
    return;
  }
  CheckClose(op, *pts, ours, peer, tol);
  RowOptions perCall;
  perCall.unit = "call";
  AddRow(op + " vs std::sin reference", PerCall(pts, ours), PerCall(pts, peer), 1.0, perCall);
}

}  // namespace

void RegisterCoordBenchmarks() {
  Rng rng(5);
  // Inside WGS84 box 0 (eastern China).
  Points wgsIn, wgsFade, gcjIn, gcjFade, mvIn, mvCorner;
  while (wgsIn.size() < kPoints) {
    _VDPoint p = {100.0 + rng.Unit() * 22.0, 23.0 + rng.Unit() * 19.0};
    if (ref::FadeClass(p, true) == 1) wgsIn.push_back(p);
  }
  for (const _VDPoint& p : wgsIn) {
    _VDPoint g, m;
    _mirvo_vi::wgsll_to_gcjll(p, &g);
    if (ref::FadeClass(g, false) == 1) gcjIn.push_back(g);
    _mirvo_vi::gcjll_to_mvll(g, &m);
    if (ref::InMvBox(m)) mvIn.push_back(m);
  }
  // Fading zones: near the ring vertices, outside boxes and ring.
  for (int tries = 0; tries < 200000 && (wgsFade.size() < kPoints || gcjFade.size() < kPoints);
       ++tries) {
    const unsigned k = rng.Below(95);
    const double dx = (rng.Unit() - 0.5) * 0.8, dy = (rng.Unit() - 0.5) * 0.8;
    _VDPoint w = {_mirvo_vi::region::wgs_ring_lng[k] + dx, _mirvo_vi::region::wgs_ring_lat[k] + dy};
    _VDPoint g = {_mirvo_vi::region::gcj_ring_lng[k] + dx, _mirvo_vi::region::gcj_ring_lat[k] + dy};
    if (wgsFade.size() < kPoints && ref::FadeClass(w, true) == 3) wgsFade.push_back(w);
    if (gcjFade.size() < kPoints && ref::FadeClass(g, false) == 3) {
      gcjFade.push_back(g);
      // Its MV-09 image, when outside the MV-09 boxes, makes the inverse
      // conversion run the corner search.
      _VDPoint m, t;
      _mirvo_vi::gcjll_to_mvll(g, &m);
      _mirvo_vi::gcjll_to_mvll(m, &t);
      if (!ref::InMvBox(m) && (std::fabs(m.x - t.x) >= 1e-10 || std::fabs(m.y - t.y) >= 1e-10)) {
        mvCorner.push_back(m);
      }
    }
  }

  AddConvertRow("wgsll_to_gcjll in a box", Fill(wgsIn), _mirvo_vi::wgsll_to_gcjll, ref::WgsToGcj, 1e-5);
  AddConvertRow("wgsll_to_gcjll fading zone", Fill(wgsFade), _mirvo_vi::wgsll_to_gcjll,
                ref::WgsToGcj, 1e-5);
  AddConvertRow("gcjll_to_mvll in a box", Fill(gcjIn), _mirvo_vi::gcjll_to_mvll, ref::GcjToMv, 1e-8);
  AddConvertRow("gcjll_to_mvll fading zone", Fill(gcjFade), _mirvo_vi::gcjll_to_mvll, ref::GcjToMv,
                1e-8);
  AddConvertRow("wgsll_to_mvll in a box", Fill(wgsIn), _mirvo_vi::wgsll_to_mvll, ref::WgsToMv, 1e-5);
  AddConvertRow("wgsll_to_mvll fading zone", Fill(wgsFade), _mirvo_vi::wgsll_to_mvll, ref::WgsToMv,
                1e-5);
  AddConvertRow("mvll_to_gcjll in a box", Fill(mvIn), _mirvo_vi::mvll_to_gcjll, ref::MvToGcj, 1e-8);
  AddConvertRow("mvll_to_gcjll corner search", Fill(mvCorner), _mirvo_vi::mvll_to_gcjll,
                ref::MvToGcj, 1e-5);

  // The strip near 22.55 N, 122.41 E where the faded forward conversion
  // leaves MV-09 points without a preimage: the round trip misses them.
  Points mvStrip;
  for (int tries = 0; tries < 4000 && mvStrip.size() < 16; ++tries) {
    _VDPoint m = {122.36 + rng.Unit() * 0.1, 22.50 + rng.Unit() * 0.1}, g, back;
    if (ref::InMvBox(m)) continue;
    _mirvo_vi::mvll_to_gcjll(m, &g);
    _mirvo_vi::gcjll_to_mvll(g, &back);
    if (std::fabs(back.x - m.x) > 1e-5 || std::fabs(back.y - m.y) > 1e-5) mvStrip.push_back(m);
  }
  if (mvStrip.size() == 16 && !mvIn.empty()) {
    RowOptions bound;
    bound.unit = "call";
    bound.maxOursNs = 1e6;
    auto strip = std::make_shared<const Points>(mvStrip);
    AddRow("mvll_to_gcjll with no preimage vs the same call in a box", PerCall(strip, _mirvo_vi::mvll_to_gcjll),
           PerCall(Fill(mvIn), _mirvo_vi::mvll_to_gcjll), 0.0, bound);
  } else {
    Note("mvll_to_gcjll with no preimage: found " + std::to_string(mvStrip.size()) +
         " of 16 such points; row left out");
  }

  auto ll = std::make_shared<Points>();
  auto mc = std::make_shared<Points>();
  for (size_t i = 0; i < kPoints; ++i) {
    _VDPoint p = {-180.0 + rng.Unit() * 360.0, -80.0 + rng.Unit() * 160.0};
    ll->push_back(p);
    mc->push_back(_mirvo_vi::ll2mc(p));
  }
  RowOptions perCall;
  perCall.unit = "call";
  AddRow("ll2mc vs std reference", PerCallValue(ll, _mirvo_vi::ll2mc), PerCallValue(ll, ref::LlToMc),
         1.0, perCall);
  AddRow("mc2ll vs std reference", PerCallValue(mc, _mirvo_vi::mc2ll), PerCallValue(mc, ref::McToLl),
         1.0, perCall);
}

}  // namespace bench
