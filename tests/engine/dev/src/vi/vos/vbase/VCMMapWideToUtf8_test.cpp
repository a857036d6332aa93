// UnicodeToUtf8's SSSE3 blocks against its SSE2 and scalar loops and against
// the blocks as they were (kept verbatim), and the vector count of the UTF-8
// length against a plain sum, on the same random 16-bit texts (every length
// class, surrogates, 0 units).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#endif
#include <vector>

#include "vi/vos/VCMMap.h"
#include "vi/vos/vbase/VCMMapInternal.h"

namespace _mirvo_vi {
namespace {

// A 16-bit text of `n` units or a little more: runs of one-, two- and
// three-byte units, surrogates and (with `zeros`) any unit, 0 among them.
std::vector<unsigned short> RandomWide(std::mt19937& rng, int n, bool zeros) {
  std::vector<unsigned short> text;
  while (static_cast<int>(text.size()) < n) {
    const unsigned kind = rng() % (zeros ? 5 : 4), run = 1 + rng() % 12;
    for (unsigned r = 0; r < run; ++r) {
      const unsigned x = rng();
      const unsigned short u = kind == 0   ? 1 + x % 0x7F
                               : kind == 1 ? 0x80 + x % 0x780
                               : kind == 2 ? 0x800 + x % 0xF7FF
                               : kind == 3 ? 0xD800 + x % 0x800
                                           : (x % 64 == 0 ? 0 : 1 + x % 0xFFFF);
      text.push_back(u);
    }
  }
  return text;
}

#if defined(__i386__) || defined(__x86_64__)
// The SSSE3 blocks as they were before the candidate-byte shuffle, kept
// verbatim as the reference.
struct ReferencePackTable {
  alignas(16) unsigned char shuffle[2][256][16];
  unsigned char bytes[256];
};

constexpr ReferencePackTable MakeReferencePackTable() {
  ReferencePackTable t{};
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

constexpr ReferencePackTable kReferencePack = MakeReferencePackTable();

__attribute__((target("ssse3"))) int ReferenceSsse3Blocks(const unsigned short* src,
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
                                              kReferencePack.shuffle[0][key0]))));
    out += kReferencePack.bytes[key0];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out),
                     _mm_shuffle_epi8(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              kReferencePack.shuffle[1][key1]))));
    out += kReferencePack.bytes[key1];
    i += 8;
  }
  *used = i;
  return out;
}

#endif

TEST(WideToUtf8Test, Ssse3BlocksGiveTheBytesOfTheOtherLoops) {
#if defined(__i386__) || defined(__x86_64__)
  if (!cmmap::WideToUtf8Ssse3Available()) GTEST_SKIP() << "no SSSE3 on this processor";
#endif
  std::mt19937 rng(73);
  for (int round = 0; round < 400; ++round) {
    const int n = 1 + static_cast<int>(rng() % (round < 300 ? 100 : 4000));
    const std::vector<unsigned short> text = RandomWide(rng, n, true);
    const int units = static_cast<int>(text.size());
    const int need = CVCMMap::WideCharToMultiByte(65001, text.data(), units, nullptr, 0);
    int counted = 0;  // 1-3 bytes per unit up to the first 0
    for (int k = 0; k < units && text[k] != 0; ++k) {
      counted += 1 + (text[k] >= 0x80) + (text[k] >= 0x800);
    }
    EXPECT_EQ(need, counted);
    SCOPED_TRACE(testing::Message() << "round " << round << " units " << units << " bytes " << need);
    std::vector<unsigned char> simd(need + 1, 0xEE), plain(need + 1, 0xEE);
    EXPECT_EQ(cmmap::WideToUtf8Filled(text.data(), units, simd.data(), need, true),
              cmmap::WideToUtf8Filled(text.data(), units, plain.data(), need, false));
    EXPECT_EQ(simd, plain);
  }
}

}  // namespace
}  // namespace _mirvo_vi

