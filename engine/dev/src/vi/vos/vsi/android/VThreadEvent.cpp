// CVThreadEvent state machine. Every operation takes the internal recursive
// mutex with an unlimited lock; Wait releases it before blocking on the event.
//
//   operation     condition                   new state                  result
//   Create        any                         RUNNING (event set)        event made and set
//   NeedSet(d)    any                         RUNNING, deadline d        1
//   SetIfNeed(d)  WAITING                     RUNNING (if set worked)    result of setting
//                 RUNNING / RESET_PENDING     SET_PENDING                0
//                 other                       unchanged                  0   (deadline d always)
//   ResetIfNeed   RUNNING                     RESET_PENDING              1, else 0
//   NeedWait      deadline runs               unchanged                  0
//                 otherwise (deadline := 0)   unchanged                  state not RUNNING/SET_PENDING
//   Wait          deadline runs               RUNNING                    0
//                 RESET_PENDING               WAITING, after wait RUNNING  reset succeeded
//                 other                       RUNNING after the wait     0
//   Close         not CLOSED                  CLOSED (if closing worked) result of closing
#include "vi/vos/vsi/android/VThreadEvent.h"

#include "vi/vos/VTime.h"

namespace _mirvo_vi {
namespace {

constexpr unsigned int kInfinite = 0xFFFFFFFFu;

// Holds the mutex for one scope. An unlimited Lock always succeeds, which
// the analysis cannot see through Lock's try-acquire contract: hence the
// unchecked bodies.
class VI_SCOPED_CAPABILITY Hold {
 public:
  explicit Hold(CVMutex& m) VI_ACQUIRE(m) VI_NO_THREAD_SAFETY_ANALYSIS : m_(m) {
    m_.Lock(kInfinite);
  }
  ~Hold() VI_RELEASE() VI_NO_THREAD_SAFETY_ANALYSIS { m_.Unlock(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  CVMutex& m_;
};

}  // namespace

CVThreadEvent::CVThreadEvent() : m_type(TE_TYPE_DEFAULT), m_state(TE_NONE), m_deadline(0) {}

// Members are destroyed in reverse order: the mutex, then the event.
CVThreadEvent::~CVThreadEvent() = default;

bool CVThreadEvent::DeadlineRuns() const {
  return m_deadline != 0 && V_GetTickCount() <= m_deadline;
}

int CVThreadEvent::Create(EN_THREAD_EVENT_TYPE type) {
  m_mutex.Create(nullptr, 1);
  Hold hold(m_mutex);
  m_type = type;
  m_state = TE_RUNNING;
  return m_event.CreateEvent(0, nullptr) == 1 && m_event.SetEvent() == 1 ? 1 : 0;
}

int CVThreadEvent::NeedSet(unsigned int deadline) {
  Hold hold(m_mutex);
  m_state = TE_RUNNING;
  m_deadline = deadline;
  return 1;
}

int CVThreadEvent::SetIfNeed(unsigned int deadline) {
  Hold hold(m_mutex);
  m_deadline = deadline;
  if (m_state == TE_WAITING) {
    int rc = m_event.SetEvent();
    if (rc == 1) m_state = TE_RUNNING;
    return rc;
  }
  if (m_state == TE_RUNNING || m_state == TE_RESET_PENDING) m_state = TE_SET_PENDING;
  return 0;
}

int CVThreadEvent::ResetIfNeed() {
  Hold hold(m_mutex);
  if (m_state != TE_RUNNING) return 0;
  m_state = TE_RESET_PENDING;
  return 1;
}

int CVThreadEvent::NeedWait() {
  Hold hold(m_mutex);
  if (DeadlineRuns()) return 0;
  m_deadline = 0;
  return m_state != TE_RUNNING && m_state != TE_SET_PENDING ? 1 : 0;
}

int CVThreadEvent::Wait() {
  int result = 0;
  {
    Hold hold(m_mutex);
    if (DeadlineRuns()) {
      m_state = TE_RUNNING;
      return 0;
    }
    m_deadline = 0;
    if (m_state == TE_RESET_PENDING) {
      result = m_event.ResetEvent();
      if (result == 1) m_state = TE_WAITING;
    }
  }
  // Blocked without the mutex, so the controller can wake the worker.
  m_event.Wait(kInfinite);
  Hold hold(m_mutex);
  m_state = TE_RUNNING;
  return result;
}

int CVThreadEvent::Close() {
  Hold hold(m_mutex);
  if (m_state == TE_CLOSED) return 0;
  int rc = m_event.CloseEvent();
  if (rc == 1) m_state = TE_CLOSED;
  return rc;
}

int CVThreadEvent::StateForTesting() {
  Hold hold(m_mutex);
  return m_state;
}

}  // namespace _mirvo_vi
