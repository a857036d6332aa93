// UTF-8 -> 16-bit units for CVCMMap (code pages 65001 and the Utf8To*
// calls): the scalar decoder, which defines the result, and an SSSE3 one
// that gives the same units sixteen bytes at a time. Pure functions of
// their arguments (and of dst): thread-safe.
#include <climits>
#include <cstdint>
#include <cstring>

#include "vi/vos/vbase/VBlockLoad.h"
#include "vi/vos/vbase/VCMMapInternal.h"
#include "vi/vos/vbase/VCpuFeatures.h"

#if defined(__i386__) || defined(__x86_64__)
#define TESSEL_CMMAP_SSSE3 1
#include <tmmintrin.h>
#else
#define TESSEL_CMMAP_SSSE3 0
#endif

namespace _mirvo_vi {
namespace cmmap {
namespace {

// Sequence length by lead byte: 0xFC-0xFF 6, 0xF8-0xFB 5, 0xF0-0xF7 4,
// 0xE0-0xEF 3, 0xC0-0xDF 2, anything below 1 (ASCII, or a stray
// continuation byte taken as its own value). Indexed by lead >> 2.
constexpr unsigned char kUtf8Length[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6};

// One sequence at src[pos] into dst[out] (when dst is not null). False,
// nothing consumed, where the conversion ends: a 0 byte or a truncated
// sequence.
inline bool DecodeOne(const unsigned char* src, int srcBytes, int& pos, unsigned short* dst,
                      int& out) {
  const int remaining = srcBytes - pos;
  const unsigned char* s = src + pos;
  const unsigned int lead = *s;
  if (lead < 0x80) {
    if (lead == 0) return false;
    if (dst != nullptr) dst[out] = static_cast<unsigned short>(lead);
    ++out;
    ++pos;
    return true;
  }
  if (lead - 0xE0u < 0x10u && remaining >= 3) {
    // Three bytes (all of the BMP above U+07FF, hanzi among it): the
    // commonest sequence in this text, decoded without the general path.
    const unsigned int unit = (lead & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
    if (dst != nullptr) dst[out] = static_cast<unsigned short>(unit);
    ++out;
    pos += 3;
    return true;
  }
  const int n = kUtf8Length[lead >> 2];
  if (n > remaining) return false;  // truncated sequence: ends the conversion
  unsigned int unit;
  if (n == 1) {
    unit = lead;
  } else if (n == 2) {
    unit = (lead & 0x1Fu) << 6 | (s[1] & 0x3Fu);
  } else {
    // The last three bytes give the low 16 bits of the code point.
    unit = (s[n - 3] & 0x0Fu) << 12 | (s[n - 2] & 0x3Fu) << 6 | (s[n - 1] & 0x3Fu);
  }
  if (dst != nullptr) dst[out] = static_cast<unsigned short>(unit);
  ++out;
  pos += n;
  return true;
}

#if TESSEL_CMMAP_SSSE3
// Per 8-bit mask of the 16-bit lanes that hold a unit: the byte shuffle that
// moves those lanes, in order, to the front, and how many there are.
struct PackTable {
  alignas(16) unsigned char shuffle[256][16];
  unsigned char count[256];
  // Per count 0-8: all-ones in the first `count` 16-bit lanes.
  alignas(16) unsigned char keep[9][16];
};

constexpr PackTable MakePackTable() {
  PackTable t{};
  for (int key = 0; key < 256; ++key) {
    int n = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if (key >> lane & 1) {
        t.shuffle[key][2 * n] = static_cast<unsigned char>(2 * lane);
        t.shuffle[key][2 * n + 1] = static_cast<unsigned char>(2 * lane + 1);
        ++n;
      }
    }
    for (int b = 2 * n; b < 16; ++b) t.shuffle[key][b] = 0x80;
    t.count[key] = static_cast<unsigned char>(n);
  }
  for (int n = 0; n <= 8; ++n) {
    for (int b = 0; b < 16; ++b) t.keep[n][b] = b < 2 * n ? 0xFF : 0;
  }
  return t;
}

constexpr PackTable kPack = MakePackTable();

// Blocks of 16 bytes at fixed steps, each giving the units of the
// sequences that end in it. A block is taken whole when every byte is 1 to
// 0xEF and the continuation bytes (0x80-0xBF) are exactly those a lead
// before them (in this block or the last two bytes of the one before)
// wants: one- to three-byte sequences only. Then a byte ends a sequence
// when it is no lead (0xC0 and up) and the byte before is no three-byte
// lead, and the unit ending at byte i is
//   (b[i] & 0x7F) + (b[i-1] & 0x3F) * 64 [b[i] a continuation]
//   + (b[i-2] - 0xE0) * 4096 [b[i-2] a three-byte lead],
// formed for all 16 positions at once; the 16-bit lanes of the ends are
// then packed to the front of each half. Any other block goes through the
// scalar decoder, from the first sequence not yet converted to the
// block's end, and the blocks start again there.
//
// The text may end with a 0 byte well before srcBytes (a caller's capacity
// as the count), and a block is loaded before it is looked at. So a block is
// loaded only where it lies in the page of its first byte, a byte the
// scalar decoder reads anyway (a sequence starts there, or goes on there
// from a clean block); at a page end the scalar decoder takes the
// sequences up to the next block that fits.
//
// `tailUntouched` false: dst[result, dstUnits) may be overwritten (the
// caller clears it after); true: left as it was, at the cost of a blend.
template <bool tailUntouched>
__attribute__((target("ssse3"))) int Utf8ToWideSsse3Impl(const unsigned char* src, int srcBytes,
                                                          unsigned short* dst, int limit) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lead_from = _mm_set1_epi8(static_cast<char>(0xBF));   // subs: > 0 from 0xC0
  const __m128i lead3_from = _mm_set1_epi8(static_cast<char>(0xDF));  // subs: 1 + nibble from 0xE0
  const __m128i below_c0 = _mm_set1_epi8(-64);  // signed: 0x80-0xBF lie below
  const __m128i ones = _mm_set1_epi8(-1);
  const __m128i in_range = _mm_set1_epi8(static_cast<char>(0xEE));  // b - 1 <= 0xEE: 1-0xEF
  const __m128i one = _mm_set1_epi8(1);
  const __m128i low7 = _mm_set1_epi8(0x7F);
  const __m128i low6 = _mm_set1_epi8(0x3F);
  const __m128i weights = _mm_set1_epi16(0x4001);  // bytes 1, 64
  int pos = 0, out = 0;
  while (pos < srcBytes) {
    if (srcBytes - pos >= 16 && limit - out >= 16 && vbase_internal::BlockInPage(src + pos, 16)) {
      // `pos` starts a sequence: nothing before it is pending. The last
      // block start within srcBytes and in pos's page.
      const int reach = static_cast<int>(vbase_internal::BytesToPageEnd(src + pos));
      const int last = pos + (srcBytes - pos < reach ? srcBytes - pos : reach) - 16;
      __m128i prev = zero;
      int p = pos;
      bool clean = true;
      do {
        const __m128i v = vbase_internal::LoadBlock16(src + p);
        const __m128i v1 = _mm_alignr_epi8(v, prev, 15);  // byte i - 1 in lane i
        const __m128i v2 = _mm_alignr_epi8(v, prev, 14);  // byte i - 2
        const __m128i lead = _mm_subs_epu8(v, lead_from);
        const __m128i lead_1 = _mm_subs_epu8(v1, lead_from);
        const __m128i lead3_1 = _mm_subs_epu8(v1, lead3_from);
        const __m128i lead3_2 = _mm_subs_epu8(v2, lead3_from);
        const __m128i cont = _mm_cmplt_epi8(v, below_c0);
        // All-ones where byte i is a continuation exactly when one is wanted.
        const __m128i agree = _mm_xor_si128(_mm_cmpeq_epi8(_mm_or_si128(lead_1, lead3_2), zero), cont);
        const __m128i usable =
            _mm_cmpeq_epi8(_mm_subs_epu8(_mm_add_epi8(v, ones), in_range), zero);
        if (_mm_movemask_epi8(_mm_and_si128(agree, usable)) != 0xFFFF) {
          clean = false;
          break;
        }
        const unsigned ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(lead, lead3_1), zero)));
        const __m128i lo = _mm_and_si128(v, low7);
        const __m128i mid = _mm_and_si128(_mm_and_si128(v1, low6), cont);
        const __m128i top = _mm_slli_epi16(_mm_subs_epu8(lead3_2, one), 4);  // nibble << 4
        const __m128i units0 = _mm_or_si128(_mm_maddubs_epi16(_mm_unpacklo_epi8(lo, mid), weights),
                                            _mm_unpacklo_epi8(zero, top));
        const __m128i units1 = _mm_or_si128(_mm_maddubs_epi16(_mm_unpackhi_epi8(lo, mid), weights),
                                            _mm_unpackhi_epi8(zero, top));
        const unsigned key0 = ends & 0xFF, key1 = ends >> 8;
        const __m128i packed0 = _mm_shuffle_epi8(
            units0, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[key0])));
        const __m128i packed1 = _mm_shuffle_epi8(
            units1, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[key1])));
        const int n0 = kPack.count[key0], n1 = kPack.count[key1];
        if (tailUntouched) {
          // Both reads before either store, so each sees the bytes as they were.
          const __m128i keep0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.keep[n0]));
          const __m128i keep1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.keep[n1]));
          const __m128i old0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + out));
          const __m128i old1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + out + n0));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out),
                           _mm_or_si128(_mm_and_si128(keep0, packed0), _mm_andnot_si128(keep0, old0)));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out + n0),
                           _mm_or_si128(_mm_and_si128(keep1, packed1), _mm_andnot_si128(keep1, old1)));
        } else {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out), packed0);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out + n0), packed1);
        }
        out += n0 + n1;
        prev = v;
        p += 16;
      } while (p <= last && limit - out >= 16);
      if (p > pos) {
        // A lead in the last byte, or a three-byte lead in the one before,
        // starts a sequence that ends past p.
        pos = src[p - 1] >= 0xC0 ? p - 1 : (src[p - 2] >= 0xE0 ? p - 2 : p);
      }
      if (!clean) {
        const int end = p + 16;
        while (pos < end && pos < srcBytes) {
          if (out >= limit || !DecodeOne(src, srcBytes, pos, dst, out)) return out;
        }
      }
      continue;
    }
    if (out >= limit) break;
    if (!DecodeOne(src, srcBytes, pos, dst, out)) break;
  }
  return out;
}
#endif

}  // namespace

