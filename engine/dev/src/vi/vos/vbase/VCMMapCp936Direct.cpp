// Code page 936 conversions through the direct lookup tables (g_direct):
// the tables' filling from the unpacked ranges, and the conversion loops
// that read one entry per character. Filling is thread-hostile (GlobalInit
// only); the conversions only read the tables and are thread-compatible.
#include <cstdint>
#include <cstring>

#include "vi/vos/vbase/VBlockLoad.h"
#include "vi/vos/vbase/VCMMapInternal.h"
#include "vi/vos/vbase/VCpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace _mirvo_vi {
namespace cmmap {

// Zero (both flags false) at load; filled by FillTables.
DirectTables g_direct = {};

namespace {

constexpr unsigned short kNoUnit = 0xFFFF;

// Whether the conversions may trust a walk over the ranges to give what the
// bisection of Lookup finds: at least two ranges, sorted and disjoint.
bool RangesWalkable(const Table& table) {
  const Range* r = table.ranges;
  const int n = table.header.rangeCount;
  if (r == nullptr || n < 2) return false;
  unsigned int end = 0;
  for (int k = 0; k < n; ++k) {
    if (r[k].first < end) return false;
    end = static_cast<unsigned int>(r[k].first) + r[k].count;
    if (end > 0x10000u) return false;
    if (r[k].count != 0 && r[k].values == nullptr) return false;
  }
  return true;
}

// One character of the scalar walk at src[i], which has at least two bytes
// left and room for a unit: false (nothing consumed) at a 0 byte. The byte
// after a lead byte is its trail whatever it is.
__attribute__((always_inline)) inline bool Cp936Step(const unsigned short* t,
                                                     const unsigned char* src, int& i,
                                                     unsigned short* dst, int& out) {
  const unsigned int b = src[i];
  if (b == 0) return false;
  const unsigned int lead = b - 0x81u < 0x7Eu;
  const unsigned int index = lead ? ((b << 8 | src[i + 1]) ^ 0x8000u) : b;
  const unsigned short unit = t[index];
  i += 1 + static_cast<int>(lead);
  if (unit != kNoUnit) dst[out++] = unit;
  return true;
}

#if defined(__i386__) || defined(__x86_64__)
// Keyed by which of eight codes take two bytes (bit k: code k): the byte
// shuffle that packs their bytes one after the other (a one-byte code's
// high byte left out), and how many bytes that is.
struct PackTable {
  alignas(16) unsigned char shuffle[256][16];
  unsigned char bytes[256];
  // For a block of n (8-16) new bytes: the shuffles that keep the last
  // 16 - n bytes of the previous 16 (moved to the front) and put the n new
  // ones after them.
  alignas(16) unsigned char keepOld[17][16];
  alignas(16) unsigned char placeNew[17][16];
};

constexpr PackTable MakePackTable() {
  PackTable t{};
  for (int key = 0; key < 256; ++key) {
    int pos = 0;
    for (int k = 0; k < 8; ++k) {
      t.shuffle[key][pos++] = static_cast<unsigned char>(2 * k);
      if (key >> k & 1) t.shuffle[key][pos++] = static_cast<unsigned char>(2 * k + 1);
    }
    t.bytes[key] = static_cast<unsigned char>(pos);
    for (int p = pos; p < 16; ++p) t.shuffle[key][p] = 0x80;
  }
  for (int n = 0; n <= 16; ++n) {
    for (int j = 0; j < 16; ++j) {
      t.keepOld[n][j] = static_cast<unsigned char>(j + n < 16 ? j + n : 0x80);
      t.placeNew[n][j] = static_cast<unsigned char>(j >= 16 - n ? j - (16 - n) : 0x80);
    }
  }
  return t;
}

constexpr PackTable kPack = MakePackTable();

bool Ssse3Available() {
  static const bool available = cpu::HasSsse3();
  return available;
}

// Blocks of eight units while none is 0 or without a code, 16 bytes of
// room remain and the block lies in the page of its first unit (which the
// conversion reads: no 0 unit before it), so that a block past the text's
// terminator cannot fault; `out` (at least 16) bytes are already in dst.
// Each block's bytes are stored as the last bytes of a 16-byte store that
// ends where the block ends, its front rewriting bytes already out with
// their own values, so nothing is written past the bytes produced. Returns
// the new `out`, *used the units taken.
__attribute__((target("ssse3"))) int WideToCp936Ssse3Blocks(const unsigned short* src,
                                                             int srcUnits, unsigned char* dst,
                                                             int out, int dstBytes, int* used) {
  const unsigned short* t = g_direct.wideToMulti;
  const __m128i zero = _mm_setzero_si128();
  const __m128i highByte = _mm_set1_epi16(static_cast<short>(0xFF00));
  __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + out - 16));
  // The last block start within srcUnits and src's page (the blocks stop
  // at the page end; the caller goes on past it).
  const int pageUnits = static_cast<int>(vbase_internal::BytesToPageEnd(src) / 2);
  const int last = (srcUnits < pageUnits ? srcUnits : pageUnits) - 8;
  int i = 0;
  while (i <= last && dstBytes - out >= 16) {
    const unsigned short* s = src + i;
    const __m128i u = vbase_internal::LoadBlock16(s);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(u, zero)) != 0) break;  // a 0 unit ends it
    __m128i c = _mm_cvtsi32_si128(t[s[0]]);
    c = _mm_insert_epi16(c, t[s[1]], 1);
    c = _mm_insert_epi16(c, t[s[2]], 2);
    c = _mm_insert_epi16(c, t[s[3]], 3);
    c = _mm_insert_epi16(c, t[s[4]], 4);
    c = _mm_insert_epi16(c, t[s[5]], 5);
    c = _mm_insert_epi16(c, t[s[6]], 6);
    c = _mm_insert_epi16(c, t[s[7]], 7);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(c, zero)) != 0) break;  // dropped: the scalar loop
    const __m128i single = _mm_cmpeq_epi16(_mm_and_si128(c, highByte), zero);
    const int key = ~_mm_movemask_epi8(_mm_packs_epi16(single, single)) & 0xFF;
    const int n = kPack.bytes[key];
    const __m128i packed = _mm_shuffle_epi8(
        c, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[key])));
    tail = _mm_or_si128(
        _mm_shuffle_epi8(tail, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.keepOld[n]))),
        _mm_shuffle_epi8(packed,
                         _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.placeNew[n]))));
    out += n;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out - 16), tail);
    i += 8;
  }
  *used = i;
  return out;
}
#endif

