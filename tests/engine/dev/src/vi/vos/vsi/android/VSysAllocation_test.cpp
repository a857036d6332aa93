// Allocation failures of the synchronisation objects and per-thread buffers:
// each reports failure through its result and leaves nothing behind.
#include <gtest/gtest.h>

#include <errno.h>

#include "vi/vos/VTls.h"
#include "vi/vos/vbase/VMemTesting.h"
#include "vi/vos/vsi/android/VThread.h"

namespace _mirvo_vi {
namespace {

unsigned int Nothing(void*) { return 0; }

TEST(SysAllocationTest, MutexCreate) {
  CVMutex m;
  {
    // The argument picks which allocation fails, counted from the start of the scope. The inner
    // block ends the scope before the retry.
    CVMemFailureScopeForTesting fail(1);
    EXPECT_EQ(m.Create(nullptr, 1), ENOMEM);
  }
  // A failed Create leaves the mutex as if never created: no handle, Lock refused, and a second
  // Create succeeds.
  EXPECT_EQ(m.GetHandle(), 0);
  EXPECT_EQ(m.Lock(0), 0);
  EXPECT_EQ(m.Create(nullptr, 1), 0);
  EXPECT_EQ(m.Lock(0), 1);
  m.Unlock();
}

TEST(SysAllocationTest, EventCreate) {
  CVEvent e;
  {
    CVMemFailureScopeForTesting fail(1);
    EXPECT_EQ(e.CreateEvent(0, nullptr), 0);
  }
  EXPECT_EQ(e.GetHandle(), nullptr);
  // Without a handle SetEvent reports failure instead of touching an event.
  EXPECT_EQ(e.SetEvent(), 0);
}

TEST(SysAllocationTest, ThreadCreateEitherBlock) {
  // The thread record, then the start block.
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    CVThread t;
    {
      CVMemFailureScopeForTesting fail(n);
      // Whichever block fails, no thread starts and the object stays empty. That is what lets the
      // second CreateThread succeed, as it refuses an object that already holds a thread.
      EXPECT_EQ(t.CreateThread(Nothing, nullptr, VTHREAD_CREATE_RUNNING), 0);
    }
    EXPECT_EQ(t.GetHandle(), nullptr);
    ASSERT_EQ(t.CreateThread(Nothing, nullptr, VTHREAD_CREATE_RUNNING), 1);
    EXPECT_EQ(t.Join(), 0);
  }
}

TEST(SysAllocationTest, CurrentThreadWithoutRecordHoldsNoThread) {
  // Stays in force for the whole test. The record can't be allocated, so the result is an empty
  // object.
  CVMemFailureScopeForTesting fail(1);
  CVThread t = CVThread::GetCurrentThread();
  EXPECT_EQ(t.GetHandle(), nullptr);
  // Two empty objects don't compare equal, not even one with itself.
  EXPECT_EQ(CVThread::ThreadIsEqual(t, t), 0);
}

TEST(SysAllocationTest, SpinLockFlag) {
  CVSpinLock s;
  {
    CVMemFailureScopeForTesting fail(1);
    s.Create(nullptr);
  }
  // The failure of Create shows up here, as Lock refuses while there is no flag.
  EXPECT_EQ(s.Lock(), 0);
  s.Create(nullptr);
  EXPECT_EQ(s.Lock(), 1);
  s.Unlock();
}

TEST(SysAllocationTest, ThreadEventCreate) {
  CVThreadEvent te;
  {
    // The mutex block, then the event record.
    CVMemFailureScopeForTesting fail(2);
    EXPECT_EQ(te.Create(TE_TYPE_DEFAULT), 0);
  }
  // The state moves to TE_RUNNING even though Create returned 0, so the state alone doesn't tell
  // whether an event exists.
  EXPECT_EQ(te.StateForTesting(), TE_RUNNING);
}

TEST(SysAllocationTest, SharedBuffer) {
  // The address serves as the key; the value is never used.
  static char key;
  {
    CVMemFailureScopeForTesting fail(1);
    EXPECT_EQ(CBVDBBuffer::GetTLSSharedBuffer(&key), nullptr);
  }
  // The failed call must not leave an entry behind, or the next request would find it instead of
  // making a buffer.
  EXPECT_EQ(__tls::get(&key), nullptr);
  CBVDBBuffer* b = CBVDBBuffer::GetTLSSharedBuffer(&key);
  ASSERT_NE(b, nullptr);
  {
    CVMemFailureScopeForTesting fail(1);
    EXPECT_EQ(b->GetBytes(64, 0), nullptr);
  }
  // A failed GetBytes leaves the buffer object itself usable, with no data and size 0.
  EXPECT_EQ(b->GetData(), nullptr);
  EXPECT_EQ(b->GetSize(), 0u);
  // The slot owns the buffer, so b dangles from here on.
  __tls::set(&key, nullptr, nullptr);  // erasing runs the buffer's destructor
  EXPECT_EQ(__tls::get(&key), nullptr);
}

TEST(SysAllocationTest, ExceptionSlot) {
  // Empties the slot first, so that Init has to allocate and meets the failure.
  CVException::Cleanup();
  {
    CVMemFailureScopeForTesting fail(1);
    CVException::Init();
  }
  EXPECT_EQ(CVException::SlotForTesting(), nullptr);
}

}  // namespace
}  // namespace _mirvo_vi
