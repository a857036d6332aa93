// Test hooks of the memory facade (hidden; reachable from the unit tests that
// link the static archive). They make CVMem's heap calls fail on demand so that
// every allocation-failure path can be exercised.
//
// A heap call is CVMem::Allocate with a size it accepts (1 .. 2^31 - 1) or any
// CVMem::Reallocate. The hook is process-wide: tests that arm it must not
// allocate through CVMem on other threads meanwhile. The counters are atomics.
#ifndef TESSEL_VI_VOS_VBASE_VMEMTESTING_H
#define TESSEL_VI_VOS_VBASE_VMEMTESTING_H

namespace _mirvo_vi {

/// Resets the heap-call counter and arms the hook: the n-th heap call from now
/// (n >= 1) returns null, and with `persistent` every later one too. n <= 0
/// disarms.
void CVMemFailNthAllocationForTesting(int n, bool persistent = false);

/// Heap calls made since the hook was last armed or disarmed, failed ones
/// included (counting starts with the first call of
/// CVMemFailNthAllocationForTesting in the process). Run an operation once with the hook disarmed, read this, then
/// fail each of those calls in turn.
int CVMemHeapCallsForTesting();

/// One accepted CVMem::Allocate request: size and allocation site.
struct CVMemRequestForTesting {
  unsigned int size;
  const char* file;
  int line;
};

/// While on, CVMem::Allocate remembers its last accepted request (off by
/// default, so production allocations touch no shared state).
void CVMemRecordRequestsForTesting(bool on);

/// The last request recorded while recording was on ({0, null, 0} if none).
CVMemRequestForTesting CVMemLastRequestForTesting();

/// Arms the hook for the lifetime of the object; disarms on destruction.
class CVMemFailureScopeForTesting {
 public:
  explicit CVMemFailureScopeForTesting(int n, bool persistent = false) {
    CVMemFailNthAllocationForTesting(n, persistent);
  }
  ~CVMemFailureScopeForTesting() { CVMemFailNthAllocationForTesting(0); }
  CVMemFailureScopeForTesting(const CVMemFailureScopeForTesting&) = delete;
  CVMemFailureScopeForTesting& operator=(const CVMemFailureScopeForTesting&) = delete;
};

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VBASE_VMEMTESTING_H
