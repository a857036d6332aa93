// 16-bit units -> UTF-8 for CVCMMap, eight units at a time with SSSE3: the
// first two bytes of each sequence are formed side by side in 16-bit lanes,
// the third apart, and one byte shuffle per four units packs them. Used by the converter when the processor
// has SSSE3; the SSE2 and scalar loops in VCMMap.cpp give the same bytes.
// Pure function of its arguments: thread-safe.
#include <cstdint>

#include "vi/vos/vbase/VCMMapInternal.h"
#include "vi/vos/vbase/VCpuFeatures.h"

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>

namespace _mirvo_vi {
namespace cmmap {
namespace {

// Keyed by the two-byte-or-more units (bits 0-3) and the three-byte units
// (bits 4-7) of four: the shuffle that packs each unit's 1-3 bytes one
// after the other, and their total. The shuffle reads a register holding
// the first two bytes of the four units (bytes 2k, 2k + 1) and the third
// bytes of all eight units of the block (byte 8 + k, or 12 + k for the
// second four: table half 1).
struct PackTable {
  alignas(16) unsigned char shuffle[2][256][16];
  unsigned char bytes[256];
};

constexpr PackTable MakePackTable() {
  PackTable t{};
  for (int half = 0; half < 2; ++half) {
    for (int key = 0; key < 256; ++key) {
      int pos = 0;
      for (int k = 0; k < 4; ++k) {
        const int len = 1 + (key >> k & 1) + (key >> (k + 4) & 1);
        t.shuffle[half][key][pos++] = static_cast<unsigned char>(2 * k);
        if (len >= 2) t.shuffle[half][key][pos++] = static_cast<unsigned char>(2 * k + 1);
        if (len == 3) t.shuffle[half][key][pos++] = static_cast<unsigned char>(8 + 4 * half + k);
      }
      t.bytes[key] = static_cast<unsigned char>(pos);
      for (int p = pos; p < 16; ++p) t.shuffle[half][key][p] = 0x80;
    }
  }
  return t;
}

constexpr PackTable kPack = MakePackTable();

}  // namespace

bool WideToUtf8Ssse3Available() {
  static const bool available = cpu::HasSsse3();
  return available;
}

__attribute__((target("ssse3"))) int WideToUtf8Ssse3Blocks(const unsigned short* src,
                                                            int srcUnits, unsigned char* dst,
                                                            int dstBytes, int* used) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low6 = _mm_set1_epi16(0x3F);
  const __m128i cont = _mm_set1_epi16(0x80);
  const __m128i lead2 = _mm_set1_epi16(0xC0);
  const __m128i lead3 = _mm_set1_epi16(0xE0);
  const __m128i from80 = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i from800 = _mm_set1_epi16(static_cast<short>(0xF800));
  int i = 0, out = 0;
  while (srcUnits - i >= 8 && dstBytes - out >= 32) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(u, zero)) != 0) break;  // a 0 unit ends it
    // All-ones where a unit takes one byte / at most two bytes.
    const __m128i n2 = _mm_cmpeq_epi16(_mm_and_si128(u, from80), zero);
    const __m128i n3 = _mm_cmpeq_epi16(_mm_and_si128(u, from800), zero);
    const int classes = ~_mm_movemask_epi8(_mm_packs_epi16(n2, n3));  // bits: two+, three
    const __m128i u6 = _mm_srli_epi16(u, 6);
    const __m128i last = _mm_or_si128(_mm_and_si128(u, low6), cont);     // 10xxxxxx
    const __m128i middle = _mm_or_si128(_mm_and_si128(u6, low6), cont);  // 10xxxxxx
    const __m128i two = _mm_or_si128(u6, lead2);                         // 110xxxxx
    const __m128i three = _mm_or_si128(_mm_srli_epi16(u, 12), lead3);    // 1110xxxx
    // First byte: the unit itself, or the two- or three-byte lead; second:
    // the last or the middle byte; a three-byte unit's third is `last`.
    const __m128i lead = _mm_xor_si128(three, _mm_and_si128(_mm_xor_si128(three, two), n3));
    const __m128i first = _mm_xor_si128(lead, _mm_and_si128(_mm_xor_si128(lead, u), n2));
    const __m128i second = _mm_xor_si128(middle, _mm_and_si128(_mm_xor_si128(middle, last), n3));
    const __m128i pairs = _mm_or_si128(first, _mm_slli_epi16(second, 8));
    const __m128i thirds = _mm_packus_epi16(last, last);
    const int key0 = (classes & 0xF) | (classes >> 4 & 0xF0);
    const int key1 = (classes >> 4 & 0xF) | (classes >> 8 & 0xF0);
    const __m128i lo = _mm_unpacklo_epi64(pairs, thirds);
    const __m128i hi = _mm_unpackhi_epi64(pairs, thirds);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out),
                     _mm_shuffle_epi8(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              kPack.shuffle[0][key0]))));
    out += kPack.bytes[key0];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out),
                     _mm_shuffle_epi8(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              kPack.shuffle[1][key1]))));
    out += kPack.bytes[key1];
    i += 8;
  }
  *used = i;
  return out;
}

}  // namespace cmmap
}  // namespace _mirvo_vi
#endif
