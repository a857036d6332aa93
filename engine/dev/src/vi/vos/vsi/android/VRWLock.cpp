// CVRWLock: the platform read/write lock with default attributes.
#include "vi/vos/vsi/android/VRWLock.h"

namespace _mirvo_vi {

CVRWLock::CVRWLock() { pthread_rwlock_init(&m_lock, nullptr); }

CVRWLock::~CVRWLock() { pthread_rwlock_destroy(&m_lock); }

int CVRWLock::RLock() { return pthread_rwlock_rdlock(&m_lock) == 0 ? 1 : 0; }

int CVRWLock::WLock() { return pthread_rwlock_wrlock(&m_lock) == 0 ? 1 : 0; }

int CVRWLock::Unlock() { return pthread_rwlock_unlock(&m_lock); }

}  // namespace _mirvo_vi
