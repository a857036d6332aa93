// CVMutex: a POSIX mutex taken by polling, so a timed lock needs nothing
// beyond trylock and a 10 ms sleep.
//
// The platform mutex lives in a heap block from the memory facade; the
// object's single data word points at it. This keeps the object at one word
// on every platform (the POSIX mutex itself is larger than a word on glibc).
#include "vi/vos/vsi/android/VMutex.h"

#include <errno.h>
#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include <atomic>

#include "vi/vos/VMem.h"
#include "vi/vos/vsi/android/VMutexTesting.h"

namespace _mirvo_vi {
namespace {

constexpr unsigned int kInfinite = 0xFFFFFFFFu;
constexpr int kPollMs = 10;

// Test hook; constant-initialised, so no constructor runs at load.
std::atomic<VMutexPauseObserverForTesting> g_pauseObserver{nullptr};

void SleepMs(int ms) {
  if (VMutexPauseObserverForTesting observer = g_pauseObserver.load(std::memory_order_acquire)) {
    observer(ms);
  }
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

pthread_mutex_t* Native(void* h) { return static_cast<pthread_mutex_t*>(h); }

}  // namespace

void SetVMutexPauseObserverForTesting(VMutexPauseObserverForTesting observer) {
  g_pauseObserver.store(observer, std::memory_order_release);
}

CVMutex::CVMutex() : m_hMutex(nullptr) {}

CVMutex::~CVMutex() {
  if (m_hMutex == nullptr) return;
  pthread_mutex_destroy(Native(m_hMutex));
  CVMem::Deallocate(m_hMutex);
  m_hMutex = nullptr;
}

int CVMutex::Create(const unsigned short* /*name*/, int bRecursive) {
  if (m_hMutex != nullptr) {
    pthread_mutex_destroy(Native(m_hMutex));
  } else {
    m_hMutex = CVMem::Allocate(sizeof(pthread_mutex_t), VMEM_FILE, VMEM_LINE);
    if (m_hMutex == nullptr) return ENOMEM;
  }
  pthread_mutexattr_t attr;
  int rc = pthread_mutexattr_init(&attr);
  if (rc == 0 && bRecursive != 0) rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0) rc = pthread_mutex_init(Native(m_hMutex), &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) {
    CVMem::Deallocate(m_hMutex);
    m_hMutex = nullptr;
  }
  return rc;
}

int CVMutex::Lock(unsigned int timeout) {
  if (m_hMutex == nullptr) return 0;
  pthread_mutex_t* m = Native(m_hMutex);
  if (timeout == kInfinite) {
    while (pthread_mutex_trylock(m) != 0) SleepMs(kPollMs);
    return 1;
  }
  // The budget is the timeout read as a signed 32-bit value, so a timeout of
  // 0x80000000 or more counts as negative and allows one attempt. It is kept
  // in 64 bits: subtracting the poll step from the most negative 32-bit
  // values (0x80000000-0x80000009) would overflow an int.
  long long budget = static_cast<int32_t>(timeout);
  for (;;) {
    if (pthread_mutex_trylock(m) == 0) return 1;
    budget -= kPollMs;
    if (budget < 0) return 0;
    SleepMs(kPollMs);
  }
}

int CVMutex::Unlock() {
  if (m_hMutex != nullptr) pthread_mutex_unlock(Native(m_hMutex));
  return 1;
}

int CVMutex::GetHandle() { return static_cast<int>(reinterpret_cast<intptr_t>(m_hMutex)); }

}  // namespace _mirvo_vi
