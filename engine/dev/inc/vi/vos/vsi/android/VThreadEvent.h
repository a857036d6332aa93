// CVThreadEvent: the pause/resume handshake between a worker thread and a
// controller, built from a manual-reset CVEvent and a recursive CVMutex.
//
// A worker loops doing work, asks NeedWait() and calls Wait() when it answers
// 1; a controller calls ResetIfNeed() to pause the worker at its next Wait()
// and SetIfNeed() to wake it or cancel a pending pause. A deadline (a
// V_GetTickCount value, 0 = none) keeps the worker running until it passes.
// Thread-safe after Create: all bookkeeping is serialised on the internal
// mutex, which is never held while blocked on the event.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VTHREADEVENT_H
#define TESSEL_VI_VOS_VSI_ANDROID_VTHREADEVENT_H

#include "vi/vos/VDefine.h"
#include "vi/vos/VThreadAnnotations.h"
#include "vi/vos/vsi/android/VEvent.h"
#include "vi/vos/vsi/android/VMutex.h"

namespace _mirvo_vi {

/// Kind of thread event; stored by Create and otherwise unused.
enum EN_THREAD_EVENT_TYPE {
  TE_TYPE_DEFAULT = 0,
};

enum EN_THREAD_EVENT_STATE {
  TE_NONE = 0,           // constructed, not created
  TE_RUNNING = 1,        // event set; the worker runs
  TE_WAITING = 2,        // event reset; the worker is blocked in Wait
  TE_RESET_PENDING = 3,  // pause requested; the next Wait resets and blocks
  TE_SET_PENDING = 4,    // wake-up while running or pause pending: pause cancelled
  TE_CLOSED = 5,         // event closed
};

class VI_EXPORT CVThreadEvent {
 public:
  CVThreadEvent();
  /// Destroys the mutex, then the event.
  ~CVThreadEvent();

  /// Creates the mutex and a set, manual-reset event; state TE_RUNNING.
  /// Returns 1 when the event was created and set.
  int Create(EN_THREAD_EVENT_TYPE type);
  /// State TE_RUNNING, deadline `deadline`; the event is untouched. Returns 1.
  int NeedSet(unsigned int deadline);
  /// Stores the deadline; wakes a waiting worker (returns the result of
  /// setting the event) or turns a running or pause-pending state into
  /// TE_SET_PENDING (returns 0).
  int SetIfNeed(unsigned int deadline);
  /// TE_RUNNING becomes TE_RESET_PENDING (returns 1); otherwise 0.
  int ResetIfNeed();
  /// 0 while the deadline runs; otherwise clears the deadline and returns 1
  /// unless the state is TE_RUNNING or TE_SET_PENDING.
  int NeedWait();
  /// Worker side: blocks while a pause is in force (see the state table in
  /// the source). Returns 1 only when a pending pause was entered.
  int Wait();
  /// Closes the event: TE_CLOSED. Returns the result of closing; 0 when
  /// already closed.
  int Close();

  /// The current state, read under the internal mutex. Not exported.
  VI_HIDDEN int StateForTesting();

 private:
  CVThreadEvent(const CVThreadEvent&) = delete;
  CVThreadEvent& operator=(const CVThreadEvent&) = delete;

  VI_HIDDEN bool DeadlineRuns() const VI_EXCLUSIVE_LOCKS_REQUIRED(m_mutex);

  CVEvent m_event;
  EN_THREAD_EVENT_TYPE m_type VI_GUARDED_BY(m_mutex);
  int m_state VI_GUARDED_BY(m_mutex);  // EN_THREAD_EVENT_STATE
  CVMutex m_mutex;                     // recursive
  unsigned int m_deadline VI_GUARDED_BY(m_mutex);  // V_GetTickCount value, 0 = none
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVThreadEvent) == 28, "CVThreadEvent layout");
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VTHREADEVENT_H
