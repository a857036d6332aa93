// CVCMMap: raw conversions between 16-bit text and code page 936 / UTF-8,
// and the lifetime of the unpacked code page 936 tables.
#include "vi/vos/VCMMap.h"

#include <climits>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vi/vos/VMem.h"
#include "vi/vos/vbase/VBlockLoad.h"
#include "vi/vos/vbase/VCMMapInternal.h"

namespace _mirvo_vi {

namespace {

void* HeapAllocate(unsigned int size, const char* file, int line) {
  return CVMem::Allocate(size, file, line);
}

int UnitLength(const unsigned short* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// ---- UTF-8 ------------------------------------------------------------------

// UTF-8 bytes of src[0, srcUnits) up to the first 0 unit: 1, 2 or 3 bytes
// per unit. Stores in *scanned, when given, the units it read: those before
// the first 0 unit, or all.
//
// The count may be larger than the caller's buffer when the text ends with a
// 0 unit inside it, and the vector steps look for that unit only after
// loading whole blocks. So they run in stretches that end with the 4 KB page
// of the stretch's first unit, which the count reads anyway (no 0 unit lies
// before it): a block past the terminator then stays in a page the text
// reaches and cannot fault. Each stretch after the first is a whole page.
int CountUtf8(const unsigned short* src, int srcUnits, int* scanned) {
  int out = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i from80 = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i from800 = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i three = _mm_set1_epi16(3);
  const __m128i ones = _mm_set1_epi16(1);
  // Units with the top bit flipped compare as signed numbers in unit
  // order: 0 becomes the least, and the bounds 0x80 and 0x800 become
  // signed bounds.
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i max1 = _mm_set1_epi16(static_cast<short>(0x7F ^ 0x8000));
  const __m128i max2 = _mm_set1_epi16(static_cast<short>(0x7FF ^ 0x8000));
  while (srcUnits - i >= 8) {
    // The whole units from i to the end of its page (at least one: a unit
    // cut by the page end, at an odd address, is a stretch of its own).
    const int pageUnits = static_cast<int>(vbase_internal::BytesToPageEnd(src + i) / 2);
    const int end = srcUnits - i > pageUnits ? i + (pageUnits > 0 ? pageUnits : 1) : srcUnits;
    // Thirty-two units per step: 1 byte each, plus the units from 0x80
    // and those from 0x800 (compares give -1, at most 8 per lane and step;
    // a page holds 64 steps, so the sums stay within 16 bits). A 0 unit
    // shows as the least flipped unit of the stretch; the stretch is then
    // counted again by the blocks of eight below, which stop at it.
    if (i + 32 <= end) {
      __m128i acc = zero, least = _mm_set1_epi16(0x7FFF);
      const int start = i;
      int steps = 0;
      for (; i + 32 <= end; ++steps, i += 32) {
        const unsigned short* p = src + i;
        const __m128i v0 = _mm_xor_si128(vbase_internal::LoadBlock16(p), flip);
        const __m128i v1 = _mm_xor_si128(vbase_internal::LoadBlock16(p + 8), flip);
        const __m128i v2 = _mm_xor_si128(vbase_internal::LoadBlock16(p + 16), flip);
        const __m128i v3 = _mm_xor_si128(vbase_internal::LoadBlock16(p + 24), flip);
        least = _mm_min_epi16(least, _mm_min_epi16(_mm_min_epi16(v0, v1), _mm_min_epi16(v2, v3)));
        const __m128i b0 = _mm_add_epi16(_mm_cmpgt_epi16(v0, max1), _mm_cmpgt_epi16(v0, max2));
        const __m128i b1 = _mm_add_epi16(_mm_cmpgt_epi16(v1, max1), _mm_cmpgt_epi16(v1, max2));
        const __m128i b2 = _mm_add_epi16(_mm_cmpgt_epi16(v2, max1), _mm_cmpgt_epi16(v2, max2));
        const __m128i b3 = _mm_add_epi16(_mm_cmpgt_epi16(v3, max1), _mm_cmpgt_epi16(v3, max2));
        acc = _mm_add_epi16(acc, _mm_add_epi16(_mm_add_epi16(b0, b1), _mm_add_epi16(b2, b3)));
      }
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(least, flip)) != 0) {
        i = start;  // a 0 unit in the stretch
      } else {
        const __m128i sums = _mm_madd_epi16(acc, ones);  // four 32-bit sums, negated
        alignas(16) int lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
        out += 32 * steps - (lanes[0] + lanes[1] + lanes[2] + lanes[3]);
      }
    }
    // Blocks of eight, each looked at for a 0 unit (per lane at most 3 per
    // block, 256 blocks a page: within 16 bits).
    bool stopped = false;
    {
      __m128i acc = zero;
      for (; i + 8 <= end; i += 8) {
        const __m128i v = vbase_internal::LoadBlock16(src + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero)) != 0) {
          stopped = true;
          break;
        }
        // 3, less one below 0x800 and one more below 0x80 (compares give -1).
        const __m128i below80 = _mm_cmpeq_epi16(_mm_and_si128(v, from80), zero);
        const __m128i below800 = _mm_cmpeq_epi16(_mm_and_si128(v, from800), zero);
        acc = _mm_add_epi16(acc, _mm_add_epi16(three, _mm_add_epi16(below80, below800)));
      }
      const __m128i sums = _mm_madd_epi16(acc, ones);  // four 32-bit sums
      alignas(16) int lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
      out += lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    if (stopped) break;  // the units below go on to the 0 unit
    // The last units of the stretch, one by one.
    for (; i < end; ++i) {
      const unsigned int u = src[i];
      if (u == 0) {
        if (scanned != nullptr) *scanned = i;
        return out;
      }
      out += 1 + (u >= 0x80) + (u >= 0x800);
    }
  }
#endif
  for (; i < srcUnits && src[i] != 0; ++i) {
    const unsigned int u = src[i];
    out += 1 + (u >= 0x80) + (u >= 0x800);
  }
  if (scanned != nullptr) *scanned = i;
  return out;
}