#if defined(__SSE2__)
// One block of 32 code page 936 bytes that starts on a character, read with
// the byte after it (kBlockReach bytes in all). The text may end with a 0
// byte inside it, so a block is taken only where it lies in the page of its
// first byte (BlockInPage), which the conversion reads anyway. Which
// bytes are lead bytes follows from the bytes 0x81-0xFE (L) alone: in a run
// of L bytes the first is a lead byte, the next its trail, and so on, so the
// lead bytes are the run's bytes at the parity of its first; the byte after
// a run (not in L) is the trail of the run's last byte or a character of
// its own, and the next run starts a character either way.
constexpr unsigned kBlockReach = 33;

struct ByteBlock {
  __m128i b0, b1;    // the bytes
  __m128i l0, l1;    // all-ones at the bytes 0x81-0xFE
  uint32_t leads;    // bit k: byte k is a lead byte (at 31: its trail is byte 32)
  uint32_t starts;   // bit k: a character starts at byte k, up to a 0 byte
  uint32_t zeroStarts;  // the 0 bytes where a character starts

  // True (and nothing else set) when all 32 bytes are ASCII other than 0.
  __attribute__((always_inline)) bool Scan(const unsigned char* p) {
    const __m128i zero = _mm_setzero_si128();
    b0 = vbase_internal::LoadBlock16(p);
    b1 = vbase_internal::LoadBlock16(p + 16);
    const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(b0)) |
                          static_cast<uint32_t>(_mm_movemask_epi8(b1)) << 16;
    const uint32_t zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b0, zero))) |
                           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b1, zero)))
                               << 16;
    if ((high | zeros) == 0) return true;
    // 0x81-0xFE: above 0x80 as signed bytes after the bias, and not 0xFF.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
    l0 = _mm_andnot_si128(_mm_cmpeq_epi8(b0, ff), _mm_cmpgt_epi8(_mm_xor_si128(b0, bias), zero));
    l1 = _mm_andnot_si128(_mm_cmpeq_epi8(b1, ff), _mm_cmpgt_epi8(_mm_xor_si128(b1, bias), zero));
    const uint32_t inL = static_cast<uint32_t>(_mm_movemask_epi8(l0)) |
                         static_cast<uint32_t>(_mm_movemask_epi8(l1)) << 16;
    const uint32_t runStarts = inL & ~(inL << 1);
    // Adding a run's first bit clears the run: what it clears are the runs
    // that start at an even position.
    const uint32_t evenRuns = inL & ~(inL + (runStarts & 0x55555555u));
    leads = (evenRuns & 0x55555555u) | (inL & ~evenRuns & 0xAAAAAAAAu);
    starts = ~(leads << 1);
    zeroStarts = zeros & starts;
    if (zeroStarts != 0) starts &= (zeroStarts & (0u - zeroStarts)) - 1;  // up to the 0
    return false;
  }

  // The 32 ASCII bytes of a block that Scan found so, as units.
  __attribute__((always_inline)) void StoreAscii(unsigned short* d) const {
    const __m128i zero = _mm_setzero_si128();
    __m128i* v = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(v, _mm_unpacklo_epi8(b0, zero));
    _mm_storeu_si128(v + 1, _mm_unpackhi_epi8(b0, zero));
    _mm_storeu_si128(v + 2, _mm_unpacklo_epi8(b1, zero));
    _mm_storeu_si128(v + 3, _mm_unpackhi_epi8(b1, zero));
  }

  // The direct table index of every byte, as if a character started there
  // (reads byte 32 for a lead byte at 31).
  __attribute__((always_inline)) void Index(const unsigned char* p, unsigned short* index) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i n0 = vbase_internal::LoadBlock16(p + 1);
    const __m128i n1 = vbase_internal::LoadBlock16(p + 17);
    const __m128i bytes[2] = {b0, b1};
    const __m128i nexts[2] = {n0, n1};
    const __m128i leadMasks[2] = {l0, l1};
    for (int h = 0; h < 2; ++h) {
      const __m128i pairLo = _mm_xor_si128(_mm_unpacklo_epi8(nexts[h], bytes[h]), flip);
      const __m128i pairHi = _mm_xor_si128(_mm_unpackhi_epi8(nexts[h], bytes[h]), flip);
      const __m128i mLo = _mm_unpacklo_epi8(leadMasks[h], leadMasks[h]);
      const __m128i mHi = _mm_unpackhi_epi8(leadMasks[h], leadMasks[h]);
      const __m128i oneLo = _mm_unpacklo_epi8(bytes[h], zero);
      const __m128i oneHi = _mm_unpackhi_epi8(bytes[h], zero);
      _mm_store_si128(reinterpret_cast<__m128i*>(index + 16 * h),
                      _mm_or_si128(_mm_and_si128(mLo, pairLo), _mm_andnot_si128(mLo, oneLo)));
      _mm_store_si128(reinterpret_cast<__m128i*>(index + 16 * h + 8),
                      _mm_or_si128(_mm_and_si128(mHi, pairHi), _mm_andnot_si128(mHi, oneHi)));
    }
  }
};
#endif

