/*
 * Checks the thread wrapper against the pthread calls beneath it: start, join, stack size,
 * identity, name and the two ways of ending. CreateThread fills an empty object with a thread
 * record, and GetHandle exposes that record, whose first field is the pthread_t. Several tests use
 * this to join or compare threads directly. Worker procs report back through the pointer they are
 * given, and the test reads the result after a join or through an atomic.
 */
#include "vi/vos/vsi/android/VThread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/prctl.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "VThreadTestUtil.h"

namespace _mirvo_vi {
namespace {

unsigned int AddOne(void* p) {
  ++*static_cast<std::atomic<int>*>(p);
  // A recognisable exit value; ExitValueIsProcResult looks for it on the pthread side.
  return 42;
}

unsigned int ReportStackSize(void* p) {
  pthread_attr_t attr;
  // Stays 0 if the attributes can't be read, so the size check then fails instead of comparing
  // garbage.
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  *static_cast<size_t*>(p) = size;
  return 0;
}

TEST(CVThreadTest, RunsProcAndJoins) {
  CVThread t;
  EXPECT_EQ(t.GetHandle(), nullptr);
  std::atomic<int> runs{0};
  ASSERT_EQ(t.CreateThread(AddOne, &runs, VTHREAD_CREATE_RUNNING), 1);
  EXPECT_NE(t.GetHandle(), nullptr);
  // Join returns a status, not the proc's 42.
  EXPECT_EQ(t.Join(), 0);
  EXPECT_EQ(runs.load(), 1);
}

TEST(CVThreadTest, ExitValueIsProcResult) {
  CVThread t;
  std::atomic<int> runs{0};
  ASSERT_EQ(t.CreateThread(AddOne, &runs, VTHREAD_CREATE_RUNNING), 1);
  void* exitValue = nullptr;
  // Joins through the raw identifier because Join doesn't hand out the exit value. A thread may be
  // joined once, so t.Join() must not follow.
  ASSERT_EQ(pthread_join(*static_cast<pthread_t*>(t.GetHandle()), &exitValue), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(exitValue), 42u);
}

TEST(CVThreadTest, SecondCreateOnOneObjectFails) {
  CVThread t;
  std::atomic<int> runs{0};
  ASSERT_EQ(t.CreateThread(AddOne, &runs, VTHREAD_CREATE_RUNNING), 1);
  // An object holds one thread at a time. The refused call must not start the proc either, hence
  // the single run.
  EXPECT_EQ(t.CreateThread(AddOne, &runs, VTHREAD_CREATE_RUNNING), 0);
  EXPECT_EQ(t.Join(), 0);
  EXPECT_EQ(runs.load(), 1);
}

// ThreadSanitizer enlarges requested stacks for its own bookkeeping.
#if defined(__SANITIZE_THREAD__)
constexpr bool kExactStacks = false;
#else
// Selects between exact and at-least comparison in RequestedStackSize.
constexpr bool kExactStacks = true;
#endif

TEST(CVThreadTest, RequestedStackSize) {
  CVThread t;
  // Zero and negative sizes are refused and leave the stored size at 0.
  EXPECT_EQ(t.SetThreadStackSize(0), 0);
  EXPECT_EQ(t.SetThreadStackSize(-4096), 0);
  EXPECT_EQ(t.GetThreadStackSize(), 0);
  EXPECT_EQ(t.SetThreadStackSize(262144), 1);
  size_t seen = 0;
  ASSERT_EQ(t.CreateThread(ReportStackSize, &seen, VTHREAD_CREATE_RUNNING), 1);
  // Read while the object still holds its thread, before Join.
  const int reported = t.GetThreadStackSize();
  EXPECT_EQ(t.Join(), 0);
  if (kExactStacks) {
    EXPECT_EQ(reported, 262144);
    EXPECT_EQ(seen, 262144u);
  } else {
    EXPECT_GE(reported, 262144);
    EXPECT_GE(seen, 262144u);
  }
}

TEST(CVThreadTest, DefaultStackSizeIsPlatforms) {
  CVThread t;
  size_t seen = 0;
  // The suspended flag doesn't hold the thread back: nothing here resumes it, and Join still
  // returns.
  ASSERT_EQ(t.CreateThread(ReportStackSize, &seen, VTHREAD_CREATE_SUSPENDED), 1);
  EXPECT_GT(t.GetThreadStackSize(), 0);
  EXPECT_EQ(t.Join(), 0);
}

TEST(CVThreadTest, TerminateThreadForgetsButDoesNotStop) {
  CVThread t;
  EXPECT_EQ(t.TerminateThread(0), 0);
  std::atomic<int> runs{0};
  ASSERT_EQ(t.CreateThread(AddOne, &runs, VTHREAD_CREATE_RUNNING), 1);
  // The identifier is copied out first, because TerminateThread empties the object. The thread
  // keeps running and still has to be joined, which then needs this copy.
  pthread_t id = *static_cast<pthread_t*>(t.GetHandle());
  EXPECT_EQ(t.TerminateThread(7), 1);
  EXPECT_EQ(t.GetHandle(), nullptr);
  EXPECT_EQ(t.GetThreadStackSize(), 0);
  ASSERT_EQ(pthread_join(id, nullptr), 0);
  EXPECT_EQ(runs.load(), 1);
  // The object can start another thread now.
  ASSERT_EQ(t.CreateThread(AddOne, &runs, VTHREAD_CREATE_RUNNING), 1);
  EXPECT_EQ(t.Join(), 0);
  EXPECT_EQ(runs.load(), 2);
}

TEST(CVThreadTest, JoinWithoutThreadFails) {
  CVThread t;
  // Nonzero rather than a fixed code, since the test relies just on Join reporting failure.
  EXPECT_NE(t.Join(), 0);
}

TEST(CVThreadTest, Priority) {
  CVThread t;
  // The request yields 0, and the priority reads as 1 rather than the 5 asked for.
  EXPECT_EQ(t.SetThreadPriority(5), 0);
  EXPECT_EQ(t.GetThreadPriority(), 1);
}

// Carries results from the worker to the test, which reads them after Join. The -1 defaults differ
// from the expected 0 of sameAsMain and setNameResult, so a proc that never ran would be noticed.
struct Identity {
  CVThread* main;
  int sameAsMain = -1;
  int sameAsSelf = -1;
  char name[32] = {};
  int setNameResult = -1;
};

unsigned int CompareIdentity(void* p) {
  Identity* id = static_cast<Identity*>(p);
  // Two separate objects for the same thread, so equality must come from the identifier and not
  // from the object.
  CVThread self = CVThread::GetCurrentThread();
  CVThread again = CVThread::GetCurrentThread();
  id->sameAsMain = CVThread::ThreadIsEqual(self, *id->main);
  id->sameAsSelf = CVThread::ThreadIsEqual(self, again);
  // A writable array, 30 characters long, well past what the platform keeps.
  char longName[] = "tessel-worker-with-a-long-name";
  id->setNameResult = CVThread::SetName(longName);
  // PR_GET_NAME reads the calling thread's name, so this has to happen inside the worker. It
  // writes up to 16 bytes including the terminator; name has room for 32.
  prctl(PR_GET_NAME, reinterpret_cast<unsigned long>(id->name), 0, 0, 0);
  return 0;
}

TEST(CVThreadTest, CurrentThreadIdentityAndName) {
  CVThread main = CVThread::GetCurrentThread();
  ASSERT_NE(main.GetHandle(), nullptr);
  EXPECT_EQ(main.GetThreadStackSize(), 0);  // attributes are zero
  CVThread mainAgain = CVThread::GetCurrentThread();
  // Tested for nonzero, as pthread_equal promises no particular value for equal threads.
  EXPECT_NE(CVThread::ThreadIsEqual(main, mainAgain), 0);
  CVThread none;
  EXPECT_EQ(CVThread::ThreadIsEqual(main, none), 0);
  // An object without a thread equals nothing, itself included.
  EXPECT_EQ(CVThread::ThreadIsEqual(none, none), 0);

  Identity id;
  id.main = &main;
  CVThread worker;
  ASSERT_EQ(worker.CreateThread(CompareIdentity, &id, VTHREAD_CREATE_RUNNING), 1);
  ASSERT_EQ(worker.Join(), 0);
  EXPECT_EQ(id.sameAsMain, 0);
  EXPECT_NE(id.sameAsSelf, 0);
  EXPECT_EQ(id.setNameResult, 0);
  EXPECT_STREQ(id.name, "tessel-worker-w");  // the platform keeps 15 bytes
}

unsigned int EndItself(void* p) {
  static_cast<std::atomic<int>*>(p)->store(1);
  CVThread::TerminateSelf();
  static_cast<std::atomic<int>*>(p)->store(2);  // never reached
  return 0;
}

TEST(CVThreadTest, TerminateSelfEndsTheThreadDetached) {
  std::atomic<int> stage{0};
  CVThread t;
  ASSERT_EQ(t.CreateThread(EndItself, &stage, VTHREAD_CREATE_RUNNING), 1);
  // There is no Join to wait on, as the thread detaches itself; the atomic tells when it has got
  // going.
  ASSERT_TRUE(testutil::Eventually([&] { return stage.load() != 0; }));
  // The thread detached itself; the statement after TerminateSelf never runs.
  testutil::SleepMs(50);
  EXPECT_EQ(stage.load(), 1);
}

TEST(CVThreadTest, MoveTransfersTheRecord) {
  CVThread a = CVThread::GetCurrentThread();
  void* record = a.GetHandle();
  CVThread b(std::move(a));
  // The very same record changes hands, without a copy, and the source is left empty.
  EXPECT_EQ(b.GetHandle(), record);
  EXPECT_EQ(a.GetHandle(), nullptr);
  CVThread c;
  c = std::move(b);
  EXPECT_EQ(c.GetHandle(), record);
  EXPECT_EQ(b.GetHandle(), nullptr);
}

// The handle is the thread record: a counted block that starts with the
// thread's POSIX identifier.
TEST(CVThreadTest, RecordBehindTheHandleStartsWithTheIdentifier) {
  CVThread self = CVThread::GetCurrentThread();
  const pthread_t* record = static_cast<const pthread_t*>(self.GetHandle());
  ASSERT_NE(record, nullptr);
  EXPECT_NE(pthread_equal(*record, pthread_self()), 0);
  int32_t count = 0;
  // The count lies in the four bytes before the record. One object holds the record, so it must be
  // 1.
  std::memcpy(&count, reinterpret_cast<const char*>(record) - 4, sizeof count);
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace _mirvo_vi
