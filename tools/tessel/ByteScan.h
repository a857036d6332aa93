// Finding the first of two bytes in a buffer: the scan behind the CSV
// stream's plain lines, 16 bytes a step with SSE2 (every x86 target has it)
// and a byte at a time elsewhere and in the last 15 bytes. No load reaches
// past `end`. Pure functions: thread-safe.
#ifndef TESSEL_TOOL_BYTESCAN_H
#define TESSEL_TOOL_BYTESCAN_H

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessel_tool {

/// The first byte of [p, end) equal to `a` or `b`, or `end`, a byte at a
/// time: the fallback, and the reference the SSE2 scan is tested against.
inline const char* FindEitherScalar(const char* p, const char* end, char a, char b) {
  for (; p < end; ++p) {
    if (*p == a || *p == b) return p;
  }
  return end;
}

/// The same, 16 bytes a step while that many are left.
inline const char* FindEither(const char* p, const char* end, char a, char b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb))));
    if (hits != 0) return p + __builtin_ctz(hits);
  }
#endif
  return FindEitherScalar(p, end, a, b);
}

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_BYTESCAN_H