#if defined(__i386__) || defined(__x86_64__)
// Keyed by which of eight 16-bit lanes to keep: the byte shuffle that packs
// them one after the other, and how many they are.
struct LaneTable {
  alignas(16) unsigned char shuffle[256][16];
  unsigned char lanes[256];
};

constexpr LaneTable MakeLaneTable() {
  LaneTable t{};
  for (int key = 0; key < 256; ++key) {
    int pos = 0;
    for (int k = 0; k < 8; ++k) {
      if ((key >> k & 1) == 0) continue;
      t.shuffle[key][pos++] = static_cast<unsigned char>(2 * k);
      t.shuffle[key][pos++] = static_cast<unsigned char>(2 * k + 1);
    }
    t.lanes[key] = static_cast<unsigned char>(pos / 2);
    for (int p = pos; p < 16; ++p) t.shuffle[key][p] = 0x80;
  }
  return t;
}

constexpr LaneTable kLanes = MakeLaneTable();

// Blocks of 32 bytes (src[0, srcBytes)) while none has a 0 byte or a
// character without a unit where one starts, 32 units of room remain and
// the block with the byte after it lies in its first byte's page;
// `out` (at least 8) units are already in dst. Each group of eight bytes
// gives its units (looked up for all eight, the starts kept by one shuffle)
// as the last units of a 16-byte store that ends where they end, its front
// rewriting units already out with their own values: nothing is written
// past the units produced. Returns the new `out`, *used the bytes taken.
__attribute__((target("ssse3"))) int Cp936ToWideSsse3Blocks(const unsigned char* src,
                                                             int srcBytes, unsigned short* dst,
                                                             int out, int dstUnits, int* used) {
  const unsigned short* t = g_direct.multiToWide;
  const __m128i none = _mm_set1_epi16(static_cast<short>(kNoUnit));
  __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + out - 8));
  alignas(16) unsigned short index[32];
  // The last block start within srcBytes and src's page (the blocks stop
  // at the page end; the caller goes on past it).
  const int reach = static_cast<int>(vbase_internal::BytesToPageEnd(src));
  const int last = (srcBytes < reach ? srcBytes : reach) - static_cast<int>(kBlockReach);
  int i = 0;
  while (i <= last && dstUnits - out >= 32) {
    ByteBlock block;
    if (block.Scan(src + i)) {
      block.StoreAscii(dst + out);
      tail = _mm_unpackhi_epi8(block.b1, _mm_setzero_si128());
      out += 32;
      i += 32;
      continue;
    }
    if (block.zeroStarts != 0) break;
    block.Index(src + i, index);
    __m128i units[4];
    for (int g = 0; g < 4; ++g) {
      const unsigned short* x = index + 8 * g;
      __m128i u = _mm_cvtsi32_si128(t[x[0]]);
      u = _mm_insert_epi16(u, t[x[1]], 1);
      u = _mm_insert_epi16(u, t[x[2]], 2);
      u = _mm_insert_epi16(u, t[x[3]], 3);
      u = _mm_insert_epi16(u, t[x[4]], 4);
      u = _mm_insert_epi16(u, t[x[5]], 5);
      u = _mm_insert_epi16(u, t[x[6]], 6);
      u = _mm_insert_epi16(u, t[x[7]], 7);
      units[g] = u;
    }
    const uint32_t noUnit =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(
            _mm_cmpeq_epi16(units[0], none), _mm_cmpeq_epi16(units[1], none)))) |
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(
            _mm_cmpeq_epi16(units[2], none), _mm_cmpeq_epi16(units[3], none))))
            << 16;
    if ((noUnit & block.starts) != 0) break;  // dropped: the SSE2 block
    for (int g = 0; g < 4; ++g) {
      const unsigned int keep = block.starts >> (8 * g) & 0xFF;
      const int n = kLanes.lanes[keep];
      const __m128i packed = _mm_shuffle_epi8(
          units[g], _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes.shuffle[keep])));
      tail = _mm_or_si128(
          _mm_shuffle_epi8(tail,
                           _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.keepOld[2 * n]))),
          _mm_shuffle_epi8(packed,
                           _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.placeNew[2 * n]))));
      out += n;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out - 8), tail);
    }
    i += 32 + static_cast<int>(block.leads >> 31);
  }
  *used = i;
  return out;
}
#endif

}  // namespace

