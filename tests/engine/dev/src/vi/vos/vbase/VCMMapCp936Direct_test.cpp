// The code page 936 conversions through the direct tables, with and without
// their SIMD blocks, against the conversions as they were before the direct
// tables (kept here verbatim as the reference: a range search per
// character), on every unit, every pair and random texts cut at every
// length. Sources are heap copies of exactly the length under test and the
// destinations are prefilled, so that a read past the source (sanitizer
// lane) or a write past the returned count shows.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "vi/vos/VCMMap.h"
#include "vi/vos/vbase/VCMMapInternal.h"

namespace _mirvo_vi {
namespace {

using Bytes = std::vector<unsigned char>;
using Units = std::vector<unsigned short>;

constexpr unsigned short kNoMapping = 0xFFFF;

// The conversions before the direct tables, verbatim.
int ReferenceCp936ToWide(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits) {
  const cmmap::Table& table = cmmap::g_multiToWide;
  int i = 0;
  int out = 0;
  if (dst == nullptr) {
    // Counting: one unit per byte below 0x81 and per double-byte pair, an
    // upper bound of what the conversion produces.
    while (i < srcBytes && src[i] != 0) {
      const unsigned char b = src[i];
      if (b < 0x81) {
        ++out;
        ++i;
      } else if (b == 0xFF) {
        ++i;
      } else {
        if (i + 1 >= srcBytes) break;  // pair cut by the byte budget
        ++out;
        i += 2;
      }
    }
    return out;
  }
  // The "MM" table has one range per lead byte in order (perhaps two for
  // one lead), so the lead byte itself nearly names its range: the range
  // guessed from it is tried first, then its neighbours and the bisection
  // (LookupNear). Ranges are disjoint, so the result is the same.
  const cmmap::Range* ranges = table.ranges;
  const bool usable = ranges != nullptr && table.header.rangeCount >= 2;
  const int lastGuess = usable ? table.header.rangeCount - 1 : 0;
  // Index of the range of lead byte L is L - base: base is the first lead,
  // one less when an earlier lead has two ranges. Taken from where the
  // hanzi start (lead 0xB0); any other text is found by LookupNear.
  int base = usable ? ranges[0].first >> 8 : 0;
  const int hanzi = 0xB0 - base + 1;
  if (usable && hanzi >= 0 && hanzi <= lastGuess && ranges[hanzi].first >> 8 == 0xB0) --base;
  while (i < srcBytes && out < dstUnits) {
    unsigned char b = src[i];
    if (b < 0x80) {
      // A run of ASCII without going round the whole loop.
      do {
        if (b == 0) return out;
        dst[out++] = b;
        ++i;
        if (i >= srcBytes || out >= dstUnits) return out;
        b = src[i];
      } while (b < 0x80);
    }
    if (b == 0x80) {
      dst[out++] = 0x20AC;
      ++i;
      continue;
    }
    if (b == 0xFF) {
      ++i;
      continue;
    }
    if (i + 1 >= srcBytes) break;  // the trail byte lies past the budget
    const unsigned int key = static_cast<unsigned int>(b) << 8 | src[i + 1];
    i += 2;
    if (!usable) continue;
    unsigned short unit;
    int g = b - base;
    g = g > lastGuess ? lastGuess : g;
    const cmmap::Range& r = ranges[g < 0 ? 0 : g];
    const unsigned int offset = key - r.first;
    if (offset < r.count) {
      unit = r.values[offset];
    } else {
      int found;
      // The ranges just before and after the guess, then the bisection.
      if (!cmmap::LookupNear(table, static_cast<unsigned short>(key), g - 1, &found, &unit)) {
        continue;
      }
    }
    if (unit != kNoMapping) dst[out++] = unit;
  }
  return out;
}

int ReferenceWideToCp936(const unsigned short* src, int srcUnits, unsigned char* dst, int dstBytes) {
  const cmmap::Table& table = cmmap::g_wideToMulti;
  const cmmap::Range* ranges = table.ranges;
  const bool usable = ranges != nullptr && table.header.rangeCount >= 2;
  // Consecutive characters tend to come from the same range (hanzi all lie
  // in one): the range of the last hit is tried first.
  int hint = 0;
  const cmmap::Range* last = usable ? &ranges[0] : nullptr;
  int out = 0;
  for (int i = 0; i < srcUnits; ++i) {
    const unsigned short u = src[i];
    if (u <= 0x7F) {
      if (u == 0) break;
      if (dst != nullptr) {
        if (dstBytes - out < 1) break;
        dst[out] = static_cast<unsigned char>(u);
      }
      ++out;
      continue;
    }
    if (!usable) continue;
    unsigned short code;
    const unsigned int offset = static_cast<unsigned int>(u) - last->first;
    if (offset < last->count) {
      code = last->values[offset];
    } else {
      if (!cmmap::LookupNear(table, u, hint, &hint, &code)) continue;
      last = &ranges[hint];
    }
    if (code == kNoMapping || (code >= 0x80 && code <= 0xFF)) {
      continue;  // no mapping: the character is dropped
    }
    if (dst != nullptr) {
      if (dstBytes - out < 2) break;
      dst[out] = static_cast<unsigned char>(code & 0xFF);  // lead
      dst[out + 1] = static_cast<unsigned char>(code >> 8);  // trail
    }
    out += 2;
  }
  return out;
}

constexpr unsigned char kFillByte = 0xA5;
constexpr unsigned short kFillUnit = 0xA5A5;

// The ways to convert: the reference, and the direct tables with their
// scalar loops only, with the SSE2 blocks, with all blocks.
enum class Way { kReference, kScalar, kSse2, kBlocks };

cmmap::Cp936Simd SimdOf(Way way) {
  return way == Way::kScalar ? cmmap::Cp936Simd::kScalar
                             : way == Way::kSse2 ? cmmap::Cp936Simd::kSse2 : cmmap::Cp936Simd::kSsse3;
}

struct WideResult {
  int n;
  Units dst;  // the whole buffer, prefilled with kFillUnit
  bool operator==(const WideResult& o) const { return n == o.n && dst == o.dst; }
};

struct MultiResult {
  int n;
  Bytes dst;  // the whole buffer, prefilled with kFillByte
  bool operator==(const MultiResult& o) const { return n == o.n && dst == o.dst; }
};

WideResult ToWide(Way way, const Bytes& src, int room) {
  Bytes in(src);  // exact-size heap copy
  WideResult r{0, Units(static_cast<size_t>(room), kFillUnit)};
  const unsigned char* s = in.empty() ? nullptr : in.data();
  if (way == Way::kReference) {
    r.n = ReferenceCp936ToWide(s, static_cast<int>(in.size()), r.dst.data(), room);
  } else {
    r.n = cmmap::Cp936ToWideDirect(s, static_cast<int>(in.size()), r.dst.data(), room,
                                   SimdOf(way));
  }
  return r;
}

MultiResult ToMulti(Way way, const Units& src, int room) {
  Units in(src);
  MultiResult r{0, Bytes(static_cast<size_t>(room), kFillByte)};
  if (way == Way::kReference) {
    r.n = ReferenceWideToCp936(in.data(), static_cast<int>(in.size()), r.dst.data(), room);
  } else {
    r.n = cmmap::WideToCp936Direct(in.data(), static_cast<int>(in.size()), r.dst.data(), room,
                                   SimdOf(way));
  }
  return r;
}

// Random code page 936 text: ASCII, lead bytes of every kind (followed by
// any byte, often a valid trail), 0x80, 0xFF and a rare 0; or, with
// `hanzi`, mostly runs of double-byte characters as in real text.
Bytes RandomBytes(std::mt19937& rng, size_t n, bool hanzi) {
  Bytes out;
  std::uniform_int_distribution<int> pct(0, 99), any(0, 255);
  while (out.size() < n) {
    const int k = pct(rng);
    if (hanzi && k < 55) {
      for (int run = 1 + any(rng) % 8; run > 0; --run) {
        out.push_back(static_cast<unsigned char>(0xB0 + any(rng) % 0x28));
        out.push_back(static_cast<unsigned char>(0xA1 + any(rng) % 0x5E));
      }
    } else if (k < 35) {
      out.push_back(static_cast<unsigned char>(0x20 + any(rng) % 0x5F));
    } else if (k < 75) {
      out.push_back(static_cast<unsigned char>(0x81 + any(rng) % 0x7E));
      out.push_back(static_cast<unsigned char>(k < 60 ? 0x40 + any(rng) % 0xBF : any(rng)));
    } else if (k < 85) {
      out.push_back(static_cast<unsigned char>(0x81 + any(rng) % 0x7E));  // lone lead
    } else if (k < 90) {
      out.push_back(0x80);
    } else if (k < 95) {
      out.push_back(0xFF);
    } else if (k < 96) {
      out.push_back(0);
    } else {
      out.push_back(static_cast<unsigned char>(any(rng)));
    }
  }
  out.resize(n);
  return out;
}

// Random 16-bit text: ASCII, hanzi, any unit, units without a code and a
// rare 0.
Units RandomUnits(std::mt19937& rng, size_t n) {
  Units out;
  std::uniform_int_distribution<int> pct(0, 99), any(0, 0xFFFF);
  while (out.size() < n) {
    const int k = pct(rng);
    if (k < 35) {
      out.push_back(static_cast<unsigned short>(1 + any(rng) % 0x7F));
    } else if (k < 75) {
      out.push_back(static_cast<unsigned short>(0x4E00 + any(rng) % 0x51A6));
    } else if (k < 90) {
      out.push_back(static_cast<unsigned short>(any(rng)));
    } else if (k < 97) {
      static const unsigned short kNoCode[] = {0x0080, 0x00A1, 0x20AC, 0xD800, 0xE000, 0xFFFF};
      out.push_back(kNoCode[any(rng) % 6]);
    } else if (k < 98) {
      out.push_back(0);
    } else {
      out.push_back(static_cast<unsigned short>(0x80 + any(rng) % 0x80));
    }
  }
  return out;
}

class Cp936DirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CVCMMap::GlobalInit(), 1);
    ASSERT_TRUE(cmmap::g_direct.multiToWideFilled);
    ASSERT_TRUE(cmmap::g_direct.wideToMultiFilled);
  }
};

