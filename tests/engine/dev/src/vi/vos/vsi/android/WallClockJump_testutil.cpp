// The movable wall clock of WallClockJump.h. The real clocks are read with
// the clock_gettime system call directly, so nothing here calls back into
// the definitions below (or into a sanitizer's interceptor of them).
#include "WallClockJump.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long long> g_offsetSeconds{0};

int RealClockGettime(clockid_t id, struct timespec* ts) {
#if defined(SYS_clock_gettime64)
  // 32-bit x86 built with a 64-bit time_t: the 64-bit call fills this layout.
  if (sizeof(ts->tv_sec) == 8) return static_cast<int>(syscall(SYS_clock_gettime64, id, ts));
#endif
  return static_cast<int>(syscall(SYS_clock_gettime, id, ts));
}

bool IsWallClock(clockid_t id) {
  return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE || id == CLOCK_REALTIME_ALARM;
}

}  // namespace

// The C library's wall-clock readers, as declared by its headers (with a
// 64-bit time_t on 32-bit x86 the headers give them their 64-bit symbol
// names, so these definitions take those names too).
extern "C" int clock_gettime(clockid_t id, struct timespec* ts) noexcept {
  const int rc = RealClockGettime(id, ts);
  if (rc == 0 && IsWallClock(id)) ts->tv_sec += g_offsetSeconds.load(std::memory_order_relaxed);
  return rc;
}

extern "C" int gettimeofday(struct timeval* __restrict tv, void* __restrict /*tz*/) noexcept {
  struct timespec ts;
  const int rc = clock_gettime(CLOCK_REALTIME, &ts);
  if (rc == 0) {  // tv is declared non-null
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
  }
  return rc;
}

extern "C" time_t time(time_t* out) noexcept {
  struct timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return static_cast<time_t>(-1);
  if (out != nullptr) *out = ts.tv_sec;
  return ts.tv_sec;
}

namespace _mirvo_vi {
namespace testutil {

long long WallClockOffsetSeconds() { return g_offsetSeconds.load(std::memory_order_relaxed); }

long long RealWallClockSeconds() {
  struct timespec ts;
  RealClockGettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec);
}

WallClockJump::WallClockJump(long long seconds) {
  g_offsetSeconds.store(seconds, std::memory_order_relaxed);
}

WallClockJump::~WallClockJump() { g_offsetSeconds.store(0, std::memory_order_relaxed); }

}  // namespace testutil
}  // namespace _mirvo_vi
