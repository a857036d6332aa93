/*
 * Runs a per-point conversion or region query over whole coordinate arrays, spread across threads.
 * Both public functions pass two callbacks to one shared loop: one fills the outputs of a usable
 * point, the other writes filler for a point that is NaN or faulty. A fault does not stop the run;
 * the remaining points are still processed and the fault with the lowest index is returned.
 * Workers share the block counter, while results go to the point's own index, so the output arrays
 * need no lock.
 */
#include "ConvertArrays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "Region.h"

namespace tessel_python {
namespace {

using tessel_tool::CoordSystem;
using tessel_tool::Converter;
using _mirvo_vi::_VDPoint;

constexpr size_t kPointsPerThread = 32768;
// Workers take blocks from a shared counter, so that slow points (the
// fading zones, the numeric inverses) do not leave one worker behind.
constexpr size_t kBlock = 4096;
constexpr int kMaxThreads = 64;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fault of a point without NaN, or kind kNone.
BadPoint Check(bool degrees, double lon, double lat, size_t index) {
  // Finiteness is tested before range, so an infinite longitude is reported as not finite rather
  // than out of range. Longitude goes first, so it is the one named when both coordinates have the
  // same kind of fault.
  if (!std::isfinite(lon)) return BadPoint{BadKind::kNotFinite, index, false, lon};
  if (!std::isfinite(lat)) return BadPoint{BadKind::kNotFinite, index, true, lat};
  if (degrees && !(lon >= -180.0 && lon <= 180.0)) return BadPoint{BadKind::kOutOfRange, index, false, lon};
  if (degrees && !(lat >= -90.0 && lat <= 90.0)) return BadPoint{BadKind::kOutOfRange, index, true, lat};
  return BadPoint{};
}

// Runs point(i, p) for every checked point and none(i) for points with NaN
// or a fault, over `threads` workers; returns the first fault.
template <class Point, class None>
BadPoint ForEachPoint(bool degrees, const double* lon, const double* lat, size_t n, int threads,
                      const Point& point, const None& none) {
  std::atomic<size_t> next{0};
  auto work = [&]() {
    BadPoint bad;
    for (;;) {
      // Relaxed order is enough: the atomic add alone gives each block to one worker, and the
      // joins below publish the results.
      const size_t begin = next.fetch_add(kBlock, std::memory_order_relaxed);
      if (begin >= n) break;
      const size_t end = std::min(n, begin + kBlock);
      for (size_t i = begin; i < end; ++i) {
        const double x = lon[i];
        const double y = lat[i];
        // NaN counts as a missing point, not a fault: it gets filler but is never reported.
        if (std::isnan(x) || std::isnan(y)) {
          none(i);
          continue;
        }
        const BadPoint b = Check(degrees, x, y, i);
        if (b.kind != BadKind::kNone) {
          none(i);
          if (bad.kind == BadKind::kNone || i < bad.index) bad = b;
          continue;
        }
        point(i, _VDPoint{x, y});
      }
    }
    return bad;
  };
  // More workers than blocks would sit idle: 10000 points make 3 blocks, so a request for 8
  // threads gives 3 workers.
  const int workers = static_cast<int>(
      std::min<size_t>(static_cast<size_t>(ChooseThreads(n, threads)), (n + kBlock - 1) / kBlock));
  // One slot per worker, sized before any thread starts so that no slot moves. At least one is
  // needed because the calling thread fills slot 0 even when n is 0.
  std::vector<BadPoint> found(static_cast<size_t>(std::max(workers, 1)));
  std::vector<std::thread> pool;
  for (int w = 1; w < workers; ++w) {
    try {
      pool.emplace_back([&work, &found, w] { found[static_cast<size_t>(w)] = work(); });
    } catch (const std::system_error&) {
      break;  // no more threads: the calling thread takes the rest
    }
  }
  found[0] = work();
  for (std::thread& t : pool) t.join();
  BadPoint first;
  for (const BadPoint& b : found) {
    if (b.kind != BadKind::kNone && (first.kind == BadKind::kNone || b.index < first.index)) first = b;
  }
  return first;
}

}  // namespace

int ChooseThreads(size_t n, int requested) {
  if (requested > 0) return std::min(requested, kMaxThreads);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Rounds down: 100000 points want 3 threads, and fewer than 65536 stay on the calling thread.
  const size_t wanted = std::max<size_t>(1, n / kPointsPerThread);
  return static_cast<int>(std::min<size_t>({wanted, cores, static_cast<size_t>(kMaxThreads)}));
}

BadPoint ConvertPoints(CoordSystem from, CoordSystem to, const double* lon, const double* lat,
                       double* outLon, double* outLat, size_t n, int threads) {
  const Converter convert(from, to);
  // Range limits apply to degrees only, so kMv09mc input is checked just for finiteness.
  return ForEachPoint(
      from != CoordSystem::kMv09mc, lon, lat, n, threads,
      [&](size_t i, const _VDPoint& p) {
        const _VDPoint q = convert(p);
        outLon[i] = q.x;
        outLat[i] = q.y;
      },
      [&](size_t i) {
        outLon[i] = kNaN;
        outLat[i] = kNaN;
      });
}

BadPoint WherePoints(RegionShift shift, const double* lon, const double* lat, size_t n,
                     const RegionArrays& out, int threads) {
  return ForEachPoint(
      true, lon, lat, n, threads,
      [&](size_t i, const _VDPoint& p) {
        const tessel_tool::RegionReport r =
            shift == RegionShift::kGcj ? tessel_tool::WhereGcjShift(p) : tessel_tool::WhereMvShift(p);
        out.rule[i] = static_cast<int8_t>(r.rule);
        out.fraction[i] = r.fraction;
        out.appliedMetres[i] = r.appliedMetres;
        out.fullMetres[i] = r.fullMetres;
        out.borderMetres[i] = r.borderMetres;
      },
      [&](size_t i) {
        // An integer cannot hold NaN, so -1 marks a point without a rule.
        out.rule[i] = -1;
        out.fraction[i] = kNaN;
        out.appliedMetres[i] = kNaN;
        out.fullMetres[i] = kNaN;
        out.borderMetres[i] = kNaN;
      });
}

}  // namespace tessel_python
