// Geometry-string codec internals (hidden; reachable from the unit tests).
// Pure functions of their arguments: thread-safe.
#ifndef TESSEL_SRC_VI_COM_UTIL_SPATIAL_GEOCODECINTERNAL_H
#define TESSEL_SRC_VI_COM_UTIL_SPATIAL_GEOCODECINTERNAL_H

#include <cstddef>
#include <cstdint>

#include "vi/vos/VBaseType.h"

namespace _mirvo_vi {
namespace geocodec_internal {

/// Reads up to `tokens` whole difference tokens (8 characters each: x then
/// y, four characters of 24-bit sign magnitude each) at text, stopping
/// before the first one holding a character outside the alphabet. Each
/// point is the running point (*x, *y) plus its difference, modulo 2^32,
/// written to out[k]; *x and *y end as the last point. Returns the tokens
/// taken. The caller guarantees 8 * tokens characters and `tokens` slots.
/// DecodeDiffRunScalar defines the result; DecodeDiffRunSsse3 gives the same
/// two tokens at a time when the processor has SSSE3 (DiffRunSsse3Available),
/// else it is the scalar one; DecodeDiffRun is the one the decoder uses.
size_t DecodeDiffRunScalar(const unsigned char* text, size_t tokens, _VPoint* out, uint32_t* x, uint32_t* y);
size_t DecodeDiffRunSsse3(const unsigned char* text, size_t tokens, _VPoint* out, uint32_t* x, uint32_t* y);
bool DiffRunSsse3Available();
size_t DecodeDiffRun(const unsigned char* text, size_t tokens, _VPoint* out, uint32_t* x, uint32_t* y);

}  // namespace geocodec_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_SRC_VI_COM_UTIL_SPATIAL_GEOCODECINTERNAL_H
