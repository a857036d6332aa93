// CVMutex: a mutual-exclusion lock with a polling, timed Lock.
//
// The object owns its platform mutex (kept in a heap block of the memory
// facade; the object's one data word points at it). Thread-safe once
// created: Create must finish before the first Lock, and destruction must
// not race with use.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VMUTEX_H
#define TESSEL_VI_VOS_VSI_ANDROID_VMUTEX_H

#include "vi/vos/VDefine.h"
#include "vi/vos/VThreadAnnotations.h"

namespace _mirvo_vi {

class VI_EXPORT VI_CAPABILITY("mutex") CVMutex {
 public:
  CVMutex();
  virtual ~CVMutex();

  /// Initialises the platform mutex; recursive when `bRecursive` is non-zero,
  /// else of the platform's default kind. A mutex created before is
  /// destroyed first (it must not be held). `name` is not used. Returns 0 on
  /// success, else the platform's error number.
  int Create(const unsigned short* name, int bRecursive);
  /// Tries to take the mutex, retrying every 10 ms: `timeout` / 10 + 1
  /// attempts in all, without end for 0xFFFFFFFF. The budget is signed: a
  /// timeout from 0x80000000 to 0xFFFFFFFE allows one attempt. Returns 1
  /// when obtained, 0 when the budget ran out or the mutex was never created.
  int Lock(unsigned int timeout) VI_TRY_ACQUIRE(1);
  /// REQUIRES: held by the calling thread. Returns 1.
  int Unlock() VI_RELEASE();
  /// The object's 32-bit handle word (0 before Create).
  int GetHandle();

 private:
  CVMutex(const CVMutex&) = delete;
  CVMutex& operator=(const CVMutex&) = delete;

  void* m_hMutex;  // platform mutex block, null until Create
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVMutex) == 8, "CVMutex: vtable pointer and one handle word");
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VMUTEX_H
