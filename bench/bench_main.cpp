// Runs the whole suite and prints the comparison table.
//
// Usage: tessel_bench [--tessel_extra_rows=FILE] [Google Benchmark flags]
// With --benchmark_repetitions=N the table takes each side's fastest run.
// FILE holds rows measured outside this process (the Java side of the JNI
// row), one per line: operation TAB ours-ns TAB peer-ns TAB goal (or
// "report"). The normal Google Benchmark console output comes first, the
// table last.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "suite.h"

namespace bench {
namespace {

struct RowEntry {
  std::string op;
  double goal = kReport;
  std::string unit;
  std::string skip;     // why the peer did not run
  bool external = false;
  double ours = -1.0;   // ns per iteration, < 0 while not measured
  double peer = -1.0;
  std::string error;
};

std::vector<RowEntry>& Rows() {
  static std::vector<RowEntry> rows;
  return rows;
}

std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}

struct Side {
  size_t row;
  int which;      // 0 ours, 1 peer
  bool realTime;  // wall clock; otherwise CPU time of the process
};

// Benchmark function name -> its row and side.
std::map<std::string, Side>& Sides() {
  static std::map<std::string, Side> sides;
  return sides;
}

void RegisterSide(const std::string& name, Body body, size_t row, int side,
                  const RowOptions& options) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& s) { body(s); });
  const bool real = options.realTime || options.threads > 1;
  if (options.threads > 1) b->Threads(options.threads);
  if (real) b->UseRealTime();
  if (options.minTime > 0) b->MinTime(options.minTime);
  Sides()[name] = {row, side, real};
}

// Console output as usual; every finished run is also kept for the table.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto it = Sides().find(run.run_name.function_name);
      if (it == Sides().end()) continue;
      const Side& side = it->second;
      RowEntry& row = Rows()[side.row];
      if (run.error_occurred) {
        row.error = run.error_message;
        continue;
      }
      if (run.iterations == 0) continue;
      // Single-threaded compute rows use CPU time, which other load on the
      // machine disturbs less than the wall clock.
      const double seconds = side.realTime ? run.real_accumulated_time : run.cpu_accumulated_time;
      const double ns = seconds * 1e9 / static_cast<double>(run.iterations);
      // Over repetitions the fastest run counts: interference from other
      // work on the machine only ever adds time.
      double& slot = side.which == 0 ? row.ours : row.peer;
      if (slot < 0 || ns < slot) slot = ns;
    }
  }
};

std::string FormatTime(double ns) {
  if (ns < 0) return "-";
  char buf[32];
  if (ns < 1e3) {
    std::snprintf(buf, sizeof buf, "%.1f ns", ns);
  } else if (ns < 1e6) {
    std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
  } else if (ns < 1e9) {
    std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f s", ns / 1e9);
  }
  return buf;
}

void ReadExternalRows(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    Note("no external rows: cannot read " + path);
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
      size_t tab = line.find('\t', start);
      f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (f.size() < 4) continue;
    RowEntry row;
    row.op = f[0];
    row.external = true;
    row.ours = std::atof(f[1].c_str());
    row.peer = std::atof(f[2].c_str());
    row.goal = f[3] == "report" ? kReport : std::atof(f[3].c_str());
    if (f.size() > 4) row.unit = f[4];
    if (f.size() > 5 && !f[5].empty()) row.skip = f[5];
    if (!row.skip.empty()) row.peer = -1.0;
    Rows().push_back(row);
  }
}

// "N CPUs, <model>" from /proc/cpuinfo (Linux), for the record of a run.
std::string MachineLine() {
  std::string model = "unknown CPU";
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 10, "model name") == 0) {
      size_t colon = line.find(':');
      if (colon != std::string::npos) model = line.substr(colon + 2);
      break;
    }
  }
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 1) load[0] = -1;
  char buf[256];
  std::snprintf(buf, sizeof buf, "%ld CPUs (nproc), %s; load average %.1f at the end of the run",
                cpus, model.c_str(), load[0]);
  return buf;
}

