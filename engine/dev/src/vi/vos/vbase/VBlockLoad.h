// Vector block loads for the text conversions that stop at a 0 unit or
// byte within their count (internal to libtessel_base, not installed). A
// caller may pass a count larger than its buffer (a capacity, or 0xFFFFFFFF)
// with a terminated text inside it, so a block that runs on past the
// terminator may reach memory the caller does not own. Such a block is
// loaded only where that cannot fault: inside the 4 KB page of a byte the
// conversion reads anyway (where it starts, before any 0 has been seen).
// Pages are 4 KB or a multiple of it on every target, so a load inside a
// 4 KB page never touches a page the text does not.
// Thread-safe: no state.
#ifndef TESSEL_VI_VOS_VBASE_VBLOCKLOAD_H
#define TESSEL_VI_VOS_VBASE_VBLOCKLOAD_H

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace _mirvo_vi {
namespace vbase_internal {

constexpr std::uintptr_t kLoadPageBytes = 4096;

// Bytes from `p` to the end of its 4 KB page: 1 to 4096.
inline unsigned BytesToPageEnd(const void* p) {
  return static_cast<unsigned>(kLoadPageBytes -
                               (reinterpret_cast<std::uintptr_t>(p) & (kLoadPageBytes - 1)));
}

// True when the `bytes` (1 to 4096) bytes from `p` lie in p's 4 KB page.
inline bool BlockInPage(const void* p, unsigned bytes) {
  return (reinterpret_cast<std::uintptr_t>(p) & (kLoadPageBytes - 1)) <= kLoadPageBytes - bytes;
}

#if defined(__SSE2__)
// An unaligned 16-byte load at `p`, for a block that stays in a page the
// text reaches (BlockInPage, or wholly before a 0 already found). The bytes
// past the terminator that it may read lie outside the text as the address
// and thread sanitizers see it (the thread sanitizer reports them as a use
// of freed memory when they belong to a released block), so the load is
// hidden from both (in the sanitizer builds this keeps it out of line;
// elsewhere it inlines to one instruction).
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address", "thread")))
#endif
inline __m128i LoadBlock16(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
#endif

}  // namespace vbase_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VBASE_VBLOCKLOAD_H
