// The side-by-side benchmark suite: every row pairs one of our operations
// with the library a user would otherwise pick, run in the same process on
// the same inputs, and states the speed goal for the ratio ours / peer.
//
// Each *_bench.cpp file registers its rows from a Register* function called
// by main (bench_main.cpp); a row whose peer is not available is registered
// as skipped with the reason, so the table still names it. Inputs are built
// once at registration and shared by both sides of the row.
#ifndef TESSEL_BENCH_SUITE_H
#define TESSEL_BENCH_SUITE_H

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

using Body = std::function<void(benchmark::State&)>;

/// No goal: the row is reported only.
constexpr double kReport = -1.0;

/// How both sides of a row are run.
struct RowOptions {
  int threads = 1;           // >1: both sides run from that many threads (wall-clock time)
  bool realTime = false;     // time by the wall clock (waits count) instead of CPU time
  double minTime = 0.0;      // seconds per side; 0 keeps the library's default
  std::string unit = "";     // what one iteration is, shown after the times ("line", "call")
  double maxOursNs = 0.0;    // > 0: the goal is this bound on our time per iteration (ns),
                             // not a ratio; the peer is then shown for scale only
};

/// Registers the row `op`: `ours` and `peer` are run as two benchmarks named
/// "op/ours" and "op/peer"; the table prints ratio ours/peer against `goal`
/// (kReport for none). Call before the benchmarks run.
void AddRow(const std::string& op, Body ours, Body peer, double goal,
            const RowOptions& options = RowOptions());

/// Registers a row whose peer is missing: only `ours` runs, the table says why.
void AddRowWithoutPeer(const std::string& op, Body ours, double goal, const std::string& why,
                       const RowOptions& options = RowOptions());

/// A note printed under the table (input sizes, checks that failed, ...).
void Note(const std::string& text);

/// The build's word size, for rows whose peer differs between builds.
constexpr bool kBuild32 = sizeof(void*) == 4;

// Registration functions, one per benchmark file.
void RegisterContainerBenchmarks();
void RegisterTextBenchmarks();
void RegisterMd5Benchmarks();
void RegisterJsonBenchmarks();
void RegisterSpatialBenchmarks();
void RegisterCoordBenchmarks();
void RegisterLogBenchmarks();
void RegisterWorstCaseBenchmarks();

}  // namespace bench

#endif  // TESSEL_BENCH_SUITE_H