// `fillsDst`: the caller counted the result and passes exactly that room,
// and src[0, srcUnits) holds no 0 unit (the count's `scanned`). Counting
// (dst null) stores in *scanned, when given, the units it read: those
// before the first 0 unit, or all.
int WideToUtf8(const unsigned short* src, int srcUnits, unsigned char* dst, int dstBytes,
               bool fillsDst = false, bool allowSsse3 = true, int* scanned = nullptr) {
  if (dst == nullptr) return CountUtf8(src, srcUnits, scanned);
  int out = 0;
  int i = 0;
  if (fillsDst) {
    // The result fills dst exactly (its size was counted before), so every
    // byte written ahead of `out` is overwritten by a later unit: three
    // bytes are stored for each unit and the length picked without a
    // branch on it.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Little-endian: the bytes of a sequence, first byte lowest, go out as
    // one 32-bit store.
#if defined(__i386__) || defined(__x86_64__)
    if (allowSsse3 && cmmap::WideToUtf8Ssse3Available()) {
      out = cmmap::WideToUtf8Ssse3Blocks(src, srcUnits, dst, dstBytes, &i);
    }
#else
    (void)allowSsse3;
#endif
#if defined(__SSE2__)
    // Eight units at a time: the sequences of all eight are formed side by
    // side (two vectors of four 32-bit lanes) and their lengths selected by
    // compare masks; only the stores, each at the end of the one before,
    // remain per unit. The last store of a block ends at most 24 bytes past
    // `out`.
    {
      const __m128i zero = _mm_setzero_si128();
      const __m128i low6 = _mm_set1_epi32(0x3F);
      const __m128i max1 = _mm_set1_epi32(0x7F);
      const __m128i max2 = _mm_set1_epi32(0x7FF);
      const __m128i lead2 = _mm_set1_epi32(0x80C0);
      const __m128i lead3 = _mm_set1_epi32(0x8080E0);
      const __m128i one = _mm_set1_epi32(1);
      alignas(16) uint32_t seq[8];
      alignas(16) int32_t len[8];
      while (srcUnits - i >= 8 && dstBytes - out >= 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero)) != 0) break;  // a 0 unit ends it
        for (int h = 0; h < 2; ++h) {
          const __m128i u = h == 0 ? _mm_unpacklo_epi16(v, zero) : _mm_unpackhi_epi16(v, zero);
          const __m128i b0 = _mm_and_si128(u, low6);                     // last 6 bits
          const __m128i b6 = _mm_and_si128(_mm_srli_epi32(u, 6), low6);  // the 6 above
          const __m128i two =
              _mm_or_si128(lead2, _mm_or_si128(_mm_srli_epi32(u, 6), _mm_slli_epi32(b0, 8)));
          const __m128i three = _mm_or_si128(
              lead3, _mm_or_si128(_mm_srli_epi32(u, 12),
                                  _mm_or_si128(_mm_slli_epi32(b6, 8), _mm_slli_epi32(b0, 16))));
          const __m128i m2 = _mm_cmpgt_epi32(u, max1);  // two bytes or more
          const __m128i m3 = _mm_cmpgt_epi32(u, max2);  // three bytes
          const __m128i bytes = _mm_or_si128(
              _mm_andnot_si128(m2, u),
              _mm_or_si128(_mm_and_si128(_mm_andnot_si128(m3, m2), two), _mm_and_si128(m3, three)));
          _mm_store_si128(reinterpret_cast<__m128i*>(seq + 4 * h), bytes);
          _mm_store_si128(reinterpret_cast<__m128i*>(len + 4 * h),
                          _mm_sub_epi32(_mm_sub_epi32(one, m2), m3));
        }
        for (int k = 0; k < 8; ++k) {
          std::memcpy(dst + out, &seq[k], 4);
          out += len[k];
        }
        i += 8;
      }
    }
