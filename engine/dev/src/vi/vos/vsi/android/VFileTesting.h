// Test hook of the file layer (hidden; reachable from the unit tests that
// link the static archive). CVException keeps nothing in this library, so the
// texts CVFile reports are otherwise unobservable.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VFILETESTING_H
#define TESSEL_VI_VOS_VSI_ANDROID_VFILETESTING_H

#include "vi/vos/VString.h"

namespace _mirvo_vi {

/// Receives every text CVFile passes to CVException::SetLastError, in order.
using VFileErrorSinkForTesting = void (*)(const CVString& text);

/// Installs `sink` (null removes it). Process-wide; set it while no other
/// thread uses CVFile.
void SetVFileErrorSinkForTesting(VFileErrorSinkForTesting sink);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VFILETESTING_H
