// CVLog::Log against spdlog (libspdlog-dev) with a basic file sink that
// flushes every message, from 1 and 16 threads. Both write a time-stamped
// line per message to a file of their own and flush it; the time per line
// is the wall-clock time of the whole run divided by the lines written.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "suite.h"
#include "vi/vos/VString.h"
#include "vi/vos/vsi/android/VLog.h"

#if TESSEL_BENCH_HAVE_SPDLOG
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#endif

namespace bench {
namespace {

std::string LogPath(const char* who) {
  return "/tmp/tessel-bench-" + std::to_string(getpid()) + "-" + who + ".log";
}

void OurLog(benchmark::State& state) {
  const std::string path = LogPath("cvlog");
  // Set-up and tear-down by one thread: all threads meet at the start and
  // the end of the timed loop.
  if (state.thread_index() == 0) {
    std::remove(path.c_str());
    _mirvo_vi::CVLog::InitFilePath(_mirvo_vi::CVString(path.c_str()));
  }
  int i = 0;
  for (auto _ : state) {
    _mirvo_vi::CVLog::Log(_mirvo_vi::LOG_FILE, "tile %d/%d/%d loaded in %d ms from %s", 15, i,
                          i * 7, 12, "cache");
    ++i;
  }
  if (state.thread_index() == 0) {
    _mirvo_vi::CVLog::UnInitFilePath();
    std::remove(path.c_str());
  }
  state.SetItemsProcessed(state.iterations());
}

#if TESSEL_BENCH_HAVE_SPDLOG
std::shared_ptr<spdlog::logger>& PeerLogger() {
  static std::shared_ptr<spdlog::logger> logger;
  return logger;
}

void PeerLog(benchmark::State& state) {
  const std::string path = LogPath("spdlog");
  if (state.thread_index() == 0) {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
    PeerLogger() = std::make_shared<spdlog::logger>("bench", sink);
    PeerLogger()->flush_on(spdlog::level::trace);
  }
  int i = 0;
  for (auto _ : state) {
    PeerLogger()->info("tile {}/{}/{} loaded in {} ms from {}", 15, i, i * 7, 12, "cache");
    ++i;
  }
  if (state.thread_index() == 0) {
    PeerLogger().reset();
    std::remove(path.c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
#endif

}  // namespace

void RegisterLogBenchmarks() {
  for (int threads : {1, 16}) {
    RowOptions options;
    options.threads = threads;
    options.realTime = true;
    options.unit = "line";
    const std::string op = "CVLog::Log, flushed, " + std::to_string(threads) +
                           (threads == 1 ? " thread" : " threads") + ", vs spdlog file sink";
#if TESSEL_BENCH_HAVE_SPDLOG
    AddRow(op, OurLog, PeerLog, kReport, options);
#else
    AddRowWithoutPeer(op, OurLog, kReport, "spdlog (libspdlog-dev) not found", options);
#endif
  }
}

}  // namespace bench
