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

}  // namespace testutil
}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_VSI_ANDROID_VTHREADTESTUTIL_H
