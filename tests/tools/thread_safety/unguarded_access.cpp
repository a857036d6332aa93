// Must NOT compile under the thread-safety check: reads data guarded by a
// CVMutex without holding it. The host lane's thread_safety_catches_misuse
// test expects clang to refuse this file, which shows that the annotations
// of vi/vos/VThreadAnnotations.h are in force rather than compiled away.
#include "vi/vos/VThreadAnnotations.h"
#include "vi/vos/vsi/android/VMutex.h"

namespace {

_mirvo_vi::CVMutex g_mutex;
int g_count VI_GUARDED_BY(g_mutex) = 0;

}  // namespace

int ReadWithoutTheLock() { return g_count; }
