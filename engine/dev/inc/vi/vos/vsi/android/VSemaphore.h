// CVSemaphore: a counting semaphore; the object is an unnamed, process-private
// platform semaphore.
//
// Thread-safe; construction and destruction must not race with use.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VSEMAPHORE_H
#define TESSEL_VI_VOS_VSI_ANDROID_VSEMAPHORE_H

#include <semaphore.h>

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

class VI_EXPORT CVSemaphore {
 public:
  explicit CVSemaphore(unsigned int initialCount);
  ~CVSemaphore();

  /// Adds one; the platform result, 0 on success.
  int Signal();
  /// Blocks until one can be taken; 1, or 0 on a platform error.
  int Wait();

 private:
  CVSemaphore(const CVSemaphore&) = delete;
  CVSemaphore& operator=(const CVSemaphore&) = delete;

  sem_t m_sem;
};

static_assert(sizeof(CVSemaphore) == sizeof(sem_t), "CVSemaphore is the platform semaphore");

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VSEMAPHORE_H
