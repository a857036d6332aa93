#include "ConvertArrays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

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

struct Job {
  Converter convert;
  bool degrees;
  const double* lon;
  const double* lat;
  double* outLon;
  double* outLat;
  size_t n;
  std::atomic<size_t> next{0};
};

// The fault of a point without NaN, or kind kNone.
BadPoint Check(bool degrees, double lon, double lat, size_t index) {
  if (!std::isfinite(lon)) return BadPoint{BadKind::kNotFinite, index, false, lon};
  if (!std::isfinite(lat)) return BadPoint{BadKind::kNotFinite, index, true, lat};
  if (degrees && !(lon >= -180.0 && lon <= 180.0)) return BadPoint{BadKind::kOutOfRange, index, false, lon};
  if (degrees && !(lat >= -90.0 && lat <= 90.0)) return BadPoint{BadKind::kOutOfRange, index, true, lat};
  return BadPoint{};
}

// Converts blocks until none is left; returns the first bad point it met.
BadPoint Work(Job* job) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  BadPoint bad;
  for (;;) {
    const size_t begin = job->next.fetch_add(kBlock, std::memory_order_relaxed);
    if (begin >= job->n) break;
    const size_t end = std::min(job->n, begin + kBlock);
    for (size_t i = begin; i < end; ++i) {
      const double x = job->lon[i];
      const double y = job->lat[i];
      if (std::isnan(x) || std::isnan(y)) {
        job->outLon[i] = kNaN;
        job->outLat[i] = kNaN;
        continue;
      }
      const BadPoint b = Check(job->degrees, x, y, i);
      if (b.kind != BadKind::kNone) {
        job->outLon[i] = kNaN;
        job->outLat[i] = kNaN;
        if (bad.kind == BadKind::kNone || i < bad.index) bad = b;
        continue;
      }
      const _VDPoint q = job->convert(_VDPoint{x, y});
      job->outLon[i] = q.x;
      job->outLat[i] = q.y;
    }
  }
  return bad;
}

}  // namespace

int ChooseThreads(size_t n, int requested) {
  if (requested > 0) return std::min(requested, kMaxThreads);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t wanted = std::max<size_t>(1, n / kPointsPerThread);
  return static_cast<int>(std::min<size_t>({wanted, cores, static_cast<size_t>(kMaxThreads)}));
}

BadPoint ConvertPoints(CoordSystem from, CoordSystem to, const double* lon, const double* lat,
                       double* outLon, double* outLat, size_t n, int threads) {
  Job job{Converter(from, to), from != CoordSystem::kMv09mc, lon, lat, outLon, outLat, n};
  const int workers = static_cast<int>(
      std::min<size_t>(static_cast<size_t>(ChooseThreads(n, threads)), (n + kBlock - 1) / kBlock));
  std::vector<BadPoint> found(static_cast<size_t>(std::max(workers, 1)));
  std::vector<std::thread> pool;
  for (int w = 1; w < workers; ++w) {
    try {
      pool.emplace_back([&job, &found, w] { found[static_cast<size_t>(w)] = Work(&job); });
    } catch (const std::system_error&) {
      break;  // no more threads: the calling thread takes the rest
    }
  }
  found[0] = Work(&job);
  for (std::thread& t : pool) t.join();
  BadPoint first;
  for (const BadPoint& b : found) {
    if (b.kind != BadKind::kNone && (first.kind == BadKind::kNone || b.index < first.index)) first = b;
  }
  return first;
}

}  // namespace tessel_python
