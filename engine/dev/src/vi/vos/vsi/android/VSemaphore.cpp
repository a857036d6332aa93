// CVSemaphore: an unnamed POSIX semaphore private to the process.
#include "vi/vos/vsi/android/VSemaphore.h"

#include <errno.h>

namespace _mirvo_vi {

CVSemaphore::CVSemaphore(unsigned int initialCount) { sem_init(&m_sem, 0, initialCount); }

CVSemaphore::~CVSemaphore() { sem_destroy(&m_sem); }

int CVSemaphore::Signal() { return sem_post(&m_sem); }

int CVSemaphore::Wait() {
  // A signal handler interrupting the wait is not a failure: wait on.
  for (;;) {
    if (sem_wait(&m_sem) == 0) return 1;
    if (errno != EINTR) return 0;
  }
}

}  // namespace _mirvo_vi
