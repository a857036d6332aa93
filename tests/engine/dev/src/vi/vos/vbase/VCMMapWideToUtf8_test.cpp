// UnicodeToUtf8's SSSE3 blocks against its SSE2 and scalar loops, and the
// vector count of the UTF-8 length against a plain sum, on the same random
// 16-bit texts (every length class, surrogates, 0 units).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "vi/vos/VCMMap.h"
#include "vi/vos/vbase/VCMMapInternal.h"

namespace _mirvo_vi {
namespace {

TEST(WideToUtf8Test, Ssse3BlocksGiveTheBytesOfTheOtherLoops) {
#if defined(__i386__) || defined(__x86_64__)
  if (!cmmap::WideToUtf8Ssse3Available()) GTEST_SKIP() << "no SSSE3 on this processor";
#endif
  std::mt19937 rng(73);
  for (int round = 0; round < 400; ++round) {
    const int n = 1 + static_cast<int>(rng() % (round < 300 ? 100 : 4000));
    std::vector<unsigned short> text;
    while (static_cast<int>(text.size()) < n) {
      const unsigned kind = rng() % 5, run = 1 + rng() % 12;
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
