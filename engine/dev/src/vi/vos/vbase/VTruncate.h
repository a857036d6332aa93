// Float-to-integer truncation with the results of the x86 conversion
// instruction, defined for every input (hidden; shared by the modules that
// turn computed doubles into stored integers).
//
// C++ leaves a conversion of an out-of-range value (or NaN) undefined; the
// 32-bit target's cvttsd2si gives the "integer indefinite" 0x80000000 there,
// which is what callers on the delivered ABI have always seen.
#ifndef TESSEL_SRC_VI_VOS_VBASE_VTRUNCATE_H
#define TESSEL_SRC_VI_VOS_VBASE_VTRUNCATE_H

#include <cstdint>

namespace _mirvo_vi {
namespace vbase_internal {

/// `v` truncated toward zero; INT32_MIN when NaN or outside the int32 range.
/// (Written so that NaN fails the range test too.)
inline int32_t TruncToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

/// `v` truncated toward zero through 64 bits, keeping the low 32 bits
/// (modulo 2^32); `outOfRange` when NaN or outside the int64 range.
inline uint32_t TruncToUint32Wrapping(double v, uint32_t outOfRange) {
  if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return outOfRange;
  return static_cast<uint32_t>(static_cast<int64_t>(v));
}

}  // namespace vbase_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_SRC_VI_VOS_VBASE_VTRUNCATE_H
