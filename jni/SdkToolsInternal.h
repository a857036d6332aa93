// Internal pieces of the request token, shared by SdkTools.cpp, the JNI
// entry point and the tests. Hidden; not part of the library interface.
#ifndef TESSEL_JNI_SDKTOOLSINTERNAL_H
#define TESSEL_JNI_SDKTOOLSINTERNAL_H

#include "vi/vos/VString.h"

namespace _mirvo_vi {
namespace token_internal {

/// Length of one token window in milliseconds (build setting).
long long WindowMs();

/// Milliseconds since 1970 (UTC) as the token sees them.
using ClockFn = long long (*)();

/// The wall clock: seconds * 1000 + milliseconds of V_GetTimeMilliSecs.
long long WallClockMs();

/// Replaces the clock the token reads (null restores the wall clock) and
/// returns the previous replacement (null when the wall clock was in use).
/// Tests only; thread-safe, but a token computed concurrently may use either.
ClockFn SetClockForTesting(ClockFn clock);

/// End of the window holding `ms`: ms - (ms mod W) + W.
long long WindowEnd(long long ms);

/// The parameter text of a decimal time text: after the i-th character
/// (1-based) comes "&" when i is a multiple of 6, else "=" when i is a
/// multiple of 3, unless at most 3 characters follow; 1234567890123 gives
/// '123=456&789=0123'.
CVString ParamText(long long t);

}  // namespace token_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_JNI_SDKTOOLSINTERNAL_H