TEST_F(Cp936DirectTest, EveryUnitAloneAndAfterText) {
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    // Alone, and after 20 ASCII bytes (so that the 16-bit stores and the
    // blocks are in use), with room for both or for one byte less.
    Units alone = {static_cast<unsigned short>(u)};
    Units after(20, 'a');
    after.push_back(static_cast<unsigned short>(u));
    after.push_back('z');
    for (const Units* src : {&alone, &after}) {
      const int need = ReferenceWideToCp936(src->data(), static_cast<int>(src->size()), nullptr, 0);
      for (int room : {need + 3, need, need - 1}) {
        if (room <= 0) continue;
        const MultiResult expected = ToMulti(Way::kReference, *src, room);
        ASSERT_EQ(ToMulti(Way::kScalar, *src, room), expected) << std::hex << u << " " << room;
        ASSERT_EQ(ToMulti(Way::kBlocks, *src, room), expected) << std::hex << u << " " << room;
      }
    }
  }
}

TEST_F(Cp936DirectTest, EveryPairAloneAndAfterText) {
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    Bytes pair = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    Bytes after(40, 'a');
    after.push_back(pair[0]);
    after.push_back(pair[1]);
    after.push_back('z');
    for (const Bytes* src : {&pair, &after}) {
      const int n = static_cast<int>(src->size());
      for (int room : {n + 1, n - 1}) {
        const WideResult expected = ToWide(Way::kReference, *src, room);
        for (Way way : {Way::kScalar, Way::kSse2, Way::kBlocks}) {
          ASSERT_EQ(ToWide(way, *src, room), expected) << std::hex << code;
        }
      }
    }
  }
}

