/*
 * Checks that the readers for runs of difference tokens agree with each other and with hand-worked
 * values. Each token is 8 characters, four for the x step and four for the y step, added to a
 * running point. Read calls one reader through a common function type and captures all its output.
 * KnownTokens pins both the scalar and the SSSE3 reader to fixed points, and the other tests use
 * the scalar result as the reference for damaged or random text.
 */
#include "vi/com/util/spatial/GeoCodecInternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace _mirvo_vi {
namespace geocodec_internal {
namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct RunResult {
  size_t taken;
  uint32_t x, y;
  std::vector<_VPoint> points;  // the first `taken` slots
};

typedef size_t (*RunReader)(const unsigned char*, size_t, _VPoint*, uint32_t*, uint32_t*);

RunResult Read(RunReader reader, const std::string& text, uint32_t x, uint32_t y) {
  const size_t tokens = text.size() / 8;
  // The extra slot keeps the buffer non-empty, so data() points at real storage even for zero
  // tokens.
  std::vector<_VPoint> out(tokens + 1, _VPoint{0x5A5A5A5A, 0x5A5A5A5A});
  RunResult r{0, x, y, {}};
  // r.x and r.y go in as the starting point and come back as the running point after the last
  // token taken.
  r.taken = reader(reinterpret_cast<const unsigned char*>(text.data()), tokens, out.data(), &r.x, &r.y);
  out.resize(r.taken);
  r.points = out;
  return r;
}

// Invariant: the SSSE3 reader (and the one the decoder uses) takes the same
// tokens as the scalar one and gives the same points and running point.
void ExpectSameAsScalar(const std::string& text, uint32_t x, uint32_t y) {
  const RunResult want = Read(DecodeDiffRunScalar, text, x, y);
  const RunReader others[] = {DecodeDiffRunSsse3, DecodeDiffRun};
  for (RunReader reader : others) {
    const RunResult got = Read(reader, text, x, y);
    // Must stop here on a mismatch, since the loop below indexes got.points up to want.taken.
    ASSERT_EQ(got.taken, want.taken);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    for (size_t k = 0; k < want.taken; ++k) {
      EXPECT_EQ(got.points[k].x, want.points[k].x) << k;
      EXPECT_EQ(got.points[k].y, want.points[k].y) << k;
    }
  }
}

TEST(GeoCodecDiffRunTest, KnownTokens) {
  // "KAAA" = +10, "KAAg" = 10 + 2^23 = -10, "AAAg" = 2^23 read as +2^23,
  // "BAAg" = -1, "////" = 2^24 - 1 = -(2^23 - 1).
  const struct {
    const char* text;
    size_t taken;
    std::vector<_VPoint> points;
  } cases[] = {
      {"KAAAKAAg", 1, {{10, -10}}},
      {"KAAAKAAgKAAgKAAA", 2, {{10, -10}, {0, 0}}},
      {"AAAgBAAg////AAAA", 2, {{8388608, -1}, {8388608 - 8388607, -1}}},
      {"KAAAKAA;KAAAKAAA", 0, {}},
      {"KAAAKAAAKAA|KAAA", 1, {{10, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (RunReader reader : {DecodeDiffRunScalar, DecodeDiffRunSsse3}) {
      const RunResult r = Read(reader, c.text, 0, 0);
      ASSERT_EQ(r.taken, c.taken);
      for (size_t k = 0; k < c.taken; ++k) {
        EXPECT_EQ(r.points[k].x, c.points[k].x);
        EXPECT_EQ(r.points[k].y, c.points[k].y);
      }
    }
  }
}

TEST(GeoCodecDiffRunTest, EveryByteInEveryPositionOfTwoTokens) {
  if (!DiffRunSsse3Available()) GTEST_SKIP() << "no SSSE3";
  for (int pos = 0; pos < 16; ++pos) {
    for (int b = 0; b < 256; ++b) {
      SCOPED_TRACE(testing::Message() << "pos " << pos << " byte " << b);
      std::string text = "gAAAK/+9z09aZ+/A";
      text[static_cast<size_t>(pos)] = static_cast<char>(b);
      // Starting x just below 2^32 exercises wrapping: the unedited first step "gAAA" is 32, and
      // 0xFFFFFFF0 + 32 becomes 16.
      ExpectSameAsScalar(text, 0xFFFFFFF0u, 7);
    }
  }
}

TEST(GeoCodecDiffRunTest, RandomRunsMatchScalar) {
  if (!DiffRunSsse3Available()) GTEST_SKIP() << "no SSSE3";
  std::mt19937 rng(20261220);
  for (int round = 0; round < 4000; ++round) {
    const size_t tokens = rng() % 40;
    std::string text;
    for (size_t i = 0; i < 8 * tokens; ++i) text.push_back(kAlphabet[rng() % 64]);
    // Most runs end at one byte outside the alphabet, anywhere.
    if (tokens > 0 && round % 4 != 0) text[rng() % text.size()] = static_cast<char>(rng() % 256);
    SCOPED_TRACE(round);
    ExpectSameAsScalar(text, rng(), rng());
  }
}

}  // namespace
}  // namespace geocodec_internal
}  // namespace _mirvo_vi
