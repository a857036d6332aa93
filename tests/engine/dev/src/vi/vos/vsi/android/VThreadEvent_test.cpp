/*
 * Walks a thread event through its states and checks the results at each step. One side asks for a
 * pause with ResetIfNeed and lifts it with SetIfNeed or NeedSet; the worker asks NeedWait and
 * blocks in Wait. A pause is just a pending request until the worker enters Wait, which is why it
 * can be withdrawn without blocking anyone. A tick deadline passed to NeedSet or SetIfNeed keeps
 * the worker running until it expires. StateForTesting exposes the state between calls.
 */
#include "vi/vos/vsi/android/VThreadEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "VThreadTestUtil.h"
#include "vi/vos/VTime.h"

namespace _mirvo_vi {
namespace {

// A created thread event driven into `state` from TE_RUNNING.
void DriveTo(CVThreadEvent& te, int state) {
  // An ASSERT in a helper returns from the helper alone. The test records the failure but carries
  // on after a failed drive.
  ASSERT_EQ(te.StateForTesting(), TE_RUNNING);
  switch (state) {
    case TE_RUNNING:
      break;
    case TE_RESET_PENDING:
      ASSERT_EQ(te.ResetIfNeed(), 1);
      break;
    case TE_SET_PENDING:
      // The result 0 is expected: no worker is blocked, so the request is merely noted.
      ASSERT_EQ(te.SetIfNeed(0), 0);
      break;
    case TE_CLOSED:
      ASSERT_EQ(te.Close(), 1);
      break;
    default:
      FAIL() << "unsupported state " << state;
  }
  ASSERT_EQ(te.StateForTesting(), state);
}

TEST(CVThreadEventTest, ConstructedState) {
  CVThreadEvent te;
  EXPECT_EQ(te.StateForTesting(), TE_NONE);
  // Before Create both requests are refused and leave TE_NONE in place, while NeedWait already
  // answers 1.
  EXPECT_EQ(te.ResetIfNeed(), 0);
  EXPECT_EQ(te.SetIfNeed(0), 0);
  EXPECT_EQ(te.StateForTesting(), TE_NONE);
  EXPECT_EQ(te.NeedWait(), 1);
}

TEST(CVThreadEventTest, CreateRuns) {
  CVThreadEvent te;
  EXPECT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
  EXPECT_EQ(te.StateForTesting(), TE_RUNNING);
  EXPECT_EQ(te.NeedWait(), 0);
  EXPECT_EQ(te.Wait(), 0);  // the event is set: returns at once
  EXPECT_EQ(te.StateForTesting(), TE_RUNNING);
}

TEST(CVThreadEventTest, SetIfNeedTable) {
  // SetIfNeed gives 0 in each of these states because no worker is blocked. TE_WAITING, where it
  // gives 1, needs a second thread and is covered by WorkerPausesUntilWoken.
  const struct {
    int from;
    int expectedState;
    int expectedResult;
  } cases[] = {
      {TE_RUNNING, TE_SET_PENDING, 0},
      {TE_RESET_PENDING, TE_SET_PENDING, 0},
      {TE_SET_PENDING, TE_SET_PENDING, 0},
      {TE_CLOSED, TE_CLOSED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    CVThreadEvent te;
    ASSERT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
    DriveTo(te, c.from);
    EXPECT_EQ(te.SetIfNeed(0), c.expectedResult);
    EXPECT_EQ(te.StateForTesting(), c.expectedState);
  }
}

TEST(CVThreadEventTest, ResetIfNeedAndNeedWaitTable) {
  // A pause can be requested from TE_RUNNING alone; the other rows return 0 and keep their state.
  // A pending set cancels the need to wait, a closed event still reports it.
  const struct {
    int from;
    int resetResult;
    int stateAfterReset;
    int needWait;
  } cases[] = {
      {TE_RUNNING, 1, TE_RESET_PENDING, 1},
      {TE_RESET_PENDING, 0, TE_RESET_PENDING, 1},
      {TE_SET_PENDING, 0, TE_SET_PENDING, 0},
      {TE_CLOSED, 0, TE_CLOSED, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    CVThreadEvent te;
    ASSERT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
    DriveTo(te, c.from);
    EXPECT_EQ(te.ResetIfNeed(), c.resetResult);
    EXPECT_EQ(te.StateForTesting(), c.stateAfterReset);
    EXPECT_EQ(te.NeedWait(), c.needWait);
    // NeedWait is a pure query here: asking must not move the state.
    EXPECT_EQ(te.StateForTesting(), c.stateAfterReset);
  }
}

TEST(CVThreadEventTest, NeedSetRunsFromAnyState) {
  for (int from : {TE_RUNNING, TE_RESET_PENDING, TE_SET_PENDING, TE_CLOSED}) {
    SCOPED_TRACE(from);
    CVThreadEvent te;
    ASSERT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
    DriveTo(te, from);
    // Unlike SetIfNeed, NeedSet reports 1 and forces TE_RUNNING whatever came before, a closed
    // event included.
    EXPECT_EQ(te.NeedSet(0), 1);
    EXPECT_EQ(te.StateForTesting(), TE_RUNNING);
  }
}

TEST(CVThreadEventTest, PauseCancelledBeforeWait) {
  CVThreadEvent te;
  ASSERT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
  EXPECT_EQ(te.ResetIfNeed(), 1);
  EXPECT_EQ(te.SetIfNeed(0), 0);
  EXPECT_EQ(te.StateForTesting(), TE_SET_PENDING);
  EXPECT_EQ(te.NeedWait(), 0);
  EXPECT_EQ(te.Wait(), 0);  // returns at once: the event was never reset
  // Wait consumes the pending set, so the event is ready for the next pause request.
  EXPECT_EQ(te.StateForTesting(), TE_RUNNING);
}

TEST(CVThreadEventTest, WorkerPausesUntilWoken) {
  CVThreadEvent te;
  ASSERT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
  ASSERT_EQ(te.ResetIfNeed(), 1);
  EXPECT_EQ(te.NeedWait(), 1);
  std::atomic<bool> done{false};
  // A plain int is enough: it is read after join, which orders the worker's write before the read.
  int waitResult = -1;
  std::thread worker([&] {
    waitResult = te.Wait();
    done = true;
  });
  // The wake-up has to find the worker in TE_WAITING. Sent earlier, SetIfNeed would meet
  // TE_RESET_PENDING, return 0 and withdraw the pause instead.
  ASSERT_TRUE(testutil::Eventually([&] { return te.StateForTesting() == TE_WAITING; }));
  testutil::SleepMs(30);
  EXPECT_FALSE(done.load());
  EXPECT_EQ(te.NeedWait(), 1);
  // Returns 1 because a blocked worker was really woken, and Wait then returns 1 in turn, against
  // 0 for a wait that never blocked.
  EXPECT_EQ(te.SetIfNeed(0), 1);
  worker.join();
  EXPECT_EQ(waitResult, 1);
  EXPECT_EQ(te.StateForTesting(), TE_RUNNING);
  EXPECT_EQ(te.NeedWait(), 0);
}

TEST(CVThreadEventTest, RunningDeadlineKeepsWorkerGoing) {
  CVThreadEvent te;
  ASSERT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
  // A deadline far enough ahead that a loaded machine cannot outrun it.
  EXPECT_EQ(te.NeedSet(V_GetTickCount() + 60000u), 1);
  // One event serves the three cases. Each round ends with Wait putting it back to TE_RUNNING,
  // which is the state the next round starts from.
  for (int from : {TE_RUNNING, TE_RESET_PENDING, TE_SET_PENDING}) {
    SCOPED_TRACE(from);
    if (from == TE_RESET_PENDING) {
      ASSERT_EQ(te.ResetIfNeed(), 1);
    }
    if (from == TE_SET_PENDING) {
      ASSERT_EQ(te.ResetIfNeed(), 1);
      // Gives a deadline here as well, so the case runs with one in force.
      ASSERT_EQ(te.SetIfNeed(V_GetTickCount() + 60000u), 0);
    }
    EXPECT_EQ(te.NeedWait(), 0);
    EXPECT_EQ(te.Wait(), 0);  // would block in TE_RESET_PENDING without the deadline
    EXPECT_EQ(te.StateForTesting(), TE_RUNNING);
  }
}

TEST(CVThreadEventTest, ExpiredDeadlineIsCleared) {
  CVThreadEvent te;
  ASSERT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
  const unsigned int deadline = V_GetTickCount() + 20u;
  EXPECT_EQ(te.NeedSet(deadline), 1);
  ASSERT_EQ(te.ResetIfNeed(), 1);
  // Strictly greater, so the deadline tick itself has passed before NeedWait is asked.
  ASSERT_TRUE(testutil::Eventually([&] { return V_GetTickCount() > deadline; }));
  // The same pending pause that a running deadline would hold off now counts.
  EXPECT_EQ(te.NeedWait(), 1);
  // The pause is now in force: the worker blocks until woken.
  std::thread worker([&] { EXPECT_EQ(te.Wait(), 1); });
  ASSERT_TRUE(testutil::Eventually([&] { return te.StateForTesting() == TE_WAITING; }));
  EXPECT_EQ(te.SetIfNeed(0), 1);
  worker.join();
}

TEST(CVThreadEventTest, Close) {
  CVThreadEvent te;
  ASSERT_EQ(te.Create(TE_TYPE_DEFAULT), 1);
  EXPECT_EQ(te.Close(), 1);
  EXPECT_EQ(te.StateForTesting(), TE_CLOSED);
  // The first Close released the event, so there is nothing left to close and the result is 0.
  EXPECT_EQ(te.Close(), 0);
  EXPECT_EQ(te.Wait(), 0);  // no event: returns at once
  // Wait sets TE_RUNNING even after Close, so a closed event doesn't stay in TE_CLOSED once a
  // worker has passed through.
  EXPECT_EQ(te.StateForTesting(), TE_RUNNING);
  CVThreadEvent never;
  EXPECT_EQ(never.Close(), 0);  // no event to close
  EXPECT_EQ(never.StateForTesting(), TE_NONE);
}

}  // namespace
}  // namespace _mirvo_vi
