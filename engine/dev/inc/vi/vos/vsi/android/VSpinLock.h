// CVSpinLock: a one-byte busy-waiting lock for very short critical sections.
//
// The object owns its lock flag (a one-byte counted block). Thread-safe after
// Create; waiters spin without yielding, so hold it only briefly.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VSPINLOCK_H
#define TESSEL_VI_VOS_VSI_ANDROID_VSPINLOCK_H

#include "vi/vos/VDefine.h"
#include "vi/vos/VThreadAnnotations.h"

namespace _mirvo_vi {

class VI_EXPORT VI_CAPABILITY("mutex") CVSpinLock {
 public:
  CVSpinLock();
  /// Releases the flag. REQUIRES: not held.
  ~CVSpinLock();

  /// Allocates the flag, free (a flag made before is released first).
  /// The flag stays null when the allocation fails. `name` is not used.
  void Create(const unsigned short* name);
  /// Spins until held; returns 1. Returns 0 at once when never created.
  int Lock() VI_TRY_ACQUIRE(1);
  /// Frees the lock (release ordering). REQUIRES: held by the caller.
  void Unlock() VI_RELEASE();

 private:
  CVSpinLock(const CVSpinLock&) = delete;
  CVSpinLock& operator=(const CVSpinLock&) = delete;

  unsigned char* m_pFlag;  // 0 = free, 1 = held; null until Create
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVSpinLock) == 4, "CVSpinLock: one flag pointer");
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VSPINLOCK_H