bool FillDirectMultiToWide(const Table& table, unsigned short* direct) {
  if (!RangesWalkable(table)) return false;
  for (unsigned int k = 0; k < 0x7F00; ++k) direct[k] = kNoUnit;
  for (unsigned int b = 0; b < 0x80; ++b) direct[b] = static_cast<unsigned short>(b);
  direct[0x80] = 0x20AC;
  // Only keys with a lead byte 0x81-0xFE are ever looked up.
  for (int k = 0; k < table.header.rangeCount; ++k) {
    const Range& r = table.ranges[k];
    for (unsigned int j = 0; j < r.count; ++j) {
      const unsigned int key = r.first + j;
      if (key < 0x8100 || key >= 0xFF00) continue;
      direct[key - 0x8000] = r.values[j];
    }
  }
  return true;
}

bool FillDirectWideToMulti(const Table& table, unsigned short* direct) {
  if (!RangesWalkable(table)) return false;
  std::memset(direct, 0, 0x10000 * sizeof *direct);
  for (unsigned int u = 0; u < 0x80; ++u) direct[u] = static_cast<unsigned short>(u);
  // Units below 0x80 never reach the table.
  for (int k = 0; k < table.header.rangeCount; ++k) {
    const Range& r = table.ranges[k];
    for (unsigned int j = 0; j < r.count; ++j) {
      const unsigned int unit = r.first + j;
      const unsigned short code = r.values[j];
      if (unit < 0x80 || code == 0xFFFF || (code >= 0x80 && code <= 0xFF)) continue;
      // Written as two bytes, but read here as one (or none): not direct.
      if (code < 0x80) return false;
      direct[unit] = code;
    }
  }
  return true;
}

