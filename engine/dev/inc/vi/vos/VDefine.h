// Export and namespace macros shared by every public header of libtessel_base.
//
// The library is built with hidden default visibility; only declarations
// marked VI_EXPORT are visible from the shared object. Pure macros: no state,
// nothing to own, usable from any thread.
#ifndef TESSEL_VI_VOS_VDEFINE_H
#define TESSEL_VI_VOS_VDEFINE_H

#if defined(__GNUC__) || defined(__clang__)
#define VI_EXPORT __attribute__((visibility("default")))
#define VI_HIDDEN __attribute__((visibility("hidden")))
#else
#define VI_EXPORT
#define VI_HIDDEN
#endif

#endif  // TESSEL_VI_VOS_VDEFINE_H
