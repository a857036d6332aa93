// Bounded form of the format engine, shared inside the library (hidden).
// CVString::Format uses it to build texts of any length: format once into a
// stack buffer, and when the reported length does not fit, again (from a
// va_copy of the arguments) into a buffer of that length + 1.
#ifndef TESSEL_VI_VOS_VBASE_VFORMATINTERNAL_H
#define TESSEL_VI_VOS_VBASE_VFORMATINTERNAL_H

#include <cstdarg>

/// FormatText with an explicit capacity, vsnprintf-style: writes at most
/// `outUnits` units into `out`, terminator included (so at most
/// outUnits - 1 text units; nothing when `out` is null or `outUnits` <= 0) and
/// returns the length of the whole result (capped at 0x7FFFFFFF), whether or
/// not it fit. "%n" stores the whole length so far. Consumes `args`.
int FormatTextBounded(unsigned short* out, int outUnits, const unsigned short* fmt, va_list args);

#endif  // TESSEL_VI_VOS_VBASE_VFORMATINTERNAL_H