// Invariant: for any text, any cut and any room, the direct conversions give
// the reference's count and leave the buffer as the reference does.
TEST_F(Cp936DirectTest, RandomBytesCutAtEveryLength) {
  std::mt19937 rng(936);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const Bytes text = RandomBytes(rng, 150, round % 2 == 1);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      const Bytes src(text.begin(), text.begin() + static_cast<long>(cut));
      const int n = static_cast<int>(cut);
      const int rooms[] = {n + 40, n, n / 2 + 1, 33, 32, 1};
      for (int room : rooms) {
        SCOPED_TRACE(cut);
        SCOPED_TRACE(room);
        const WideResult expected = ToWide(Way::kReference, src, room);
        for (Way way : {Way::kScalar, Way::kSse2, Way::kBlocks}) {
          ASSERT_EQ(ToWide(way, src, room), expected);
        }
      }
    }
  }
}

TEST_F(Cp936DirectTest, RandomUnitsCutAtEveryLength) {
  std::mt19937 rng(9360);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const Units text = RandomUnits(rng, 150);
    for (size_t cut = 1; cut <= text.size(); ++cut) {
      const Units src(text.begin(), text.begin() + static_cast<long>(cut));
      const int need = ReferenceWideToCp936(src.data(), static_cast<int>(cut), nullptr, 0);
      const int rooms[] = {2 * static_cast<int>(cut) + 20, need, need - 1, need / 2, 17, 16, 2, 1};
      for (int room : rooms) {
        if (room <= 0) continue;
        SCOPED_TRACE(cut);
        SCOPED_TRACE(room);
        const MultiResult expected = ToMulti(Way::kReference, src, room);
        ASSERT_EQ(ToMulti(Way::kScalar, src, room), expected);
        ASSERT_EQ(ToMulti(Way::kBlocks, src, room), expected);
      }
    }
  }
}