int Cp936ToWideDirect(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits,
                      Cp936Simd simd) {
  const unsigned short* t = g_direct.multiToWide;
  int i = 0;
  int out = 0;
#if defined(__SSE2__)
  if (simd != Cp936Simd::kScalar) {
#if defined(__i386__) || defined(__x86_64__)
    const bool ssse3 = simd == Cp936Simd::kSsse3 && Ssse3Available();
#else
    const bool ssse3 = false;
#endif
    alignas(16) unsigned short index[32];
    for (;;) {
#if defined(__i386__) || defined(__x86_64__)
      if (ssse3 && out >= 8) {
        int used = 0;
        out = Cp936ToWideSsse3Blocks(src + i, srcBytes - i, dst, out, dstUnits, &used);
        i += used;
      }
#endif
      if (srcBytes - i < 33 || dstUnits - out < 32) break;
      if (!vbase_internal::BlockInPage(src + i, kBlockReach)) {
        // The block would cross into the next page, which may lie past the
        // text's 0 byte: the characters up to the page end one by one. That
        // is at most 32 bytes and units, so each step still has two bytes
        // and a unit of room.
        const int pageEnd = i + static_cast<int>(vbase_internal::BytesToPageEnd(src + i));
        while (i < pageEnd) {
          if (!Cp936Step(t, src, i, dst, out)) return out;
        }
        continue;
      }
      // One block with SSE2 (with SSSE3: the block that it left).
      ByteBlock block;
      if (block.Scan(src + i)) {
        block.StoreAscii(dst + out);
        out += 32;
        i += 32;
        continue;
      }
      block.Index(src + i, index);
      uint32_t starts = block.starts;
      while (starts != 0) {
        const unsigned short unit = t[index[__builtin_ctz(starts)]];
        if (unit != kNoUnit) dst[out++] = unit;
        starts &= starts - 1;
      }
      if (block.zeroStarts != 0) return out;
      i += 32 + static_cast<int>(block.leads >> 31);  // a lead byte at 31 takes byte 32
    }
  }
#else
  (void)simd;
#endif
  while (srcBytes - i >= 2 && out < dstUnits) {
    if (!Cp936Step(t, src, i, dst, out)) return out;
  }
  if (i < srcBytes && out < dstUnits) {
    // The last byte: a lead byte here has its trail past the budget.
    const unsigned int b = src[i];
    if (b != 0 && b - 0x81u >= 0x7Eu && t[b] != kNoUnit) dst[out++] = t[b];
  }
  return out;
}

int WideToCp936Direct(const unsigned short* src, int srcUnits, unsigned char* dst, int dstBytes,
                      Cp936Simd simd) {
  const unsigned short* t = g_direct.wideToMulti;
#if defined(__i386__) || defined(__x86_64__)
  const bool blocks = simd == Cp936Simd::kSsse3 && Ssse3Available();
#else
  (void)simd;
  const bool blocks = false;
#endif
  int i = 0;
  int out = 0;
  for (;;) {
#if defined(__i386__) || defined(__x86_64__)
    if (blocks && out >= 16) {
      int used = 0;
      out = WideToCp936Ssse3Blocks(src + i, srcUnits - i, dst, out, dstBytes, &used);
      i += used;
    }
#endif
    // With the blocks, the scalar loop takes over only for a block.
    const int limit = blocks && srcUnits - i > 8 ? i + 8 : srcUnits;
    if (out >= 2) {
      // Each character's bytes go out as the last of a 16-bit store that
      // ends where they end (an ASCII byte after the byte before it, which
      // is rewritten with its own value), so that the store does not
      // depend on the kind of the character and nothing is written past
      // the bytes produced.
      unsigned int last2 = dst[out - 2] | static_cast<unsigned int>(dst[out - 1]) << 8;
      while (i < limit && dstBytes - out >= 2) {
        const unsigned int u = src[i];
        if (u == 0) return out;
        const unsigned int code = t[u];
        const unsigned int two = code > 0xFF;
        const unsigned int some = code != 0;
        const unsigned int shifted = (last2 >> 8 | code << 8) & 0xFFFF;
        last2 = two ? code : (some ? shifted : last2);
        const int len = static_cast<int>(some + two);
        const uint16_t pair = static_cast<uint16_t>(last2);
        std::memcpy(dst + out + len - 2, &pair, 2);
        out += len;
        ++i;
      }
    }
    if (i >= srcUnits) return out;
    if (i < limit || out < 2) {
      // One character with the exact room test: fewer than two bytes
      // written so far, or fewer than two bytes of room left.
      const unsigned int u = src[i++];
      if (u == 0) return out;
      const unsigned int code = t[u];
      if (code == 0) continue;  // dropped
      if (code <= 0xFF) {
        if (dstBytes - out < 1) return out;
        dst[out++] = static_cast<unsigned char>(code);
      } else {
        if (dstBytes - out < 2) return out;
        dst[out] = static_cast<unsigned char>(code & 0xFF);  // lead
        dst[out + 1] = static_cast<unsigned char>(code >> 8);  // trail
        out += 2;
      }
    }
  }
}

}  // namespace cmmap
}  // namespace _mirvo_vi
