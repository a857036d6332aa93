// The UTF-8 decoder's SSSE3 path against its scalar path, and both against
// the decoder as it was before the block path (kept here verbatim as the
// reference), on the same random inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "vi/vos/vbase/VCMMapInternal.h"

namespace _mirvo_vi {
namespace {

using Bytes = std::vector<unsigned char>;
using Units = std::vector<unsigned short>;

constexpr unsigned char kReferenceLength[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6};

int ReferenceUtf8ToWide(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits) {
  int remaining = srcBytes;
  int out = 0;
  const int limit = dst == nullptr ? INT_MAX : dstUnits;
  while (remaining > 0 && out < limit) {
    const unsigned int lead = *src;
    if (lead < 0x80) {
      if (lead == 0) break;
      if (dst != nullptr) dst[out] = static_cast<unsigned short>(lead);
      ++out;
      ++src;
      --remaining;
      continue;
    }
    if (lead - 0xE0u < 0x10u && remaining >= 3) {
      const unsigned int unit = (lead & 0x0Fu) << 12 | (src[1] & 0x3Fu) << 6 | (src[2] & 0x3Fu);
      if (dst != nullptr) dst[out] = static_cast<unsigned short>(unit);
      ++out;
      src += 3;
      remaining -= 3;
      continue;
    }
    const int n = kReferenceLength[lead >> 2];
    if (n > remaining) break;
    unsigned int unit;
    if (n == 1) {
      unit = lead;
    } else if (n == 2) {
      unit = (lead & 0x1Fu) << 6 | (src[1] & 0x3Fu);
    } else {
      unit = (src[n - 3] & 0x0Fu) << 12 | (src[n - 2] & 0x3Fu) << 6 | (src[n - 1] & 0x3Fu);
    }
    if (dst != nullptr) dst[out] = static_cast<unsigned short>(unit);
    ++out;
    src += n;
    remaining -= n;
  }
  return out;
}

// Text of `n` bytes or a little more: runs of ASCII, two- and three-byte
// sequences, and (with `odd`) stray continuation bytes, truncated and
// overlong leads, four-byte sequences and 0 bytes.
Bytes RandomUtf8(std::mt19937& rng, size_t n, bool odd) {
  Bytes b;
  while (b.size() < n) {
    const unsigned kind = rng() % (odd ? 9 : 4);
    const unsigned run = 1 + rng() % 12;
    for (unsigned r = 0; r < run; ++r) {
      const unsigned x = rng();
      switch (kind) {
        case 0:
          b.push_back(static_cast<unsigned char>(0x20 + x % 0x5F));
          break;
        case 1:
          b.push_back(static_cast<unsigned char>(0xC2 + x % 30));
          b.push_back(static_cast<unsigned char>(0x80 + (x >> 8) % 64));
          break;
        case 2:
        case 3:
          b.push_back(static_cast<unsigned char>(0xE0 + x % 16));
          b.push_back(static_cast<unsigned char>(0x80 + (x >> 8) % 64));
          b.push_back(static_cast<unsigned char>(0x80 + (x >> 16) % 64));
          break;
        case 4:
          b.push_back(static_cast<unsigned char>(0x80 + x % 64));  // stray continuation
          break;
        case 5:
          b.push_back(static_cast<unsigned char>(0xE0 + x % 16));  // lead without its bytes
          b.push_back(static_cast<unsigned char>(0x20 + (x >> 8) % 0x5F));
          break;
        case 6:
          b.push_back(static_cast<unsigned char>(0xF0 + x % 16));
          for (int k = 0; k < 5; ++k) b.push_back(static_cast<unsigned char>(0x80 + (x >> k) % 64));
          break;
        case 7:
          b.push_back(static_cast<unsigned char>(x));  // any byte
          break;
        default:
          if (x % 16 == 0) b.push_back(0);
          break;
      }
    }
  }
  return b;
}

TEST(Utf8ToWideTest, SimdAndScalarPathsGiveTheReferenceUnits) {
  if (!cmmap::Utf8ToWideSimdAvailable()) {
    GTEST_LOG_(INFO) << "no SSSE3 on this processor: the fallback is the scalar path";
  }
  std::mt19937 rng(71);
  for (int round = 0; round < 600; ++round) {
    const bool odd = round % 3 == 0;
    const Bytes text = RandomUtf8(rng, 1 + rng() % (round < 500 ? 200 : 5000), odd);
    const int bytes = static_cast<int>(text.size());
    // An exact-size heap copy, so a read past the input's end is reported
    // by the sanitizers (a vector's spare capacity would hide it).
    const std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes]);
    std::memcpy(exact.get(), text.data(), text.size());
    const int room = rng() % 4 == 0 ? static_cast<int>(rng() % (text.size() + 1)) : bytes + 1;
    SCOPED_TRACE(testing::Message() << "round " << round << " bytes " << bytes << " room " << room);
    Units ref(room + 8, 0xEEEE), scalar(room + 8, 0xEEEE), simd(room + 8, 0xEEEE);
    const int n = ReferenceUtf8ToWide(text.data(), bytes, ref.data(), room);
    EXPECT_EQ(cmmap::Utf8ToWideScalar(text.data(), bytes, scalar.data(), room), n);
    EXPECT_EQ(cmmap::Utf8ToWideSimd(exact.get(), bytes, simd.data(), room), n);
    // Also nothing written past the units produced.
    EXPECT_EQ(scalar, ref);
    EXPECT_EQ(simd, ref);
    EXPECT_EQ(cmmap::Utf8ToWideSimd(text.data(), bytes, nullptr, 0),
              ReferenceUtf8ToWide(text.data(), bytes, nullptr, 0));
    // Allowed to use the units past the result as scratch: the same result.
    Units scratch(room + 8, 0xEEEE);
    EXPECT_EQ(cmmap::Utf8ToWideSimd(exact.get(), bytes, scratch.data(), room, false), n);
    EXPECT_TRUE(std::equal(ref.begin(), ref.begin() + n, scratch.begin()));
    EXPECT_TRUE(std::all_of(scratch.begin() + room, scratch.end(),
                            [](unsigned short u) { return u == 0xEEEE; }));
  }
}

