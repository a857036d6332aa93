// 16-bit units -> UTF-8 for CVCMMap, eight units at a time with SSSE3: the
// candidate bytes of each unit (its low byte, lead, middle and last byte)
// are formed side by side, and one byte shuffle per four units picks and
// packs them. Used by the converter when the processor has SSSE3; the SSE2
// and scalar loops in VCMMap.cpp give the same bytes.
// Pure function of its arguments: thread-safe.
#include <cstdint>

#include "vi/vos/vbase/VCMMapInternal.h"
#include "vi/vos/vbase/VCpuFeatures.h"

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>

namespace _mirvo_vi {
namespace cmmap {
namespace {

// Keyed by which of four units take one byte (bits 0-3) and which at most
// two (bits 4-7): the shuffle that packs each unit's 1-3 bytes one after
// the other, and their total. The shuffle reads, for units k = 0-3 of its
// half, the unit's low byte (byte k, a one-byte unit's only one), the
// middle byte (4 + k; a two-byte unit's lead), the three-byte lead (8 + k)
// and the last byte (12 + k).
struct PackTable {
  alignas(16) unsigned char shuffle[256][16];
  unsigned char bytes[256];
};

constexpr PackTable MakePackTable() {
  PackTable t{};
  for (int key = 0; key < 256; ++key) {
    int pos = 0;
    for (int k = 0; k < 4; ++k) {
      if (key >> k & 1) {
        t.shuffle[key][pos++] = static_cast<unsigned char>(k);
        continue;
      }
      // Two bytes: the middle byte holds the lead; three: lead, middle.
      if (!(key >> (k + 4) & 1)) t.shuffle[key][pos++] = static_cast<unsigned char>(8 + k);
      t.shuffle[key][pos++] = static_cast<unsigned char>(4 + k);
      t.shuffle[key][pos++] = static_cast<unsigned char>(12 + k);
    }
    t.bytes[key] = static_cast<unsigned char>(pos);
    for (int p = pos; p < 16; ++p) t.shuffle[key][p] = 0x80;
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
  const __m128i bit6 = _mm_set1_epi16(0x40);
  const __m128i lead3 = _mm_set1_epi16(0xE0);
  const __m128i from80 = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i from800 = _mm_set1_epi16(static_cast<short>(0xF800));
  // The class bytes of units 0-3 (one byte, at most two) and then those
  // of units 4-7, so that each half's key is one byte of the bit mask.
  const __m128i halves = _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
  int i = 0, out = 0;
  // A block takes eight units while at least 32 bytes of dst remain, and
  // gives at most 24 bytes: the blocks that surely find that room run
  // without testing it, then the room left is looked at again.
  for (;;) {
    const int room = dstBytes - out - 32;
    if (room < 0 || srcUnits - i < 8) break;
    const int blocks = (srcUnits - i) / 8 < room / 24 + 1 ? (srcUnits - i) / 8 : room / 24 + 1;
    for (int k = 0; k < blocks; ++k) {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      // All-ones where a unit takes one byte / at most two bytes.
      const __m128i n1 = _mm_cmpeq_epi16(_mm_and_si128(u, from80), zero);
      const __m128i n2 = _mm_cmpeq_epi16(_mm_and_si128(u, from800), zero);
      const unsigned keys = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_shuffle_epi8(_mm_packs_epi16(n1, n2), halves)));
      const __m128i last = _mm_or_si128(_mm_and_si128(u, low6), cont);  // 10xxxxxx
      // Bits 6-11 under 10 (the middle byte of three), or under 110 where
      // the unit takes at most two bytes: bits 6-10 then, its lead.
      const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(u, 6), low6),
                                          _mm_or_si128(cont, _mm_and_si128(n2, bit6)));
      const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 12), lead3);  // 1110xxxx
      // Bytes: low bytes of units 0-7 (saturated where not one byte, so
      // never read), three-byte leads 0-7; middles 0-7, lasts 0-7; then
      // per half of four units the four groups of four.
      const __m128i low_lead = _mm_packus_epi16(u, lead);
      const __m128i middle_last = _mm_packus_epi16(middle, last);
      const __m128i a = _mm_unpacklo_epi32(low_lead, middle_last);  // low 0-3, middle 0-3, 4-7
      const __m128i b = _mm_unpackhi_epi32(low_lead, middle_last);  // lead 0-3, last 0-3, 4-7
      const unsigned key0 = keys & 0xFF, key1 = keys >> 8;
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(dst + out),
          _mm_shuffle_epi8(_mm_unpacklo_epi64(a, b),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[key0]))));
      out += kPack.bytes[key0];
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(dst + out),
          _mm_shuffle_epi8(_mm_unpackhi_epi64(a, b),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[key1]))));
      out += kPack.bytes[key1];
      i += 8;
    }
  }
  *used = i;
  return out;
}

}  // namespace cmmap
}  // namespace _mirvo_vi
#endif