#endif
    for (; i < srcUnits && dstBytes - out >= 4; ++i) {
      const uint32_t u = src[i];
      if (u == 0) return out;
      const uint32_t two = (0xC0 | u >> 6) | (0x80 | (u & 0x3F)) << 8;
      const uint32_t three =
          (0xE0 | u >> 12) | (0x80 | (u >> 6 & 0x3F)) << 8 | (0x80 | (u & 0x3F)) << 16;
      const uint32_t bytes = u < 0x80 ? u : (u < 0x800 ? two : three);
      std::memcpy(dst + out, &bytes, 4);
      out += 1 + (u >= 0x80) + (u >= 0x800);
    }
#endif
    static const unsigned char kPrefix[4] = {0, 0x00, 0xC0, 0xE0};
    static const unsigned char kShift0[4] = {0, 0, 6, 12};
    static const unsigned char kShift1[4] = {0, 0, 0, 6};
    for (; i < srcUnits && dstBytes - out >= 3; ++i) {
      const unsigned int u = src[i];
      if (u == 0) return out;
      const unsigned int n = 1 + (u >= 0x80) + (u >= 0x800);
      unsigned char* p = dst + out;
      p[0] = static_cast<unsigned char>(kPrefix[n] | u >> kShift0[n]);
      p[1] = static_cast<unsigned char>(0x80 | (u >> kShift1[n] & 0x3F));
      p[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      out += static_cast<int>(n);
    }
  }
  for (; i < srcUnits; ++i) {
    const unsigned int u = src[i];
    if (u < 0x80) {
      if (u == 0) break;
      if (out >= dstBytes) break;
      dst[out++] = static_cast<unsigned char>(u);
      continue;
    }
    // Surrogates are encoded one by one, three bytes each.
    unsigned char* p = dst + out;
    if (u < 0x800) {
      if (dstBytes - out < 2) break;
      p[0] = static_cast<unsigned char>(0xC0 | u >> 6);
      p[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      out += 2;
    } else {
      if (dstBytes - out < 3) break;
      p[0] = static_cast<unsigned char>(0xE0 | u >> 12);
      p[1] = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
      p[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      out += 3;
    }
  }
  return out;
}

}  // namespace

int CVCMMap::GlobalInit() {
  GlobalUnInit();
  cmmap::FillTables(HeapAllocate);
  return 1;
}

void CVCMMap::GlobalUnInit() {
  cmmap::FreeTables();
}

int CVCMMap::WideCharToMultiByte(unsigned codePage, const unsigned short* src, int srcUnits,
                                 char* dst, int dstBytes, const char* /*defaultChar*/,
                                 int* /*usedDefault*/) {
  if (src == nullptr) return 0;
  if (srcUnits < 0) srcUnits = UnitLength(src);
  if (srcUnits == 0 || (dst != nullptr && dstBytes <= 0)) return 0;
  unsigned char* out = reinterpret_cast<unsigned char*>(dst);
  return codePage == 0 ? cmmap::WideToCp936(src, srcUnits, out, dstBytes)
                       : WideToUtf8(src, srcUnits, out, dstBytes);
}

