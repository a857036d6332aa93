// A wall clock that tests move, standing in for a device whose clock is
// changed (by the user or the network) while the engine runs.
//
// WallClockJump_testutil.cpp defines the C library's wall-clock readers
// (clock_gettime for the realtime clocks, gettimeofday and time) in the test
// executable. Those definitions take precedence over libc for every call
// from the executable and from the static library linked into it, so code
// under test that derives a deadline from the wall clock sees the jump,
// while the kernel, which measures a wall-clock deadline against its own
// clock, does not. The mismatch is the one a real clock change produces:
// a jump forward lengthens such a deadline by the jump, a jump back
// shortens it. The monotonic clock is never moved.
#ifndef TESSEL_TESTS_VSI_ANDROID_WALLCLOCKJUMP_H
#define TESSEL_TESTS_VSI_ANDROID_WALLCLOCKJUMP_H

namespace _mirvo_vi {
namespace testutil {

/// The wall clock the code under test reads, minus the real one, in seconds.
long long WallClockOffsetSeconds();

/// Real wall-clock seconds since 1970 (not moved by a jump).
long long RealWallClockSeconds();

/// Moves the wall clock by `seconds` (negative: back) for its lifetime.
/// Not nestable; one at a time per process.
class WallClockJump {
 public:
  explicit WallClockJump(long long seconds);
  ~WallClockJump();
  WallClockJump(const WallClockJump&) = delete;
  WallClockJump& operator=(const WallClockJump&) = delete;
};

}  // namespace testutil
}  // namespace _mirvo_vi

#endif  // TESSEL_TESTS_VSI_ANDROID_WALLCLOCKJUMP_H
