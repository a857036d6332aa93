#include "vi/vos/vsi/android/VMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "VThreadTestUtil.h"
#include "vi/vos/vsi/android/VMutexTesting.h"

namespace _mirvo_vi {
namespace {

using testutil::NowMs;

// Holds `m` on a second thread for the lifetime of the object.
class HeldElsewhere {
 public:
  explicit HeldElsewhere(CVMutex& m) : m_(m) {
    holder_ = std::thread([this] {
      m_.Lock(0xFFFFFFFFu);
      held_ = true;
      while (!release_) testutil::SleepMs(1);
      m_.Unlock();
    });
    while (!held_) testutil::SleepMs(1);
  }
  ~HeldElsewhere() {
    release_ = true;
    holder_.join();
  }

 private:
  CVMutex& m_;
  std::thread holder_;
  std::atomic<bool> held_{false}, release_{false};
};

TEST(CVMutexTest, CreateAndHandle) {
  CVMutex m;
  EXPECT_EQ(m.GetHandle(), 0);
  EXPECT_EQ(m.Lock(0), 0);  // never created
  EXPECT_EQ(m.Create(nullptr, 0), 0);
  EXPECT_NE(m.GetHandle(), 0);
  EXPECT_EQ(m.Lock(0), 1);
  EXPECT_EQ(m.Unlock(), 1);
}

TEST(CVMutexTest, RecursiveOwnerLocksTwice) {
  CVMutex m;
  const unsigned short name[] = {'m', 0};
  ASSERT_EQ(m.Create(name, 1), 0);
  EXPECT_EQ(m.Lock(0), 1);
  EXPECT_EQ(m.Lock(0), 1);
  EXPECT_EQ(m.Unlock(), 1);
  EXPECT_EQ(m.Unlock(), 1);
  // Released completely: another thread gets it.
  int got = -1;
  std::thread([&] {
    got = m.Lock(0);
    if (got == 1) m.Unlock();
  }).join();
  EXPECT_EQ(got, 1);
}

TEST(CVMutexTest, DefaultKindIsNotRecursive) {
  CVMutex m;
  ASSERT_EQ(m.Create(nullptr, 0), 0);
  EXPECT_EQ(m.Lock(0), 1);
  EXPECT_EQ(m.Lock(0), 0);
  EXPECT_EQ(m.Unlock(), 1);
}

// Counts the pauses CVMutex::Lock takes on the calling thread while alive.
// A timed lock makes one attempt more than it pauses, so this checks the
// number of attempts exactly, however much a loaded machine stretches each
// 10 ms pause.
class PauseCounter {
 public:
  PauseCounter() {
    pauses_ = 0;
    SetVMutexPauseObserverForTesting(&PauseCounter::Count);
  }
  ~PauseCounter() { SetVMutexPauseObserverForTesting(nullptr); }
  int pauses() const { return pauses_; }

 private:
  static void Count(int ms) {
    EXPECT_EQ(ms, 10);
    ++pauses_;
  }
  static thread_local int pauses_;
};

thread_local int PauseCounter::pauses_ = 0;

TEST(CVMutexTest, TimeoutBelowTenIsOneAttemptWithoutSleeping) {
  CVMutex m;
  ASSERT_EQ(m.Create(nullptr, 0), 0);
  HeldElsewhere held(m);
  for (unsigned timeout : {0u, 9u}) {
    SCOPED_TRACE(timeout);
    PauseCounter counter;
    EXPECT_EQ(m.Lock(timeout), 0);
    EXPECT_EQ(counter.pauses(), 0);
  }
}

// The budget is the timeout as a signed 32-bit value: every timeout from
// 2^31 up to 0xFFFFFFFE is negative and allows one attempt, including the
// ten most negative ones, where subtracting the poll step from a 32-bit
// budget would overflow.
TEST(CVMutexTest, TimeoutWithTopBitSetIsOneAttempt) {
  CVMutex m;
  ASSERT_EQ(m.Create(nullptr, 0), 0);
  HeldElsewhere held(m);
  for (unsigned timeout : {0x80000000u, 0x80000001u, 0x80000005u, 0x80000009u, 0x8000000Au,
                           0x8000000Bu, 0xC0000000u, 0xFFFFFFF6u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(testing::Message() << std::hex << timeout);
    PauseCounter counter;
    EXPECT_EQ(m.Lock(timeout), 0);
    EXPECT_EQ(counter.pauses(), 0);
  }
}

TEST(CVMutexTest, TimeoutWithTopBitSetTakesAFreeMutex) {
  CVMutex m;
  ASSERT_EQ(m.Create(nullptr, 0), 0);
  for (unsigned timeout : {0x80000000u, 0x80000009u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(testing::Message() << std::hex << timeout);
    EXPECT_EQ(m.Lock(timeout), 1);
    EXPECT_EQ(m.Unlock(), 1);
  }
}

TEST(CVMutexTest, TimeoutMakesTenthPlusOneAttempts) {
  CVMutex m;
  ASSERT_EQ(m.Create(nullptr, 0), 0);
  HeldElsewhere held(m);
  const struct {
    unsigned timeout;
    int pauses;  // attempts - 1, 10 ms apart
  } cases[] = {{10, 1}, {19, 1}, {25, 2}, {59, 5}, {60, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout);
    PauseCounter counter;
    const unsigned long long start = NowMs();
    EXPECT_EQ(m.Lock(c.timeout), 0);
    const unsigned long long took = NowMs() - start;
    EXPECT_EQ(counter.pauses(), c.pauses);
    // A pause never ends early; 1 ms for the tick granularity.
    EXPECT_GE(took, static_cast<unsigned long long>(c.pauses) * 10 - 1);
  }
}

TEST(CVMutexTest, TimedLockSucceedsOnceReleased) {
  CVMutex m;
  ASSERT_EQ(m.Create(nullptr, 0), 0);
  std::atomic<bool> held{false};
  std::thread holder([&] {
    m.Lock(0xFFFFFFFFu);
    held = true;
    testutil::SleepMs(30);
    m.Unlock();
  });
  while (!held) testutil::SleepMs(1);
  EXPECT_EQ(m.Lock(60000), 1);
  m.Unlock();
  holder.join();
  // The unlimited form polls until it gets the mutex.
  held = false;
  std::thread holder2([&] {
    m.Lock(0xFFFFFFFFu);
    held = true;
    testutil::SleepMs(30);
    m.Unlock();
  });
  while (!held) testutil::SleepMs(1);
  EXPECT_EQ(m.Lock(0xFFFFFFFFu), 1);
  m.Unlock();
  holder2.join();
}

TEST(CVMutexTest, ExcludesConcurrentWriters) {
  CVMutex m;
  ASSERT_EQ(m.Create(nullptr, 1), 0);
  long counter = 0;
  std::thread workers[4];
  for (auto& w : workers) {
    w = std::thread([&] {
      for (int i = 0; i < 1000; ++i) {
        m.Lock(0xFFFFFFFFu);
        ++counter;
        m.Unlock();
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 4000);
}

TEST(CVMutexTest, CreateAgainReinitialises) {
  CVMutex m;
  ASSERT_EQ(m.Create(nullptr, 0), 0);
  ASSERT_EQ(m.Create(nullptr, 1), 0);
  EXPECT_EQ(m.Lock(0), 1);
  EXPECT_EQ(m.Lock(0), 1);  // now recursive
  m.Unlock();
  m.Unlock();
}

}  // namespace
}  // namespace _mirvo_vi
