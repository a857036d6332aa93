// Runs the whole suite and prints the comparison table.
//
// Usage: tessel_bench [--tessel_extra_rows=FILE] [--tessel_rows_out=FILE]
//                     [--tessel_x86_rows=FILE] [Google Benchmark flags]
// With --benchmark_repetitions=N the table takes each side's fastest run.
// --tessel_extra_rows: rows measured outside this process (the Java side of
// the JNI row), one per line: operation TAB ours-ns TAB peer-ns TAB goal (or
// "report") [TAB unit [TAB skip reason]].
// --tessel_rows_out: writes this run's rows in the same form (with the
// absolute goal as a seventh field), so that the 32-bit x86 build's run can
// be shown beside the host's.
// --tessel_x86_rows: such a file from the x86 build; the table gets the x86
// columns. An x86 row whose peer has no 32-bit build is compared with the
// host peer's time, and says so.
// The normal Google Benchmark console output comes first, the table last.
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
  double maxOursNs = 0.0;  // > 0: absolute goal on `ours`
  // The x86 build's run of the same row (from --tessel_x86_rows).
  bool haveX86 = false;
  double x86Ours = -1.0;
  double x86Peer = -1.0;
  bool x86HostPeer = false;  // x86Peer is the host build's peer time
  std::string x86Skip;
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

std::vector<std::string> SplitTabs(const std::string& line);

void ReadExternalRows(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    Note("no external rows: cannot read " + path);
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 4) continue;
    RowEntry row;
    row.op = f[0];
    row.external = true;
    row.ours = std::atof(f[1].c_str());
    row.peer = std::atof(f[2].c_str());
    row.goal = f[3] == "report" ? kReport : std::atof(f[3].c_str());
    if (f.size() > 4) row.unit = f[4];
    if (f.size() > 5 && !f[5].empty()) row.skip = f[5];
    if (f.size() > 6) row.maxOursNs = std::atof(f[6].c_str());
    if (!row.skip.empty()) row.peer = -1.0;
    Rows().push_back(row);
  }
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return f;
}

void WriteRows(const std::string& path) {
  std::ofstream out(path);
  if (!out) {
    Note("cannot write the rows to " + path);
    return;
  }
  for (const RowEntry& r : Rows()) {
    if (r.ours < 0 || !r.error.empty()) continue;
    char buf[128];
    std::snprintf(buf, sizeof buf, "\t%.6g\t%.6g\t", r.ours, r.peer);
    out << r.op << buf;
    if (r.goal >= 0) {
      out << r.goal;
    } else {
      out << "report";
    }
    out << '\t' << r.unit << '\t' << r.skip << '\t' << r.maxOursNs << '\n';
  }
}

// Puts the x86 build's times beside the host rows of the same name.
void ReadX86Rows(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    Note("no x86 column: cannot read " + path);
    return;
  }
  std::map<std::string, RowEntry*> byOp;
  for (RowEntry& r : Rows()) byOp[r.op] = &r;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 6) continue;
    auto it = byOp.find(f[0]);
    if (it == byOp.end()) continue;
    RowEntry& r = *it->second;
    r.haveX86 = true;
    r.x86Ours = std::atof(f[1].c_str());
    r.x86Skip = f[5];
    r.x86Peer = r.x86Skip.empty() ? std::atof(f[2].c_str()) : -1.0;
    if (!r.x86Skip.empty() && r.skip.empty() && r.peer > 0) {
      r.x86Peer = r.peer;
      r.x86HostPeer = true;
    }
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

struct Verdict {
  std::string ratio = "-";
  std::string met = "-";
  int counted = 0;  // +1 met, -1 missed, 0 no goal
};

Verdict Judge(const RowEntry& r, double ours, double peer) {
  Verdict v;
  if (ours < 0) return v;
  if (peer > 0) {
    char buf[32];
    const double q = ours / peer;
    std::snprintf(buf, sizeof buf, q < 1000 ? "%.2f" : "%.2g", q);
    v.ratio = buf;
  }
  bool ok;
  if (r.maxOursNs > 0) {
    ok = ours <= r.maxOursNs;
  } else if (r.goal >= 0 && peer > 0) {
    ok = ours / peer <= r.goal;
  } else {
    return v;
  }
  v.met = ok ? "yes" : "NO";
  v.counted = ok ? 1 : -1;
  return v;
}

