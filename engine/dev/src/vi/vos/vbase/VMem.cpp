// CVMem: thin facade over the process heap. Holds no state apart from the
// test hook of VMemTesting.h (constant-initialised atomics, no constructor).
#include "vi/vos/VMem.h"

#include <atomic>
#include <cstdlib>

#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

// Latched by the first call of a test hook; until then the heap calls touch
// no shared counters (no contention between threads in production).
std::atomic<bool> g_testMode{false};
std::atomic<int> g_failAt{0};          // 0: hook disarmed
std::atomic<bool> g_failPersistent{false};
std::atomic<int> g_heapCalls{0};
std::atomic<bool> g_record{false};
std::atomic<unsigned int> g_lastSize{0};
std::atomic<const char*> g_lastFile{nullptr};
std::atomic<int> g_lastLine{0};

// Counts one heap call; true when the test hook wants it to fail.
bool HeapCallShouldFail() {
  if (!g_testMode.load(std::memory_order_relaxed)) return false;
  const int call = g_heapCalls.fetch_add(1, std::memory_order_relaxed) + 1;
  const int failAt = g_failAt.load(std::memory_order_relaxed);
  if (failAt <= 0) return false;
  return call == failAt || (call > failAt && g_failPersistent.load(std::memory_order_relaxed));
}

}  // namespace

void CVMemFailNthAllocationForTesting(int n, bool persistent) {
  g_testMode.store(true, std::memory_order_relaxed);
  g_failAt.store(0, std::memory_order_relaxed);
  g_heapCalls.store(0, std::memory_order_relaxed);
  g_failPersistent.store(persistent, std::memory_order_relaxed);
  g_failAt.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

void CVMemRecordRequestsForTesting(bool on) {
  g_lastSize.store(0, std::memory_order_relaxed);
  g_lastFile.store(nullptr, std::memory_order_relaxed);
  g_lastLine.store(0, std::memory_order_relaxed);
  g_record.store(on, std::memory_order_relaxed);
}

CVMemRequestForTesting CVMemLastRequestForTesting() {
  return {g_lastSize.load(std::memory_order_relaxed), g_lastFile.load(std::memory_order_relaxed),
          g_lastLine.load(std::memory_order_relaxed)};
}

int CVMemHeapCallsForTesting() { return g_heapCalls.load(std::memory_order_relaxed); }

void* CVMem::Allocate(unsigned int size, const char* file, int line) {
  if (static_cast<int>(size) <= 0) return nullptr;
  if (g_record.load(std::memory_order_relaxed)) {
    g_lastSize.store(size, std::memory_order_relaxed);
    g_lastFile.store(file, std::memory_order_relaxed);
    g_lastLine.store(line, std::memory_order_relaxed);
  }
  if (HeapCallShouldFail()) return nullptr;
  return std::malloc(size);
}

void CVMem::Deallocate(void* p) {
  if (p != nullptr) std::free(p);
}

void* CVMem::Reallocate(void* p, unsigned int size) {
  if (HeapCallShouldFail()) return nullptr;
  return std::realloc(p, size);
}

void* CVMem::GlobalAllocate(unsigned int /*size*/) { return nullptr; }

}  // namespace _mirvo_vi