// Checks both SIMD modes against the reference on `text`, read from an
// exact-size heap copy, into exactly `room` units (also exact-size).
void ExpectReferenceUnits(const Bytes& text, int room) {
  const int bytes = static_cast<int>(text.size());
  const std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes + (bytes == 0)]);
  if (bytes > 0) std::memcpy(exact.get(), text.data(), text.size());
  Units ref(room + 1, 0xEEEE);
  const int n = ReferenceUtf8ToWide(text.data(), bytes, ref.data(), room);
  for (const bool tailUntouched : {true, false}) {
    SCOPED_TRACE(testing::Message() << "tail untouched " << tailUntouched);
    const std::unique_ptr<unsigned short[]> out(new unsigned short[room + (room == 0)]);
    for (int k = 0; k < room; ++k) out[k] = 0xEEEE;
    ASSERT_EQ(cmmap::Utf8ToWideSimd(exact.get(), bytes, out.get(), room, tailUntouched), n);
    ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + (tailUntouched ? room : n), out.get()));
  }
}

TEST(Utf8ToWideTest, OneBadByteAtEveryPositionOfValidText) {
  std::mt19937 rng(5);
  // Every kind of byte that breaks a block: 0, stray and missing
  // continuations, four- to six-byte and invalid leads.
  const unsigned char bad[] = {0x00, 0x41, 0x80, 0xBF, 0xC3, 0xE4, 0xEF, 0xF0, 0xF8, 0xFC, 0xFF};
  for (int round = 0; round < 4; ++round) {
    const Bytes text = RandomUtf8(rng, 40 + 30 * round, false);
    for (size_t at = 0; at < text.size(); ++at) {
      for (const unsigned char b : bad) {
        Bytes t = text;
        t[at] = b;
        SCOPED_TRACE(testing::Message() << "round " << round << " byte " << int{b} << " at " << at);
        ExpectReferenceUnits(t, static_cast<int>(t.size()) + 1);
      }
    }
  }
}

TEST(Utf8ToWideTest, EveryLengthAndEveryRoom) {
  std::mt19937 rng(13);
  const Bytes text = RandomUtf8(rng, 160, false);
  // Every prefix, so that every sequence is cut at every byte by the end.
  for (size_t len = 0; len <= text.size(); ++len) {
    SCOPED_TRACE(testing::Message() << "length " << len);
    ExpectReferenceUnits(Bytes(text.begin(), text.begin() + len), static_cast<int>(len) + 1);
  }
  for (int room = 0; room <= 120; ++room) {
    SCOPED_TRACE(testing::Message() << "room " << room);
    ExpectReferenceUnits(text, room);
  }
}

}  // namespace
}  // namespace _mirvo_vi
