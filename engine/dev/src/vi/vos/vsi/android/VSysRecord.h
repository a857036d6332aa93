// Private to the system-services sources: single-object counted blocks for
// the platform records that CVEvent, CVThread and CVSpinLock own.
//
// Layout follows the library's counted-block convention (a 32-bit count 1,
// then the zero-filled object), except that the count word is padded up to
// the object's alignment when that exceeds 4 bytes: on 64-bit hosts the
// platform mutex, condition and thread types need 8-byte alignment. On the
// 32-bit target the header is exactly 4 bytes.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VSYSRECORD_H
#define TESSEL_VI_VOS_VSI_ANDROID_VSYSRECORD_H

#include <cstring>
#include <new>

#include "vi/vos/VMem.h"

namespace _mirvo_vi {
namespace sysrecord {

template <typename T>
constexpr unsigned int HeaderBytes() {
  return alignof(T) > 4 ? static_cast<unsigned int>(alignof(T)) : 4u;
}

/// A zero-filled, value-initialised T in a fresh counted block, or null.
/// Release with Delete<T>.
template <typename T>
T* New() {
  const unsigned int header = HeaderBytes<T>();
  char* block = static_cast<char*>(
      CVMem::Allocate(header + static_cast<unsigned int>(sizeof(T)), "engine/dev/inc/vi/vos/VTempl", 83));
  if (block == nullptr) return nullptr;
  const int count = 1;
  std::memcpy(block + header - 4, &count, sizeof count);
  std::memset(block + header, 0, sizeof(T));
  return new (block + header) T();
}

/// Destroys and frees a record from New<T>; null is ignored.
template <typename T>
void Delete(T* p) {
  if (p == nullptr) return;
  p->~T();
  CVMem::Deallocate(reinterpret_cast<char*>(p) - HeaderBytes<T>());
}

}  // namespace sysrecord
}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VSYSRECORD_H
