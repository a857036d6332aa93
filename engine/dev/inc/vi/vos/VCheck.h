// VI_DCHECK(condition): the debug-build check behind a `REQUIRES:` line.
//
// A broken precondition is the caller's bug, not a failure the interface
// reports, so the check neither throws nor writes to the library's log: when
// `condition` is false it writes one line, "tessel: check failed: <condition>
// at <file>:<line>", to stderr and aborts the process. It is on where
// VI_DCHECK_IS_ON is 1: by default in builds without NDEBUG (Debug, and with
// it the sanitize and tsan lanes); a build may set VI_DCHECK_IS_ON itself
// (the fuzz lane turns it on). Off, the macro compiles to nothing: the
// condition stays type-checked but is never evaluated, so a check may not
// carry a side effect the code relies on.
//
// The checks in this library's public headers (the CVArray accessors) follow
// the setting of the code that includes them. Pure macros: usable from any
// thread.
#ifndef TESSEL_VI_VOS_VCHECK_H
#define TESSEL_VI_VOS_VCHECK_H

#ifndef VI_DCHECK_IS_ON
#if defined(NDEBUG)
#define VI_DCHECK_IS_ON 0
#else
#define VI_DCHECK_IS_ON 1
#endif
#endif

#if VI_DCHECK_IS_ON

#include <cstdio>
#include <cstdlib>

namespace _mirvo_vi {
namespace vcheck_internal {

/// Reports the failed check on stderr and aborts. Out of line and cold, so a
/// check costs its callers one compare and a call that is never taken.
[[noreturn, gnu::noinline, gnu::cold]] inline void Failed(const char* condition, const char* file,
                                                          int line) {
  std::fprintf(stderr, "tessel: check failed: %s at %s:%d\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace vcheck_internal
}  // namespace _mirvo_vi

#define VI_DCHECK(condition)                                                       \
  (static_cast<bool>(condition)                                                    \
       ? static_cast<void>(0)                                                      \
       : ::_mirvo_vi::vcheck_internal::Failed(#condition, __FILE__, __LINE__))

#else

#define VI_DCHECK(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))

#endif  // VI_DCHECK_IS_ON

#endif  // TESSEL_VI_VOS_VCHECK_H
