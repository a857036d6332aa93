// CVRWLock: a read/write lock; the object is the platform lock itself.
//
// Thread-safe; construction and destruction must not race with use.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VRWLOCK_H
#define TESSEL_VI_VOS_VSI_ANDROID_VRWLOCK_H

#include <pthread.h>

#include "vi/vos/VDefine.h"
#include "vi/vos/VThreadAnnotations.h"

namespace _mirvo_vi {

class VI_EXPORT VI_CAPABILITY("mutex") CVRWLock {
 public:
  /// Initialises with default attributes.
  CVRWLock();
  ~CVRWLock();

  /// Shared lock: 1 when obtained, else 0.
  int RLock() VI_TRY_ACQUIRE_SHARED(1);
  /// Exclusive lock: 1 when obtained, else 0.
  int WLock() VI_TRY_ACQUIRE(1);
  /// Releases either kind; the platform result, 0 on success.
  int Unlock() VI_RELEASE_GENERIC();

 private:
  CVRWLock(const CVRWLock&) = delete;
  CVRWLock& operator=(const CVRWLock&) = delete;

  pthread_rwlock_t m_lock;
};

static_assert(sizeof(CVRWLock) == sizeof(pthread_rwlock_t), "CVRWLock is the platform lock");

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VRWLOCK_H
