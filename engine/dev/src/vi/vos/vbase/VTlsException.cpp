// CVException: inert error reporting. The error slot is created and
// destroyed by the engine at start-up and shut-down; nothing ever writes it.
#include <new>

#include "vi/vos/VMem.h"
#include "vi/vos/VTls.h"

namespace _mirvo_vi {
namespace {

CVErrorInfo* g_errorSlot = nullptr;  // written only by Init/Cleanup

}  // namespace

void CVException::Init() {
  if (g_errorSlot != nullptr) return;
  void* mem = CVMem::Allocate(sizeof(CVErrorInfo), VMEM_FILE, VMEM_LINE);
  if (mem == nullptr) return;
  g_errorSlot = new (mem) CVErrorInfo();
}

void CVException::Cleanup() {
  if (g_errorSlot == nullptr) return;
  g_errorSlot->~CVErrorInfo();
  CVMem::Deallocate(g_errorSlot);
  g_errorSlot = nullptr;
}

int CVException::GetLastError() { return 0; }

void CVException::SetLastError(CVString, const char*, const char*, unsigned int) {}

void CVException::SetLastError(char*, const char*, const char*, unsigned int) {}

void CVException::SetLastError(CVString, CVString, CVString, unsigned int) {}

void CVException::SetLastError(CVErrorInfo) {}

int CVException::RegisterMemoryLeak(void*, unsigned int, const char*, unsigned int) { return 0; }

int CVException::UnregisterMemoryLeak(void*) { return 0; }

CVErrorInfo* CVException::SlotForTesting() { return g_errorSlot; }

}  // namespace _mirvo_vi
