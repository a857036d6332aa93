// UTF-8 -> 16-bit units for CVCMMap (code pages 65001 and the Utf8To*
// calls): the scalar decoder, which defines the result, and an SSSE3 one
// that gives the same units four sequences at a time. Pure functions of
// their arguments: thread-safe.
#include <climits>
#include <cstdint>
#include <cstring>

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
// The four sequences that start a 16-byte block, known from which of its
// bytes 1-12 start a sequence (bit k-1 of the key for byte k; byte 0 always
// starts one). Four sequences of one to three bytes always end within the
// first 12 bytes. `lengths` is the base-4 code of the four lengths
// (l0 + 4 l1 + 16 l2 + 64 l3), 0 when the key is not four such sequences.
struct StepTable {
  unsigned char lengths[4096];
  unsigned char bytes[4096];
  // Per length code: the byte shuffle that puts sequence k's last byte in
  // byte 0 of 32-bit lane k, the one before it in byte 1 and the one
  // before that in byte 2 (zero where the sequence is shorter).
  alignas(16) unsigned char shuffle[256][16];
};

constexpr StepTable MakeStepTable() {
  StepTable t{};
  for (int key = 0; key < 4096; ++key) {
    const int starts = 1 | key << 1;  // bit k: byte k starts a sequence
    int pos = 0, code = 0, shift = 1;
    bool ok = true;
    for (int s = 0; s < 4 && ok; ++s) {
      int next = pos + 1;
      while (next <= 12 && !(starts >> next & 1)) ++next;
      const int len = next - pos;
      if (next > 12 || len > 3) {
        ok = false;
        break;
      }
      code += len * shift;
      shift *= 4;
      pos = next;
    }
    t.lengths[key] = static_cast<unsigned char>(ok ? code : 0);
    t.bytes[key] = static_cast<unsigned char>(ok ? pos : 0);
  }
  for (int code = 0; code < 256; ++code) {
    int pos = 0;
    for (int s = 0; s < 4; ++s) {
      const int len = code >> (2 * s) & 3;
      for (int b = 0; b < 4; ++b) {
        t.shuffle[code][4 * s + b] =
            static_cast<unsigned char>(b < len ? pos + len - 1 - b : 0x80);
      }
      pos += len;
    }
  }
  return t;
}

constexpr StepTable kSteps = MakeStepTable();

// Byte classes of a window of kWindow bytes as bit masks (bit k: byte k).
#if defined(__x86_64__)
using WindowMask = uint64_t;
#else
using WindowMask = uint32_t;  // 64-bit shifts cost a pair of registers on 32-bit x86
#endif
constexpr int kWindow = 8 * static_cast<int>(sizeof(WindowMask));

__attribute__((target("ssse3"))) inline WindowMask Mask16(__m128i m, int at) {
  return static_cast<WindowMask>(static_cast<unsigned>(_mm_movemask_epi8(m))) << at;
}

__attribute__((target("ssse3"))) int Utf8ToWideSsse3Impl(const unsigned char* src, int srcBytes,
                                                          unsigned short* dst, int limit) {
  int pos = 0, out = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i below_c0 = _mm_set1_epi8(-64);  // signed: 0x80-0xBF lie below
  const __m128i from_e0 = _mm_set1_epi8(-33);   // signed: 0xE0-0xFF lie above
  const __m128i from_f0 = _mm_set1_epi8(-17);   // signed: 0xF0-0xFF lie above
  const __m128i payload = _mm_set1_epi32(0x000F3F7F);
  const __m128i weights8 = _mm_set1_epi32(0x00104001);  // bytes 1, 64, 16, 0
  const __m128i weights16 = _mm_set1_epi32(0x01000001);  // words 1, 256
  const __m128i pack = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  while (pos < srcBytes) {
    if (srcBytes - pos >= kWindow && limit - out >= kWindow) {
      // The classes of the whole window first, so that the walk below
      // carries only the offset from one step to the next.
      WindowMask high = 0, zeros = 0, cont = 0, ge_e0 = 0, ge_f0 = 0;
      for (int at = 0; at < kWindow; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pos + at));
        high |= Mask16(v, at);
        zeros |= Mask16(_mm_cmpeq_epi8(v, zero), at);
        cont |= Mask16(_mm_cmplt_epi8(v, below_c0), at);
        ge_e0 |= Mask16(_mm_cmpgt_epi8(v, from_e0), at);
        ge_f0 |= Mask16(_mm_cmpgt_epi8(v, from_f0), at);
      }
      ge_e0 &= high;
      ge_f0 &= high;
      const WindowMask lead2 = high & ~cont & ~ge_e0;
      const WindowMask lead3 = ge_e0 & ~ge_f0;
      // A continuation byte (0x80-0xBF) exactly where a lead before it
      // wants one: one- to three-byte sequences only. Bytes that are not,
      // or are 0 or lead four bytes or more, stop the walk.
      const WindowMask mismatch = cont ^ ((lead2 | lead3) << 1 | lead3 << 2);
      const WindowMask stop = ge_f0 | zeros;
      const WindowMask starts = ~cont;
      const WindowMask ascii = high | zeros;  // zero bits: ASCII other than 0
      // Well-formed text has neither: every step of the window is then
      // valid and only its end is tested.
      const bool clean = (mismatch | stop) == 0;
      int off = 0;
      for (;;) {
        if (off + 16 <= kWindow && ((ascii >> off) & 0xFFFF) == 0) {
          // Sixteen ASCII bytes.
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pos + off));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out), _mm_unpacklo_epi8(v, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out + 8), _mm_unpackhi_epi8(v, zero));
          off += 16;
          out += 16;
          continue;
        }
        // Four sequences: bytes off .. off + 11 consumed at most, the start
        // of byte off + 12 tells where the fourth ends. The step loads 16
        // bytes, so all 16 must lie inside the window (which lies inside
        // the input).
        if (off + 16 > kWindow) break;
        if (!clean && (((mismatch >> off) & 0x1FFF) != 0 || ((stop >> off) & 0xFFF) != 0)) break;
        const unsigned key = static_cast<unsigned>(starts >> (off + 1)) & 0xFFF;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pos + off));
        const __m128i order = _mm_load_si128(
            reinterpret_cast<const __m128i*>(kSteps.shuffle[kSteps.lengths[key]]));
        // Lane k holds sequence k's bytes last first; its unit is
        // (last & 0x7F) + (middle & 0x3F) * 64 + (first & 0x0F) * 4096 (a
        // continuation byte has bit 6 clear, a two-byte lead bit 5, so the
        // masks fit every length), summed by two multiply-adds.
        const __m128i lanes = _mm_and_si128(_mm_shuffle_epi8(v, order), payload);
        const __m128i units =
            _mm_madd_epi16(_mm_maddubs_epi16(lanes, weights8), weights16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + out), _mm_shuffle_epi8(units, pack));
        off += kSteps.bytes[key];
        out += 4;
      }
      pos += off;
      if (off > 0) continue;
    } else if (out >= limit) {
      break;
    }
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

int Utf8ToWideSimd(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits) {
#if TESSEL_CMMAP_SSSE3
  if (dst != nullptr && Utf8ToWideSimdAvailable()) {
    return Utf8ToWideSsse3Impl(src, srcBytes, dst, dstUnits);
  }
#endif
  return Utf8ToWideScalar(src, srcBytes, dst, dstUnits);
}

int Utf8ToWide(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits) {
  return Utf8ToWideSimd(src, srcBytes, dst, dstUnits);
}

}  // namespace cmmap
}  // namespace _mirvo_vi
