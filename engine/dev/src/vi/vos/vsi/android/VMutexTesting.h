// Test hook of CVMutex (hidden; reachable from the unit tests that link the
// static archive). The polling Lock pauses 10 ms between attempts; counting
// those pauses lets a test check the number of attempts exactly instead of
// inferring it from elapsed time, which a loaded machine stretches.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VMUTEXTESTING_H
#define TESSEL_VI_VOS_VSI_ANDROID_VMUTEXTESTING_H

namespace _mirvo_vi {

/// Called on the locking thread just before each pause of CVMutex::Lock,
/// with the pause in milliseconds. The pause itself still happens.
using VMutexPauseObserverForTesting = void (*)(int ms);

/// Installs `observer` (null removes it). Process-wide; set it while no
/// other thread is inside CVMutex::Lock.
void SetVMutexPauseObserverForTesting(VMutexPauseObserverForTesting observer);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VMUTEXTESTING_H
