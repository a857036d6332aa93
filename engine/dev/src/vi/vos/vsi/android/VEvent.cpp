// CVEvent over a POSIX mutex and condition variable kept in one counted
// block. Timed waits sleep on the condition until an absolute deadline on
// the monotonic clock (the condition is made with CLOCK_MONOTONIC), so a
// change of the device's wall clock neither lengthens nor shortens them.
#include "vi/vos/vsi/android/VEvent.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include "vi/vos/VTempl.h"
#include "vi/vos/VThreadAnnotations.h"

namespace _mirvo_vi {
namespace {

constexpr unsigned int kInfinite = 0xFFFFFFFFu;

// The record's lock: a POSIX mutex, wrapped (same layout) so that the
// thread-safety analysis knows what it guards.
class VI_CAPABILITY("mutex") RecordLock {
 public:
  int Init() { return pthread_mutex_init(&m_, nullptr); }
  int Destroy() { return pthread_mutex_destroy(&m_); }
  /// Takes the lock; a platform error is not looked at.
  void Lock() VI_ACQUIRE() VI_NO_THREAD_SAFETY_ANALYSIS { pthread_mutex_lock(&m_); }
  /// Takes the lock: 0, else the platform error (then not held).
  int LockOrError() VI_TRY_ACQUIRE(0) VI_NO_THREAD_SAFETY_ANALYSIS {
    return pthread_mutex_lock(&m_);
  }
  void Unlock() VI_RELEASE() VI_NO_THREAD_SAFETY_ANALYSIS { pthread_mutex_unlock(&m_); }
  /// For pthread_cond_wait, which needs the mutex held.
  pthread_mutex_t* native() { return &m_; }

 private:
  pthread_mutex_t m_;
};

struct EventRecord {
  int signalled VI_GUARDED_BY(lock);  // 1 while set
  int autoReset;                      // non-zero: a successful wait resets; fixed
  RecordLock lock;
  pthread_cond_t cond;
};

EventRecord* Rec(void* h) { return static_cast<EventRecord*>(h); }

// Now on the monotonic clock plus `ms` milliseconds: the clock the
// condition variable measures its deadline against.
struct timespec Deadline(unsigned int ms) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  struct timespec ts;
  ts.tv_sec = now.tv_sec + static_cast<time_t>(ms / 1000);
  ts.tv_nsec = now.tv_nsec + static_cast<long>(ms % 1000) * 1000000L;
  if (ts.tv_nsec > 999999999L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

// Clears a record that no other thread can see yet, so without its lock.
void ResetNewRecord(EventRecord* r) VI_NO_THREAD_SAFETY_ANALYSIS { r->signalled = 0; }

// A condition variable whose timed waits take monotonic deadlines.
int InitMonotonicCond(pthread_cond_t* cond) {
  pthread_condattr_t attr;
  int rc = pthread_condattr_init(&attr);
  if (rc != 0) return rc;
  rc = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  if (rc == 0) rc = pthread_cond_init(cond, &attr);
  pthread_condattr_destroy(&attr);
  return rc;
}

void SleepMs(int ms) {
  struct timespec ts = {0, ms * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

CVEvent::CVEvent() : m_hEvent(nullptr) {}

CVEvent::~CVEvent() { CloseEvent(); }

int CVEvent::CreateEvent(int bAutoReset, const unsigned short* /*name*/) {
  CloseEvent();
  EventRecord* r = NewCounted<EventRecord>(1);
  if (r == nullptr) return 0;
  r->autoReset = bAutoReset;
  if (r->lock.Init() != 0) {
    DeleteCounted(r);
    return 0;
  }
  if (InitMonotonicCond(&r->cond) != 0) {
    r->lock.Destroy();
    DeleteCounted(r);
    return 0;
  }
  ResetNewRecord(r);
  m_hEvent = r;
  return 1;
}

int CVEvent::SetEvent() {
  EventRecord* r = Rec(m_hEvent);
  if (r == nullptr) return 0;
  r->lock.Lock();
  r->signalled = 1;
  pthread_cond_broadcast(&r->cond);
  r->lock.Unlock();
  return 1;
}

int CVEvent::ResetEvent() {
  EventRecord* r = Rec(m_hEvent);
  if (r == nullptr) return 0;
  r->lock.Lock();
  r->signalled = 0;
  pthread_cond_broadcast(&r->cond);
  r->lock.Unlock();
  return 1;
}

int CVEvent::Wait(unsigned int timeout) {
  EventRecord* r = Rec(m_hEvent);
  if (r == nullptr) return 0;
  if (r->lock.LockOrError() != 0) return 0;
  int result = 0;
  if (timeout == kInfinite) {
    for (;;) {
      if (r->signalled != 0) {
        if (r->autoReset != 0) r->signalled = 0;
        result = 1;
        break;
      }
      if (pthread_cond_wait(&r->cond, r->lock.native()) != 0) break;
    }
  } else {
    const struct timespec deadline = Deadline(timeout);
    for (;;) {
      if (r->signalled != 0) {
        if (r->autoReset != 0) r->signalled = 0;
        result = 1;
        break;
      }
      if (pthread_cond_timedwait(&r->cond, r->lock.native(), &deadline) != 0) break;
    }
  }
  r->lock.Unlock();
  return result;
}

int CVEvent::CloseEvent() {
  EventRecord* r = Rec(m_hEvent);
  if (r == nullptr) return 0;
  r->lock.Lock();
  if (r->signalled == 0) pthread_cond_broadcast(&r->cond);
  r->lock.Unlock();
  if (r->lock.Destroy() == EBUSY) {
    SleepMs(1);
    r->lock.Destroy();
  }
  pthread_cond_destroy(&r->cond);
  DeleteCounted(r);
  m_hEvent = nullptr;
  return 1;
}

void* CVEvent::GetHandle() { return m_hEvent; }

}  // namespace _mirvo_vi
