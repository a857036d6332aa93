// Test hook of the log (hidden; reachable from the unit tests that link the
// static archive): replaces the clock readings of the line prefix.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VLOGTESTING_H
#define TESSEL_VI_VOS_VSI_ANDROID_VLOGTESTING_H

#include "vi/vos/VTime.h"

namespace _mirvo_vi {

/// Fills the wall-clock stamp and the local calendar time of one line.
using VLogClockForTesting = void (*)(tagVTimeStamp* stamp, tagVTime* local);

/// Installs `clock` (null restores the real clocks). Set it while no other
/// thread logs.
void SetVLogClockForTesting(VLogClockForTesting clock);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VLOGTESTING_H
