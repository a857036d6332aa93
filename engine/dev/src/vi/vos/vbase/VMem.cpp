// CVMem: thin facade over the process heap. Stateless.
#include "vi/vos/VMem.h"

#include <cstdlib>

namespace _mirvo_vi {

void* CVMem::Allocate(unsigned int size, const char* /*file*/, int /*line*/) {
  if (static_cast<int>(size) <= 0) return nullptr;
  return std::malloc(size);
}

void CVMem::Deallocate(void* p) {
  if (p != nullptr) std::free(p);
}

void* CVMem::Reallocate(void* p, unsigned int size) {
  return std::realloc(p, size);
}

void* CVMem::GlobalAllocate(unsigned int /*size*/) { return nullptr; }

}  // namespace _mirvo_vi
