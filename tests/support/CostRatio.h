// Generous checks that a cost grows linearly, for paths that take untrusted
// input. The operation on a large hostile input is timed against a linear
// baseline measured in the same test: the same operation on an input k times
// smaller, run k times back to back. A linear cost keeps the ratio near 1,
// a quadratic one near k. Never a fixed time: the ratio holds on a slow or
// busy machine and under the sanitizers alike.
#ifndef TESSEL_TESTS_SUPPORT_COSTRATIO_H
#define TESSEL_TESTS_SUPPORT_COSTRATIO_H

#include <algorithm>
#include <chrono>

namespace testsupport {

/// Seconds of the fastest of `runs` calls of `f` (the fastest run is the one
/// least disturbed by other load).
template <class F>
double FastestSeconds(int runs, F&& f) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

/// Time of `large()` divided by the time of `k` calls of `small()`, each
/// the fastest of three runs.
template <class Large, class Small>
double CostRatio(Large&& large, Small&& small, int k) {
  const double big = FastestSeconds(3, large);
  const double base = FastestSeconds(3, [&] {
    for (int i = 0; i < k; ++i) small();
  });
  return big / std::max(base, 1e-9);
}

}  // namespace testsupport

#endif  // TESSEL_TESTS_SUPPORT_COSTRATIO_H