int Utf8ToWideScalar(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits) {
  int pos = 0, out = 0;
  const int limit = dst == nullptr ? INT_MAX : dstUnits;
  while (pos < srcBytes && out < limit) {
    if (!DecodeOne(src, srcBytes, pos, dst, out)) break;
  }
  return out;
}

bool Utf8ToWideSimdAvailable() {
#if TESSEL_CMMAP_SSSE3
  static const bool available = cpu::HasSsse3();
  return available;
#else
  return false;
#endif
}

int Utf8ToWideSimd(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits,
                   bool tailUntouched) {
#if TESSEL_CMMAP_SSSE3
  if (dst != nullptr && Utf8ToWideSimdAvailable()) {
    return tailUntouched ? Utf8ToWideSsse3Impl<true>(src, srcBytes, dst, dstUnits)
                         : Utf8ToWideSsse3Impl<false>(src, srcBytes, dst, dstUnits);
  }
#else
  (void)tailUntouched;
#endif
  return Utf8ToWideScalar(src, srcBytes, dst, dstUnits);
}

int Utf8ToWide(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits,
               bool tailUntouched) {
  return Utf8ToWideSimd(src, srcBytes, dst, dstUnits, tailUntouched);
}

}  // namespace cmmap
}  // namespace _mirvo_vi
