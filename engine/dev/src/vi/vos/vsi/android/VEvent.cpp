// CVEvent over a POSIX mutex and condition variable kept in one counted
// block. Timed waits sleep on the condition until an absolute deadline on
// the monotonic clock (the condition is made with CLOCK_MONOTONIC), so a
// change of the device's wall clock neither lengthens nor shortens them.
#include "vi/vos/vsi/android/VEvent.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include "vi/vos/VTempl.h"

namespace _mirvo_vi {
namespace {

constexpr unsigned int kInfinite = 0xFFFFFFFFu;

struct EventRecord {
  int signalled;  // 1 while set; guarded by lock
  int autoReset;  // non-zero: a successful wait resets
  pthread_mutex_t lock;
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
  r->signalled = 0;
  r->autoReset = bAutoReset;
  if (pthread_mutex_init(&r->lock, nullptr) != 0) {
    DeleteCounted(r);
    return 0;
  }
  if (InitMonotonicCond(&r->cond) != 0) {
    pthread_mutex_destroy(&r->lock);
    DeleteCounted(r);
    return 0;
  }
  m_hEvent = r;
  return 1;
}

int CVEvent::SetEvent() {
  EventRecord* r = Rec(m_hEvent);
  if (r == nullptr) return 0;
  pthread_mutex_lock(&r->lock);
  r->signalled = 1;
  pthread_cond_broadcast(&r->cond);
  pthread_mutex_unlock(&r->lock);
  return 1;
}

int CVEvent::ResetEvent() {
  EventRecord* r = Rec(m_hEvent);
  if (r == nullptr) return 0;
  pthread_mutex_lock(&r->lock);
  r->signalled = 0;
  pthread_cond_broadcast(&r->cond);
  pthread_mutex_unlock(&r->lock);
  return 1;
}

int CVEvent::Wait(unsigned int timeout) {
  EventRecord* r = Rec(m_hEvent);
  if (r == nullptr) return 0;
  if (pthread_mutex_lock(&r->lock) != 0) return 0;
  int result = 0;
  if (timeout == kInfinite) {
    for (;;) {
      if (r->signalled != 0) {
        if (r->autoReset != 0) r->signalled = 0;
        result = 1;
        break;
      }
      if (pthread_cond_wait(&r->cond, &r->lock) != 0) break;
    }
  } else {
    const struct timespec deadline = Deadline(timeout);
    for (;;) {
      if (r->signalled != 0) {
        if (r->autoReset != 0) r->signalled = 0;
        result = 1;
        break;
      }
      if (pthread_cond_timedwait(&r->cond, &r->lock, &deadline) != 0) break;
    }
  }
  pthread_mutex_unlock(&r->lock);
  return result;
}

int CVEvent::CloseEvent() {
  EventRecord* r = Rec(m_hEvent);
  if (r == nullptr) return 0;
  pthread_mutex_lock(&r->lock);
  if (r->signalled == 0) pthread_cond_broadcast(&r->cond);
  pthread_mutex_unlock(&r->lock);
  if (pthread_mutex_destroy(&r->lock) == EBUSY) {
    SleepMs(1);
    pthread_mutex_destroy(&r->lock);
  }
  pthread_cond_destroy(&r->cond);
  DeleteCounted(r);
  m_hEvent = nullptr;
  return 1;
}

void* CVEvent::GetHandle() { return m_hEvent; }

}  // namespace _mirvo_vi