int CVCMMap::MultiByteToWideChar(unsigned codePage, const char* src, int srcBytes,
                                 unsigned short* dst, int dstUnits) {
  if (src == nullptr || srcBytes <= 0) return 0;
  if (dst != nullptr && dstUnits <= 0) return 0;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  return codePage == 0 ? cmmap::Cp936ToWide(in, srcBytes, dst, dstUnits)
                       : cmmap::Utf8ToWide(in, srcBytes, dst, dstUnits);
}

int CVCMMap::UnicodeToUtf8(unsigned short* src, unsigned int units, char* dst, int dstBytes) {
  if (src == nullptr || src[0] == 0 || units == 0) return 0;
  int srcUnits = static_cast<int>(units);
  if (srcUnits < 0) srcUnits = UnitLength(src);  // as WideCharToMultiByte reads it
  // As WideCharToMultiByte(65001, src, srcUnits, nullptr, 0) counts it,
  // also giving the units before the first 0 unit.
  int scanned = 0;
  const int need = WideToUtf8(src, srcUnits, nullptr, 0, false, true, &scanned);
  if (dst == nullptr || dstBytes <= 0) return need;
  if (dstBytes < need) return 0;
  // The conversion writes every one of the `need` bytes, so they need no
  // zeroing first.
  return WideToUtf8(src, scanned, reinterpret_cast<unsigned char*>(dst), need, true);
}

int cmmap::WideToUtf8Filled(const unsigned short* src, int srcUnits, unsigned char* dst,
                            int dstBytes, bool allowSsse3) {
  int scanned = 0;
  WideToUtf8(src, srcUnits, nullptr, 0, false, true, &scanned);
  return WideToUtf8(src, scanned, dst, dstBytes, true, allowSsse3);
}

int CVCMMap::Utf8ToUnicode(char* src, unsigned int bytes, unsigned short* dst,
                           unsigned int dstUnits) {
  if (src == nullptr || src[0] == 0 || bytes == 0) return 0;
  const int srcBytes = static_cast<int>(bytes);
  if (dst == nullptr || dstUnits == 0) return MultiByteToWideChar(65001, src, srcBytes, nullptr, 0);
  // At most dstUnits - 1 units, so that a terminator always fits: the
  // conversion stops by itself after all units when fewer are there, so no
  // separate count is needed. Every unit after the text is zeroed.
  const int limit = dstUnits - 1 > static_cast<unsigned int>(INT_MAX)
                        ? INT_MAX
                        : static_cast<int>(dstUnits - 1);
  // The units past the text are cleared below, so the conversion may use
  // them as scratch.
  const int written = limit > 0 ? cmmap::Utf8ToWide(reinterpret_cast<const unsigned char*>(src),
                                             srcBytes, dst, limit, false)
                                : 0;
  std::memset(dst + written, 0, (static_cast<size_t>(dstUnits) - written) * sizeof(unsigned short));
  return written;
}

char* CVCMMap::Utf8ToAnsic(char* src, unsigned int bytes, unsigned int& outBytes) {
  outBytes = 0;
  if (src == nullptr || bytes == 0) return nullptr;
  const int srcBytes = static_cast<int>(bytes);
  const int units = MultiByteToWideChar(65001, src, srcBytes, nullptr, 0);
  unsigned short* wide = cmmap::NewCountedBlock<unsigned short>(units + 1LL, 699);
  if (wide == nullptr) return nullptr;
  const int got = MultiByteToWideChar(65001, src, srcBytes, wide, units);
  const int n = WideCharToMultiByte(0, wide, got, nullptr, 0);
  char* text = cmmap::NewCountedBlock<char>(n + 1LL, 711);
  if (text != nullptr) {
    WideCharToMultiByte(0, wide, got, text, n);
    outBytes = static_cast<unsigned int>(n) + 1u;
  }
  cmmap::DeleteCountedBlock(wide);
  return text;
}

}  // namespace _mirvo_vi
