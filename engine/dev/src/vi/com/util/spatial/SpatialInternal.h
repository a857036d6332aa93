// Helpers shared by the spatial sources (hidden; not part of the interface).
#ifndef TESSEL_SRC_VI_COM_UTIL_SPATIAL_SPATIALINTERNAL_H
#define TESSEL_SRC_VI_COM_UTIL_SPATIAL_SPATIALINTERNAL_H

#include <cstdint>

namespace _mirvo_vi {
namespace spatial_internal {

/// Double -> int32 truncated toward zero. Values outside the int32 range and
/// NaN give INT32_MIN, the result the x86 conversion instruction produces, so
/// garbage input stays defined behaviour.
inline int32_t TruncToInt32(double v) {
  if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
  return INT32_MIN;
}

}  // namespace spatial_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_SRC_VI_COM_UTIL_SPATIAL_SPATIALINTERNAL_H
