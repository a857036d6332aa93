// CVSpinLock: atomic exchange on a one-byte flag in a counted block.
#include "vi/vos/vsi/android/VSpinLock.h"

#include "vi/vos/VCheck.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {

// Guards a section with a one-byte flag, 0 when free and 1 when held; Lock keeps swapping in 1
// until the value it gets back shows the flag was free. Before Create, Lock returns 0 without
// locking.
CVSpinLock::CVSpinLock() : m_pFlag(nullptr) {}

CVSpinLock::~CVSpinLock() {
  VI_DCHECK(m_pFlag == nullptr || __atomic_load_n(m_pFlag, __ATOMIC_RELAXED) == 0);
  DeleteCounted(m_pFlag);
}

void CVSpinLock::Create(const unsigned short* /*name*/) {
  DeleteCounted(m_pFlag);
  m_pFlag = NewCounted<unsigned char>(1);
}

int CVSpinLock::Lock() {
  if (m_pFlag == nullptr) return 0;
  while (__atomic_exchange_n(m_pFlag, static_cast<unsigned char>(1), __ATOMIC_ACQUIRE) == 1) {
  }
  return 1;
}

void CVSpinLock::Unlock() {
  VI_DCHECK(m_pFlag == nullptr || __atomic_load_n(m_pFlag, __ATOMIC_RELAXED) == 1);
  // Release pairs with the acquire in Lock, so the next holder sees this holder's writes.
  if (m_pFlag != nullptr) __atomic_store_n(m_pFlag, static_cast<unsigned char>(0), __ATOMIC_RELEASE);
}

}  // namespace _mirvo_vi
