/*
 * Checks an event that threads wait on until another thread sets it or a timeout in milliseconds
 * runs out. After the first test, which uses an event never created, CreateEvent comes first and
 * its first argument picks manual reset (0) or auto reset (1). Wait returns 1 when it finds the
 * event set and 0 on a timeout or without an event. The threaded tests record wakeups in atomics
 * and sleep briefly so that waiters have time to block.
 */
#include "vi/vos/vsi/android/VEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "VThreadTestUtil.h"

namespace _mirvo_vi {
namespace {

using testutil::NowMs;

TEST(CVEventTest, WithoutEventEverythingFails) {
  CVEvent e;
  EXPECT_EQ(e.GetHandle(), nullptr);
  EXPECT_EQ(e.SetEvent(), 0);
  EXPECT_EQ(e.ResetEvent(), 0);
  EXPECT_EQ(e.Wait(0), 0);
  // Must return at once although the timeout is the largest possible: with no event, nothing could
  // end the wait.
  EXPECT_EQ(e.Wait(0xFFFFFFFFu), 0);
  EXPECT_EQ(e.CloseEvent(), 0);
}

TEST(CVEventTest, CreatedReset) {
  CVEvent e;
  ASSERT_EQ(e.CreateEvent(0, nullptr), 1);
  EXPECT_NE(e.GetHandle(), nullptr);
  EXPECT_EQ(e.Wait(0), 0);
  EXPECT_EQ(e.CloseEvent(), 1);
  EXPECT_EQ(e.GetHandle(), nullptr);
  EXPECT_EQ(e.CloseEvent(), 0);
}

TEST(CVEventTest, ManualResetStaysSet) {
  CVEvent e;
  ASSERT_EQ(e.CreateEvent(0, nullptr), 1);
  EXPECT_EQ(e.SetEvent(), 1);
  EXPECT_EQ(e.Wait(0), 1);
  EXPECT_EQ(e.Wait(0), 1);
  EXPECT_EQ(e.Wait(0xFFFFFFFFu), 1);
  EXPECT_EQ(e.ResetEvent(), 1);
  EXPECT_EQ(e.Wait(0), 0);
}

TEST(CVEventTest, AutoResetIsResetByWait) {
  CVEvent e;
  ASSERT_EQ(e.CreateEvent(1, nullptr), 1);
  EXPECT_EQ(e.SetEvent(), 1);
  EXPECT_EQ(e.Wait(0), 1);
  EXPECT_EQ(e.Wait(0), 0);
  EXPECT_EQ(e.SetEvent(), 1);
  EXPECT_EQ(e.Wait(0xFFFFFFFFu), 1);
  EXPECT_EQ(e.Wait(0), 0);
}

TEST(CVEventTest, CreateAgainReplacesWithResetEvent) {
  CVEvent e;
  ASSERT_EQ(e.CreateEvent(0, nullptr), 1);
  e.SetEvent();
  ASSERT_EQ(e.CreateEvent(1, nullptr), 1);
  // The second CreateEvent runs without a CloseEvent in between and must not inherit the set state
  // of the first.
  EXPECT_EQ(e.Wait(0), 0);
}

TEST(CVEventTest, TimedWaitOnResetEventTimesOut) {
  CVEvent e;
  ASSERT_EQ(e.CreateEvent(0, nullptr), 1);
  const unsigned long long start = NowMs();
  EXPECT_EQ(e.Wait(100), 0);
  const unsigned long long took = NowMs() - start;
  // One millisecond less than the timeout, to allow for tick granularity.
  EXPECT_GE(took, 99u);
  EXPECT_LT(took, 5000u);
  // Across a whole-second carry of the deadline.
  EXPECT_EQ(e.Wait(1001), 0);
}

TEST(CVEventTest, SetWakesWaiters) {
  CVEvent e;
  ASSERT_EQ(e.CreateEvent(0, nullptr), 1);
  std::atomic<int> woke{0};
  std::thread waiters[3];
  // A successful Wait returns 1, so the sum counts wakeups; one SetEvent on a manual-reset event
  // must release all four threads.
  for (auto& w : waiters) w = std::thread([&] { woke += e.Wait(0xFFFFFFFFu); });
  std::thread timed([&] { woke += e.Wait(60000); });
  testutil::SleepMs(20);
  EXPECT_EQ(woke.load(), 0);
  EXPECT_EQ(e.SetEvent(), 1);
  for (auto& w : waiters) w.join();
  timed.join();
  EXPECT_EQ(woke.load(), 4);
}

TEST(CVEventTest, AutoResetReleasesOneWaiterPerSet) {
  CVEvent e;
  ASSERT_EQ(e.CreateEvent(1, nullptr), 1);
  std::atomic<int> woke{0};
  std::thread a([&] { woke += e.Wait(0xFFFFFFFFu); });
  std::thread b([&] { woke += e.Wait(0xFFFFFFFFu); });
  // This may run before either thread waits. The event then stays set until the first Wait
  // consumes it, so one thread returns in either order.
  e.SetEvent();
  ASSERT_TRUE(testutil::Eventually([&] { return woke.load() == 1; }));
  testutil::SleepMs(20);
  EXPECT_EQ(woke.load(), 1);
  e.SetEvent();
  a.join();
  b.join();
  EXPECT_EQ(woke.load(), 2);
}

TEST(CVEventTest, ResetKeepsWaitersWaiting) {
  CVEvent e;
  ASSERT_EQ(e.CreateEvent(0, nullptr), 1);
  std::atomic<bool> done{false};
  std::thread w([&] {
    EXPECT_EQ(e.Wait(0xFFFFFFFFu), 1);
    done = true;
  });
  testutil::SleepMs(10);
  // The event was never set, so this checks that a reset by itself does not release a waiter.
  e.ResetEvent();
  testutil::SleepMs(20);
  EXPECT_FALSE(done.load());
  e.SetEvent();
  w.join();
  EXPECT_TRUE(done.load());
}

// The handle is the event record: a counted block of one record whose first
// two words are the signalled flag and the auto-reset flag as given.
TEST(CVEventTest, RecordBehindTheHandle) {
  const struct {
    int autoReset;
    // Flag value after one successful Wait: manual reset leaves it at 1, auto reset clears it to
    // 0.
    int signalledAfterWait;
  } cases[] = {{0, 1}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.autoReset);
    CVEvent e;
    ASSERT_EQ(e.CreateEvent(c.autoReset, nullptr), 1);
    const int32_t* record = static_cast<const int32_t*>(e.GetHandle());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[-1], 1);  // count word of the counted block
    EXPECT_EQ(record[0], 0);   // created reset
    EXPECT_EQ(record[1], c.autoReset);
    ASSERT_EQ(e.SetEvent(), 1);
    EXPECT_EQ(record[0], 1);
    ASSERT_EQ(e.Wait(0), 1);
    EXPECT_EQ(record[0], c.signalledAfterWait);
    ASSERT_EQ(e.ResetEvent(), 1);
    EXPECT_EQ(record[0], 0);
  }
}

}  // namespace
}  // namespace _mirvo_vi