void PrintTable() {
  std::printf("\nmachine: %s\n", MachineLine().c_str());
  size_t opWidth = std::strlen("operation");
  for (const RowEntry& r : Rows()) {
    std::string op = r.op + (r.unit.empty() ? "" : " (per " + r.unit + ")");
    if (op.size() > opWidth) opWidth = op.size();
  }
  const int w = static_cast<int>(opWidth);
  std::printf("\n%-*s | %10s | %10s | %7s | %7s | %s\n", w, "operation", "ours", "peer",
              "ratio", "goal", "met");
  std::printf("%s\n", std::string(opWidth + 52, '-').c_str());
  int met = 0, missed = 0;
  for (const RowEntry& r : Rows()) {
    if (r.ours < 0 && r.error.empty()) continue;  // filtered out of this run
    std::string op = r.op + (r.unit.empty() ? "" : " (per " + r.unit + ")");
    char ratio[32] = "-";
    char goal[32] = "report";
    if (r.goal >= 0) std::snprintf(goal, sizeof goal, "<= %.2f", r.goal);
    std::string verdict = "-";
    if (!r.error.empty()) {
      verdict = "error: " + r.error;
    } else if (!r.skip.empty()) {
      verdict = "skipped: " + r.skip;
    } else if (r.ours >= 0 && r.peer > 0) {
      const double q = r.ours / r.peer;
      std::snprintf(ratio, sizeof ratio, "%.2f", q);
      if (r.goal >= 0) {
        verdict = q <= r.goal ? "yes" : "NO";
        (q <= r.goal ? met : missed)++;
      }
    }
    std::printf("%-*s | %10s | %10s | %7s | %7s | %s\n", w, op.c_str(), FormatTime(r.ours).c_str(),
                FormatTime(r.peer).c_str(), ratio, goal, verdict.c_str());
  }
  std::printf("\ngoals met: %d, missed: %d (ratio = our time / peer time; lower is better;"
              " CPU time per iteration, wall-clock time for the threaded and log rows;"
              " the fastest of the repetitions)\n",
              met, missed);
  for (const std::string& n : Notes()) std::printf("note: %s\n", n.c_str());
}

}  // namespace

void AddRow(const std::string& op, Body ours, Body peer, double goal, const RowOptions& options) {
  RowEntry row;
  row.op = op;
  row.goal = goal;
  row.unit = options.unit;
  Rows().push_back(row);
  const size_t index = Rows().size() - 1;
  RegisterSide(op + "/ours", std::move(ours), index, 0, options);
  RegisterSide(op + "/peer", std::move(peer), index, 1, options);
}

void AddRowWithoutPeer(const std::string& op, Body ours, double goal, const std::string& why,
                       const RowOptions& options) {
  RowEntry row;
  row.op = op;
  row.goal = goal;
  row.unit = options.unit;
  row.skip = why;
  Rows().push_back(row);
  std::fprintf(stderr, "skipping the peer of \"%s\": %s\n", op.c_str(), why.c_str());
  RegisterSide(op + "/ours", std::move(ours), Rows().size() - 1, 0, options);
}

void Note(const std::string& text) { Notes().push_back(text); }

}  // namespace bench

int main(int argc, char** argv) {
  std::string extra;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const char* flag = "--tessel_extra_rows=";
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) {
      extra = argv[i] + std::strlen(flag);
    } else {
      args.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

  bench::RegisterContainerBenchmarks();
  bench::RegisterTextBenchmarks();
  bench::RegisterMd5Benchmarks();
  bench::RegisterJsonBenchmarks();
  bench::RegisterSpatialBenchmarks();
  bench::RegisterCoordBenchmarks();
  bench::RegisterLogBenchmarks();

  bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!extra.empty()) bench::ReadExternalRows(extra);
  bench::PrintTable();
  benchmark::Shutdown();
  return 0;
}
