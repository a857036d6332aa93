// Echo channel on Android: the system log.
//
// The host lane also compiles this file against Debian's build of Android's
// liblog (TESSEL_LOG_SHIM_LIBLOG, tests/cmake/liblog.cmake), so the call the
// Android build makes is compiled and run off a device too.
#if defined(__ANDROID__) || defined(TESSEL_LOG_SHIM_LIBLOG)
#include <android/log.h>

#include "vi/vos/vsi/android/VLogShim.h"

namespace _mirvo_vi {

static_assert(kVLogEchoPriority == ANDROID_LOG_DEBUG, "the echo goes out as a debug message");

void VLogShimVPrint(int priority, const char* tag, const char* format, va_list args) {
  __android_log_vprint(priority, tag, format, args);
}

}  // namespace _mirvo_vi
#endif  // __ANDROID__ || TESSEL_LOG_SHIM_LIBLOG