// Long texts in both directions through the library's interface (which
// picks the direct tables), against the reference.
TEST_F(Cp936DirectTest, LongTextsThroughTheInterface) {
  std::mt19937 rng(93600);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    Bytes text = RandomBytes(rng, 20000, true);
    for (auto& b : text) b = b == 0 ? 'x' : b;  // no 0: the whole text converts
    const int n = static_cast<int>(text.size());
    const WideResult expected = ToWide(Way::kReference, text, n);
    Bytes in(text);
    Units wide(static_cast<size_t>(n), kFillUnit);
    ASSERT_EQ(CVCMMap::MultiByteToWideChar(0, reinterpret_cast<char*>(in.data()), n, wide.data(), n),
              expected.n);
    ASSERT_EQ(wide, expected.dst);

    Units units(expected.dst.begin(), expected.dst.begin() + expected.n);
    const int need = ReferenceWideToCp936(units.data(), expected.n, nullptr, 0);
    const MultiResult back = ToMulti(Way::kReference, units, need + 7);
    Bytes multi(static_cast<size_t>(need + 7), kFillByte);
    ASSERT_EQ(CVCMMap::WideCharToMultiByte(0, units.data(), expected.n,
                                           reinterpret_cast<char*>(multi.data()), need + 7, nullptr,
                                           nullptr),
              back.n);
    ASSERT_EQ(multi, back.dst);
  }
}

TEST(Cp936DirectFillTest, RefusesTablesItCannotFollow) {
  unsigned short a[] = {0x4081, 0x4181};
  unsigned short b[] = {0x0041};  // a code below 0x80: written as two bytes
  unsigned short c[] = {0x4281};
  const struct {
    const char* name;
    cmmap::Range ranges[2];
    int count;
    bool multiToWide;
    bool wideToMulti;
  } cases[] = {
      {"sorted, disjoint", {{0x8140, 2, a}, {0x8240, 1, c}}, 2, true, true},
      {"one range", {{0x8140, 2, a}, {0x8240, 1, c}}, 1, false, false},
      {"overlapping", {{0x8140, 2, a}, {0x8141, 1, c}}, 2, false, false},
      {"unsorted", {{0x8240, 1, c}, {0x8140, 2, a}}, 2, false, false},
      {"a code below 0x80", {{0x8140, 2, a}, {0x8240, 1, b}}, 2, true, false},
  };
  std::vector<unsigned short> direct(0x10000);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    cmmap::Range ranges[2] = {k.ranges[0], k.ranges[1]};
    const cmmap::Table t = {{cmmap::kMagicMultiToWide, 0x0200,
                             static_cast<unsigned short>(k.count), 0},
                            ranges};
    EXPECT_EQ(cmmap::FillDirectMultiToWide(t, direct.data()), k.multiToWide);
    EXPECT_EQ(cmmap::FillDirectWideToMulti(t, direct.data()), k.wideToMulti);
  }
}

TEST(Cp936DirectFillTest, UnInitLeavesTheRangesToTheConversions) {
  CVCMMap::GlobalUnInit();
  EXPECT_FALSE(cmmap::g_direct.multiToWideFilled);
  EXPECT_FALSE(cmmap::g_direct.wideToMultiFilled);
  const char pair[] = {'\xD2', '\xBB', 'a'};
  unsigned short out[3] = {};
  EXPECT_EQ(CVCMMap::MultiByteToWideChar(0, pair, 3, out, 3), 1);
  EXPECT_EQ(out[0], 'a');
  ASSERT_EQ(CVCMMap::GlobalInit(), 1);
  EXPECT_EQ(CVCMMap::MultiByteToWideChar(0, pair, 3, out, 3), 2);
  EXPECT_EQ(out[0], 0x4E00);
}

}  // namespace
}  // namespace _mirvo_vi
