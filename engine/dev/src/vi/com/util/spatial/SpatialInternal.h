// Helpers shared by the spatial sources (hidden; not part of the interface).
#ifndef TESSEL_SRC_VI_COM_UTIL_SPATIAL_SPATIALINTERNAL_H
#define TESSEL_SRC_VI_COM_UTIL_SPATIAL_SPATIALINTERNAL_H

#include <cstdint>

#include "vi/vos/vbase/VTruncate.h"

namespace _mirvo_vi {
namespace spatial_internal {

/// Double -> int32 truncated toward zero. Values outside the int32 range and
/// NaN give INT32_MIN, the result the x86 conversion instruction produces, so
/// garbage input stays defined behaviour.
using vbase_internal::TruncToInt32;

}  // namespace spatial_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_SRC_VI_COM_UTIL_SPATIAL_SPATIALINTERNAL_H
