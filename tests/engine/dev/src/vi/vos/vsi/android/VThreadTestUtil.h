// Helpers shared by the thread and log tests.
#ifndef TESSEL_TESTS_VSI_ANDROID_VTHREADTESTUTIL_H
#define TESSEL_TESTS_VSI_ANDROID_VTHREADTESTUTIL_H

#include <chrono>
#include <thread>

#include "vi/vos/VTime.h"

namespace _mirvo_vi {
namespace testutil {

inline unsigned long long NowMs() { return V_GetTickCountLL(); }

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls `cond` every millisecond for up to `limitMs`; true once it holds.
template <typename Cond>
bool Eventually(Cond cond, int limitMs = 20000) {
  const unsigned long long end = NowMs() + static_cast<unsigned long long>(limitMs);
  while (!cond()) {
    if (NowMs() > end) return false;
    SleepMs(1);
  }
  return true;
}

// Smallest elapsed time in ms of `runs` calls of `f`: an upper bound on the
// true cost that is robust against a loaded machine pre-empting one run.
template <typename F>
unsigned long long MinElapsedMs(int runs, F f) {
  unsigned long long best = ~0ull;
  for (int i = 0; i < runs; ++i) {
    const unsigned long long start = NowMs();
    f();
    const unsigned long long took = NowMs() - start;
    if (took < best) best = took;
  }
  return best;
}

}  // namespace testutil
}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_VSI_ANDROID_VTHREADTESTUTIL_H