void PrintTable() {
  std::printf("\nmachine: %s\n", MachineLine().c_str());
  bool x86 = false;
  size_t opWidth = std::strlen("operation");
  for (const RowEntry& r : Rows()) {
    std::string op = r.op + (r.unit.empty() ? "" : " (per " + r.unit + ")");
    if (op.size() > opWidth) opWidth = op.size();
    x86 = x86 || r.haveX86;
  }
  const int w = static_cast<int>(opWidth);
  std::printf("\n%-*s | %10s | %10s | %7s | %10s | %3s", w, "operation", "ours", "peer", "ratio",
              "goal", "met");
  if (x86) std::printf(" || %10s | %10s | %7s | %s", "x86 ours", "x86 peer", "ratio", "met");
  std::printf("\n%s\n", std::string(opWidth + (x86 ? 100 : 56), '-').c_str());
  int met = 0, missed = 0, met86 = 0, missed86 = 0;
  bool hostPeerUsed = false;
  for (const RowEntry& r : Rows()) {
    if (r.ours < 0 && r.error.empty()) continue;  // filtered out of this run
    std::string op = r.op + (r.unit.empty() ? "" : " (per " + r.unit + ")");
    char goal[32] = "report";
    if (r.maxOursNs > 0) {
      std::snprintf(goal, sizeof goal, "<= %s", FormatTime(r.maxOursNs).c_str());
    } else if (r.goal >= 0) {
      std::snprintf(goal, sizeof goal, "<= %.2f", r.goal);
    }
    Verdict v = Judge(r, r.ours, r.peer);
    std::string why;  // a host side that did not run, after the columns
    if (!r.error.empty()) {
      v.met = "err";
      v.counted = 0;
      why = "error: " + r.error;
    } else if (!r.skip.empty()) {
      v.met = "-";
      v.counted = 0;
      why = "peer skipped: " + r.skip;
    }
    if (v.counted > 0) ++met;
    if (v.counted < 0) ++missed;
    std::printf("%-*s | %10s | %10s | %7s | %10s | %3s", w, op.c_str(), FormatTime(r.ours).c_str(),
                FormatTime(r.peer).c_str(), v.ratio.c_str(), goal, v.met.c_str());
    if (x86 && !r.haveX86) {
      std::printf(" || %10s | %10s | %7s | %s", "-", "-", "-", "not run on x86");
    } else if (x86) {
      Verdict v86 = Judge(r, r.x86Ours, r.x86Peer);
      std::string met86Text = v86.met;
      if (r.x86HostPeer) {
        met86Text += " (peer: host 64-bit time; " + r.x86Skip + ")";
        hostPeerUsed = true;
      } else if (!r.x86Skip.empty()) {
        met86Text = "peer skipped: " + r.x86Skip;
        v86.counted = 0;
      }
      if (v86.counted > 0) ++met86;
      if (v86.counted < 0) ++missed86;
      std::printf(" || %10s | %10s | %7s | %s", FormatTime(r.x86Ours).c_str(),
                  FormatTime(r.x86Peer).c_str(), v86.ratio.c_str(), met86Text.c_str());
    }
    std::printf("%s%s\n", why.empty() ? "" : "  ", why.c_str());
  }
  std::printf("\ngoals met: %d, missed: %d", met, missed);
  if (x86) std::printf("; x86 build: met %d, missed %d", met86, missed86);
  std::printf(" (ratio = our time / peer time; lower is better;"
              " CPU time per iteration, wall-clock time for the threaded and log rows;"
              " the fastest of the repetitions)\n");
  if (hostPeerUsed) {
    std::printf("note: x86 rows marked \"peer: host 64-bit time\" compare the 32-bit build of"
                " ours with the 64-bit build of a peer that Debian does not ship for i386"
                " alongside the 64-bit one\n");
  }
  for (const std::string& n : Notes()) std::printf("note: %s\n", n.c_str());
}

}  // namespace

void AddRow(const std::string& op, Body ours, Body peer, double goal, const RowOptions& options) {
  RowEntry row;
  row.op = op;
  row.goal = goal;
  row.unit = options.unit;
  row.maxOursNs = options.maxOursNs;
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
  row.maxOursNs = options.maxOursNs;
  Rows().push_back(row);
  std::fprintf(stderr, "skipping the peer of \"%s\": %s\n", op.c_str(), why.c_str());
  RegisterSide(op + "/ours", std::move(ours), Rows().size() - 1, 0, options);
}

void Note(const std::string& text) { Notes().push_back(text); }

}  // namespace bench

int main(int argc, char** argv) {
  std::string extra, rowsOut, x86Rows;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const struct {
      const char* flag;
      std::string* value;
    } flags[] = {{"--tessel_extra_rows=", &extra},
                 {"--tessel_rows_out=", &rowsOut},
                 {"--tessel_x86_rows=", &x86Rows}};
    bool ours = false;
    for (const auto& f : flags) {
      if (std::strncmp(argv[i], f.flag, std::strlen(f.flag)) == 0) {
        *f.value = argv[i] + std::strlen(f.flag);
        ours = true;
      }
    }
    if (!ours) args.push_back(argv[i]);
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
  bench::RegisterWorstCaseBenchmarks();

  bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!extra.empty()) bench::ReadExternalRows(extra);
  if (!rowsOut.empty()) bench::WriteRows(rowsOut);
  if (!x86Rows.empty()) bench::ReadX86Rows(x86Rows);
  bench::PrintTable();
  benchmark::Shutdown();
  return 0;
}
