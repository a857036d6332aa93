/*
 * Checks the spin lock, the read-write lock and the semaphore through their return values and
 * through what contending threads manage to do. Success is not uniform: Lock, RLock, WLock and
 * Wait give 1, while the read-write Unlock and Signal give 0. The spin lock refuses until Create
 * has been called; the other two work once constructed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "VThreadTestUtil.h"
#include "vi/vos/vsi/android/VRWLock.h"
#include "vi/vos/vsi/android/VSemaphore.h"
#include "vi/vos/vsi/android/VSpinLock.h"

namespace _mirvo_vi {
namespace {

TEST(CVSpinLockTest, UncreatedLockRefuses) {
  CVSpinLock s;
  EXPECT_EQ(s.Lock(), 0);
  s.Unlock();
}

TEST(CVSpinLockTest, ExcludesConcurrentWriters) {
  CVSpinLock s;
  s.Create(nullptr);
  // Deliberately a plain long: without mutual exclusion, increments would get lost and the total
  // fall below 4 * 20000 = 80000.
  long counter = 0;
  std::thread workers[4];
  for (auto& w : workers) {
    w = std::thread([&] {
      for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(s.Lock(), 1);
        ++counter;
        s.Unlock();
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 80000);
}

TEST(CVRWLockTest, ReadersShareWritersExclude) {
  CVRWLock rw;
  ASSERT_EQ(rw.RLock(), 1);
  ASSERT_EQ(rw.RLock(), 1);  // a second shared hold
  std::atomic<bool> wrote{false};
  std::thread writer([&] {
    EXPECT_EQ(rw.WLock(), 1);
    wrote = true;
    EXPECT_EQ(rw.Unlock(), 0);
  });
  // Gives the writer time to reach WLock. A slow start can't fail the test, it just makes this
  // check weaker.
  testutil::SleepMs(20);
  EXPECT_FALSE(wrote.load());
  // Both shared holds must go before the writer gets in.
  EXPECT_EQ(rw.Unlock(), 0);
  EXPECT_EQ(rw.Unlock(), 0);
  writer.join();
  EXPECT_TRUE(wrote.load());
}

TEST(CVSemaphoreTest, CountsSignals) {
  CVSemaphore sem(2);
  EXPECT_EQ(sem.Wait(), 1);
  EXPECT_EQ(sem.Wait(), 1);
  std::atomic<int> taken{0};
  std::thread consumer([&] {
    // Wait gives 1 on success, so the sum counts successful waits. The initial count of 2 is
    // already used up, so each of these needs a Signal.
    for (int i = 0; i < 3; ++i) taken += sem.Wait();
  });
  testutil::SleepMs(20);
  EXPECT_EQ(taken.load(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sem.Signal(), 0);
  consumer.join();
  EXPECT_EQ(taken.load(), 3);
}

// The object's one field points at the flag: a one-byte counted block, 0 while
// free and 1 while held.
TEST(CVSpinLockTest, FlagBehindTheObject) {
  CVSpinLock s;
  unsigned char* const* field = reinterpret_cast<unsigned char* const*>(&s);
  EXPECT_EQ(*field, nullptr);
  s.Create(nullptr);
  const unsigned char* flag = *field;
  ASSERT_NE(flag, nullptr);
  int32_t count = 0;
  // The block's 32-bit count sits directly in front of the flag byte.
  std::memcpy(&count, flag - 4, sizeof count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(*flag, 0);
  ASSERT_EQ(s.Lock(), 1);
  EXPECT_EQ(*flag, 1);
  s.Unlock();
  EXPECT_EQ(*flag, 0);
}

}  // namespace
}  // namespace _mirvo_vi
