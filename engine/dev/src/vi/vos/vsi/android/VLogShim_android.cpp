// Echo channel on Android: the system log.
#if defined(__ANDROID__)
#include <android/log.h>

#include "vi/vos/vsi/android/VLogShim.h"

namespace _mirvo_vi {

void VLogShimVPrint(int priority, const char* tag, const char* format, va_list args) {
  __android_log_vprint(priority, tag, format, args);
}

}  // namespace _mirvo_vi
#endif  // __ANDROID__
