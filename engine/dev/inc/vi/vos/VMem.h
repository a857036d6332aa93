// CVMem: the allocator facade every heap block of the library goes through.
//
// Blocks returned by Allocate/Reallocate are owned by the caller and released
// with CVMem::Deallocate. Stateless; as thread-safe as the process heap.
#ifndef TESSEL_VI_VOS_VMEM_H
#define TESSEL_VI_VOS_VMEM_H

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

class VI_EXPORT CVMem {
 public:
  /// Returns a fresh block of at least `size` bytes, or null when `size`
  /// taken as a signed 32-bit value is 0 or negative, or the heap is
  /// exhausted. `file`/`line` name the allocation site; they are not kept.
  static void* Allocate(unsigned int size, const char* file, int line);
  /// Releases a block from Allocate/Reallocate; null is ignored.
  static void Deallocate(void* p);
  /// realloc semantics: null `p` allocates; on failure returns null and `p`
  /// stays valid.
  static void* Reallocate(void* p, unsigned int size);
  /// The library has no process-wide pool: always null.
  static void* GlobalAllocate(unsigned int size);
};

}  // namespace _mirvo_vi

// Allocation-site names callers pass to CVMem::Allocate.
#define VMEM_FILE "engine/dev/inc/vi/vos/VMem"
#define VMEM_LINE 53

#endif  // TESSEL_VI_VOS_VMEM_H