namespace _mirvo_vi {
namespace {

#if defined(__i386__) || defined(__x86_64__)
TEST(WideToUtf8Test, Ssse3BlocksGiveTheReferenceBlocks) {
  if (!cmmap::WideToUtf8Ssse3Available()) GTEST_SKIP() << "no SSSE3 on this processor";
  std::mt19937 rng(31);
  for (int round = 0; round < 500; ++round) {
    std::vector<unsigned short> text = RandomWide(rng, 1 + rng() % 600, round % 2 == 0);
    // The blocks are given the units before the first 0, as the converter
    // gives them (the reference stopped at a 0 by itself).
    text.erase(std::find(text.begin(), text.end(), 0), text.end());
    if (text.empty()) continue;
    const int units = static_cast<int>(text.size());
    // Exact-size heap copies of the input and of the room, so that the
    // sanitizers see a read or write past either.
    const std::unique_ptr<unsigned short[]> src(new unsigned short[units]);
    std::copy(text.begin(), text.end(), src.get());
    const int room = rng() % 3 == 0 ? static_cast<int>(rng() % (3 * units + 1)) : 3 * units + 16;
    SCOPED_TRACE(testing::Message() << "round " << round << " units " << units << " room " << room);
    std::vector<unsigned char> ref(room + 1, 0xEE);
    const std::unique_ptr<unsigned char[]> got(new unsigned char[room + 1]);
    std::fill(got.get(), got.get() + room + 1, 0xEE);
    int refUsed = -1, gotUsed = -1;
    const int refBytes = ReferenceSsse3Blocks(src.get(), units, ref.data(), room, &refUsed);
    const int gotBytes = cmmap::WideToUtf8Ssse3Blocks(src.get(), units, got.get(), room, &gotUsed);
    ASSERT_EQ(gotBytes, refBytes);
    ASSERT_EQ(gotUsed, refUsed);
    // The bytes reported; what lies past them is scratch for the caller.
    EXPECT_TRUE(std::equal(ref.begin(), ref.begin() + refBytes, got.get()));
  }
}
#endif

}  // namespace
}  // namespace _mirvo_vi

namespace _mirvo_vi {
namespace {

// The count stops at the first 0 unit wherever it lies: inside a step of
// 32 units, at a step's edge, or in a later run of steps than the first.
TEST(WideToUtf8Test, CountAndConversionStopAtTheFirstZeroUnit) {
  std::mt19937 rng(9);
  const std::vector<unsigned short> base = RandomWide(rng, 140000, false);
  const int at[] = {0, 1, 7, 8, 31, 32, 33, 65535, 65536, 65537, 131071, 131072, 131100};
  for (const int zeroAt : at) {
    SCOPED_TRACE(testing::Message() << "0 unit at " << zeroAt);
    std::vector<unsigned short> text = base;
    text[zeroAt] = 0;
    int counted = 0;
    for (int k = 0; k < zeroAt; ++k) counted += 1 + (text[k] >= 0x80) + (text[k] >= 0x800);
    const int units = static_cast<int>(text.size());
    EXPECT_EQ(CVCMMap::WideCharToMultiByte(65001, text.data(), units, nullptr, 0), counted);
    if (zeroAt == 0) continue;
    EXPECT_EQ(CVCMMap::UnicodeToUtf8(text.data(), static_cast<unsigned>(units), nullptr, 0), counted);
    std::vector<char> got(counted + 8, 'x');
    ASSERT_EQ(CVCMMap::UnicodeToUtf8(text.data(), static_cast<unsigned>(units), got.data(), counted),
              counted);
    std::vector<unsigned char> plain(counted + 8, 'x');
    ASSERT_EQ(cmmap::WideToUtf8Filled(text.data(), zeroAt, plain.data(), counted, false), counted);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), got.begin(),
                           [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }));
  }
}

}  // namespace
}  // namespace _mirvo_vi
