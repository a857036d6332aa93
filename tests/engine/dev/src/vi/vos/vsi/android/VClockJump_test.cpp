// Timed waits while the device's wall clock jumps (WallClockJump.h): every
// timeout keeps its length and every result stays as without the jump,
// because waits measure time on the monotonic clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "VThreadTestUtil.h"
#include "WallClockJump.h"
#include "vi/vos/VTime.h"
#include "vi/vos/vsi/android/VEvent.h"
#include "vi/vos/vsi/android/VSemaphore.h"
#include "vi/vos/vsi/android/VThreadEvent.h"

namespace _mirvo_vi {
namespace {

using testutil::NowMs;
using testutil::WallClockJump;

constexpr long long kHour = 3600;
constexpr long long kYear = 365 * 24 * kHour;

TEST(WallClockJumpTest, TheLibrarySeesTheJumpAndTheTickCountDoesNot) {
  const struct {
    long long jump;
  } cases[] = {{kHour}, {-kHour}, {kYear}, {-kYear}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jump);
    const unsigned long long ticksBefore = V_GetTickCountLL();
    WallClockJump jump(c.jump);
    const long long seen = V_GetTimeSecs();
    const long long real = testutil::RealWallClockSeconds();
    EXPECT_LE(std::llabs(seen - real - c.jump), 1);
    tagVTimeStamp stamp = {0, 0};
    V_GetTimeMilliSecs(&stamp);
    EXPECT_LE(std::llabs(static_cast<long long>(stamp.sec) - real - c.jump), 1);
    const unsigned long long ticksAfter = V_GetTickCountLL();
    EXPECT_GE(ticksAfter, ticksBefore);
    EXPECT_LT(ticksAfter - ticksBefore, 60000u);
  }
  EXPECT_EQ(testutil::WallClockOffsetSeconds(), 0);
}

// Runs e.Wait(timeout) on another thread. A wait still running after
// `rescueMs` is ended with SetEvent, so a wait that a jump stretched fails
// the test quickly instead of hanging it. Returns the wait's result and its
// length on the monotonic clock.
struct WaitOutcome {
  int result;
  unsigned long long tookMs;
};
WaitOutcome WaitWithRescue(CVEvent& e, unsigned int timeout, int rescueMs) {
  std::atomic<bool> done{false};
  WaitOutcome out = {-1, 0};
  std::thread waiter([&] {
    const unsigned long long start = NowMs();
    out.result = e.Wait(timeout);
    out.tookMs = NowMs() - start;
    done = true;
  });
  if (!testutil::Eventually([&] { return done.load(); }, rescueMs)) e.SetEvent();
  waiter.join();
  return out;
}

TEST(WallClockJumpTest, EventTimeoutKeepsItsLength) {
  const struct {
    long long jump;
    int autoReset;
    unsigned int timeout;
  } cases[] = {
      {kHour, 0, 0},    {-kHour, 1, 0},   {kHour, 0, 100},
      {-kHour, 0, 100}, {kYear, 1, 150},  {-kYear, 1, 150},
      {kHour, 1, 1001},  // deadline carried across a second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "jump " << c.jump << " s, timeout " << c.timeout);
    CVEvent e;
    ASSERT_EQ(e.CreateEvent(c.autoReset, nullptr), 1);
    WallClockJump jump(c.jump);
    const WaitOutcome out = WaitWithRescue(e, c.timeout, 10000);
    EXPECT_EQ(out.result, 0) << "the timeout did not end the wait";
    EXPECT_GE(out.tookMs + 1, c.timeout);  // 1 ms for the tick granularity
  }
}

TEST(WallClockJumpTest, EventSetDuringJumpedTimedWaitWakesIt) {
  for (long long j : {kHour, -kHour}) {
    SCOPED_TRACE(j);
    CVEvent e;
    ASSERT_EQ(e.CreateEvent(1, nullptr), 1);
    WallClockJump jump(j);
    std::atomic<int> woke{-1};
    std::thread waiter([&] { woke = e.Wait(60000); });
    testutil::SleepMs(20);
    EXPECT_EQ(woke.load(), -1);
    EXPECT_EQ(e.SetEvent(), 1);
    waiter.join();
    EXPECT_EQ(woke.load(), 1);
    EXPECT_EQ(WaitWithRescue(e, 0, 10000).result, 0);  // auto reset
  }
}

// The keep-running deadline is a tick count: a wall-clock jump neither ends
// it early nor extends it.
TEST(WallClockJumpTest, ThreadEventDeadlineIgnoresTheWallClock) {
  for (long long j : {kHour, -kHour}) {
    SCOPED_TRACE(j);
    CVThreadEvent te;
    ASSERT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
    const unsigned int deadline = V_GetTickCount() + 500;
    ASSERT_EQ(te.NeedSet(deadline), 1);
    ASSERT_EQ(te.ResetIfNeed(), 1);
    WallClockJump jump(j);
    EXPECT_EQ(te.NeedWait(), 0);
    EXPECT_EQ(te.Wait(), 0);  // returns at once while the deadline runs
    ASSERT_TRUE(testutil::Eventually([&] { return V_GetTickCount() > deadline; }));
    EXPECT_EQ(te.ResetIfNeed(), 1);
    EXPECT_EQ(te.NeedWait(), 1);
    EXPECT_EQ(te.Close(), 1);
  }
}

TEST(WallClockJumpTest, SemaphoreWaitEndsOnlyWithASignal) {
  CVSemaphore sem(0);
  std::atomic<int> taken{0};
  std::thread consumer([&] { taken = sem.Wait(); });
  {
    WallClockJump jump(kHour);
    testutil::SleepMs(20);
  }
  {
    WallClockJump jump(-kHour);
    testutil::SleepMs(20);
  }
  EXPECT_EQ(taken.load(), 0);
  EXPECT_EQ(sem.Signal(), 0);
  consumer.join();
  EXPECT_EQ(taken.load(), 1);
}

}  // namespace
}  // namespace _mirvo_vi
