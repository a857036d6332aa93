// Raw conversions of CVCMMap: code page 936 and UTF-8, in both directions.
// Sources and destinations are heap buffers of exactly the size under test,
// so the sanitizer lane catches any read or write past the given counts;
// terminated texts placed just before an unreadable page show that a count
// larger than the text is read only up to the terminator.
#include "vi/vos/VCMMap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vi/vos/VMem.h"
#include "vi/vos/vbase/VCMMapInternal.h"

namespace _mirvo_vi {
namespace {

using Bytes = std::vector<unsigned char>;
using Units = std::vector<unsigned short>;

// Code page arguments as the raw conversions take them: 0 selects the double-byte table that
// GlobalInit fills, 65001 selects UTF-8, which needs no table.
constexpr unsigned kCp936 = 0;
constexpr unsigned kUtf8 = 65001;

// Converts all of `src` (its exact size is the byte budget) into a buffer of
// exactly `room` units and returns what was written.
Units ToWide(unsigned cp, const Bytes& src, int room) {
  std::vector<unsigned char> in(src);  // exact-size heap copy
  Units out(static_cast<size_t>(room));
  // The byte budget is the vector's size and no terminator is added, so a lead byte at the very
  // end has no byte after it that could be read by mistake.
  const int n = CVCMMap::MultiByteToWideChar(cp, in.empty() ? nullptr : reinterpret_cast<char*>(in.data()),
                                             static_cast<int>(in.size()), out.data(), room);
  // The bounds use EXPECT because gtest's ASSERT macros return without a value and cannot stand in
  // a function that returns Units.
  EXPECT_GE(n, 0);
  EXPECT_LE(n, room);
  // Trimming to the result lets one vector comparison check both the number of units and their
  // values.
  out.resize(static_cast<size_t>(n));
  return out;
}

// A null destination with room 0 asks for the count alone. For code page 0 this is an upper bound,
// as a pair counts one unit even when the table has no entry for it.
int CountWide(unsigned cp, const Bytes& src) {
  std::vector<unsigned char> in(src);
  return CVCMMap::MultiByteToWideChar(cp, reinterpret_cast<char*>(in.data()),
                                      static_cast<int>(in.size()), nullptr, 0);
}

// The opposite direction, with `room` in bytes. A character that needs more bytes than are left is
// not written in part, so the result can be shorter than the room.
Bytes ToMulti(unsigned cp, const Units& src, int room) {
  Units in(src);
  Bytes out(static_cast<size_t>(room));
  const int n = CVCMMap::WideCharToMultiByte(cp, in.data(), static_cast<int>(in.size()),
                                             reinterpret_cast<char*>(out.data()), room, nullptr,
                                             nullptr);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, room);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Gives the number of bytes the conversion would write: unlike the count to 16-bit, a unit with no
// code adds nothing here.
int CountMulti(unsigned cp, const Units& src) {
  Units in(src);
  return CVCMMap::WideCharToMultiByte(cp, in.data(), static_cast<int>(in.size()), nullptr, 0,
                                      nullptr, nullptr);
}

// SetUp runs before each test, so the test that releases the tables cannot change what the
// following ones see.
class CVCMMapTest : public ::testing::Test {
 protected:
  // Tables stay filled after each test: other suites of this binary may
  // convert code page 0 text too.
  void SetUp() override { ASSERT_EQ(CVCMMap::GlobalInit(), 1); }
};

// Without the tables a pair is still consumed as two bytes but gives no unit, while ASCII and 0x80
// convert because they need no lookup. So 'a' D2 BB 80 gives 'a' and U+20AC.
TEST_F(CVCMMapTest, CodePage0NeedsGlobalInit) {
  CVCMMap::GlobalUnInit();
  EXPECT_EQ(ToWide(kCp936, {0xD2, 0xBB}, 4), Units{});
  EXPECT_EQ(ToWide(kCp936, {'a', 0xD2, 0xBB, 0x80}, 4), (Units{'a', 0x20AC}));
  EXPECT_EQ(ToMulti(kCp936, {0x4E00, 'a'}, 4), Bytes{'a'});
  CVCMMap::GlobalUnInit();  // a second release is harmless
  // From here on the tables must be back: D2 BB gives U+4E00 again, and the last check shows the
  // reverse table is refilled as well.
  CVCMMap::GlobalInit();
  EXPECT_EQ(ToWide(kCp936, {0xD2, 0xBB}, 4), Units{0x4E00});
  CVCMMap::GlobalInit();  // refilling first empties the tables (no leak)
  EXPECT_EQ(ToMulti(kCp936, {0x4E00}, 2), (Bytes{0xD2, 0xBB}));
}

// The rooms are mostly exact, so one unit too many would be a write past the heap buffer. Where a
// pair is dropped, the 'x' behind it shows how far the input moved: if 81 30 consumed only the
// lead byte, the result would hold '0' before 'x'.
TEST_F(CVCMMapTest, CodePage0ToWide) {
  const struct {
    const char* name;
    Bytes src;
    int room;
    Units expected;
  } cases[] = {
      {"ascii", {'a', 'b', 'c'}, 3, {'a', 'b', 'c'}},
      {"double byte", {0xD2, 0xBB}, 1, {0x4E00}},
      {"0x80 is the euro sign", {0x80}, 1, {0x20AC}},
      {"0xFF is dropped", {'a', 0xFF, 'b'}, 3, {'a', 'b'}},
      {"best-fit code A1E9", {0xA1, 0xE9}, 1, {0xFFE0}},
      {"trail 7F", {0x81, 0x7F}, 1, {0x003F}},
      {"private use inside the table", {0xA2, 0xAB}, 1, {0xE766}},
      {"user-defined area AAA1 is not in the table", {0xAA, 0xA1, 'x'}, 2, {'x'}},
      {"user-defined area A140 is not in the table", {0xA1, 0x40, 'x'}, 2, {'x'}},
      {"trail below 40 consumes both bytes", {0x81, 0x30, 'x'}, 2, {'x'}},
      {"lead byte cut by the byte budget", {'a', 0xD2}, 2, {'a'}},
      {"zero byte ends the text", {'a', 0, 'b'}, 3, {'a'}},
      {"room ends the conversion", {'a', 0xD2, 0xBB, 'b'}, 2, {'a', 0x4E00}},
      {"room for one unit", {0xD2, 0xBB, 'b'}, 1, {0x4E00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(kCp936, c.src, c.room), c.expected);
  }
}

// The count classifies bytes without asking whether a pair is mapped. AA A1 counts one although
// converting it gives nothing, so a buffer of this size is always large enough for these inputs
// but may not be filled.
TEST_F(CVCMMapTest, CodePage0ToWideCountsUpperBound) {
  const struct {
    const char* name;
    Bytes src;
    int expected;
  } cases[] = {
      {"ascii and 0x80", {'a', 0x80}, 2},
      {"pair counts one", {0xD2, 0xBB}, 1},
      {"unmapped pair still counts", {0xAA, 0xA1}, 1},
      {"0xFF counts nothing", {0xFF, 'a'}, 1},
      {"stops at zero byte", {'a', 0, 'b'}, 1},
      {"lead byte cut by the budget", {'a', 0xD2}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountWide(kCp936, c.src), c.expected);
  }
}

// The two directions are not inverses. U+00A2 and U+FFE0 both give A1 E9, which comes back as
// U+FFE0, and U+20AC is dropped although byte 0x80 gives it. In the drop cases the room is one
// byte, so the 'a' that follows proves a dropped unit uses no room.
TEST_F(CVCMMapTest, CodePage0FromWide) {
  const struct {
    const char* name;
    Units src;
    int room;
    Bytes expected;
  } cases[] = {
      {"ascii", {'a', 0x7F}, 2, {'a', 0x7F}},
      {"double byte", {0x4E00}, 2, {0xD2, 0xBB}},
      {"best fit U+00A2", {0x00A2}, 2, {0xA1, 0xE9}},
      {"full-width cent sign", {0xFFE0}, 2, {0xA1, 0xE9}},
      {"euro sign has no double-byte code", {0x20AC, 'a'}, 1, {'a'}},
      {"single-byte best fit is dropped", {0x00A6, 'a'}, 1, {'a'}},
      {"unit of a user-defined code is dropped", {0xE000, 'a'}, 1, {'a'}},
      {"unit below the first range", {0x0080, 0x00A1, 'a'}, 1, {'a'}},
      {"lone surrogate is dropped", {0xD800, 'a'}, 1, {'a'}},
      {"zero unit ends the text", {'a', 0, 'b'}, 3, {'a'}},
      {"pair that does not fit ends the conversion", {'a', 0x4E00, 'b'}, 2, {'a'}},
      {"room for one pair", {0x4E00, 0x4E00}, 3, {0xD2, 0xBB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToMulti(kCp936, c.src, c.room), c.expected);
  }
  // 1 for 'a', 2 for U+4E00, 0 for the euro sign, which has no double-byte code, and 2 for the
  // best fit of U+00A2.
  EXPECT_EQ(CountMulti(kCp936, {'a', 0x4E00, 0x20AC, 0x00A2}), 5);
}

// Null sources, zero counts and rooms that are zero or negative give 0 in both code pages, as does
// a source that begins with its terminator. Negative counts differ by direction: for units they
// mean "up to the terminator", for bytes they give 0.
TEST_F(CVCMMapTest, ArgumentsThatGiveNothing) {
  unsigned short units[] = {'a', 'b', 0};
  char bytes[] = {'a', 'b', 0};
  char out[4] = {};
  unsigned short wout[4] = {};
  for (unsigned cp : {kCp936, kUtf8}) {
    SCOPED_TRACE(cp);
    EXPECT_EQ(CVCMMap::WideCharToMultiByte(cp, nullptr, 2, out, 4), 0);
    EXPECT_EQ(CVCMMap::WideCharToMultiByte(cp, units, 0, out, 4), 0);
    EXPECT_EQ(CVCMMap::WideCharToMultiByte(cp, units, 2, out, 0), 0);
    EXPECT_EQ(CVCMMap::WideCharToMultiByte(cp, units, 2, out, -1), 0);
    // The source points at the terminator itself, so the count of 1 covers only the 0 unit.
    EXPECT_EQ(CVCMMap::WideCharToMultiByte(cp, units + 2, 1, out, 4), 0);
    EXPECT_EQ(CVCMMap::MultiByteToWideChar(cp, nullptr, 2, wout, 4), 0);
    EXPECT_EQ(CVCMMap::MultiByteToWideChar(cp, bytes, 0, wout, 4), 0);
    EXPECT_EQ(CVCMMap::MultiByteToWideChar(cp, bytes, -3, wout, 4), 0);
    EXPECT_EQ(CVCMMap::MultiByteToWideChar(cp, bytes, 2, wout, 0), 0);
    // A negative unit count runs to the terminator.
    EXPECT_EQ(CVCMMap::WideCharToMultiByte(cp, units, -1, out, 4), 2);
    EXPECT_EQ(CVCMMap::WideCharToMultiByte(cp, units, -1, nullptr, 0), 2);
  }
  EXPECT_EQ(std::string(out, 2), "ab");
  EXPECT_EQ(out[2], 0) << "no terminator is written";
}

// Each unit is encoded by itself, so a surrogate pair becomes two three-byte sequences and not one
// of four. For D83D the lead is E0 | D = ED, the middle 80 | 20 = A0 and the last 80 | 3D = BD.
TEST_F(CVCMMapTest, Utf8FromWide) {
  const struct {
    const char* name;
    Units src;
    int room;
    Bytes expected;
  } cases[] = {
      {"ascii", {'a'}, 1, {'a'}},
      {"two bytes", {0x00E9}, 2, {0xC3, 0xA9}},
      {"largest two-byte unit", {0x07FF}, 2, {0xDF, 0xBF}},
      {"smallest three-byte unit", {0x0800}, 3, {0xE0, 0xA0, 0x80}},
      {"largest unit", {0xFFFF}, 3, {0xEF, 0xBF, 0xBF}},
      {"surrogate pair as two 3-byte sequences", {0xD83D, 0xDE00}, 6,
       {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
      {"lone low surrogate", {0xDC00}, 3, {0xED, 0xB0, 0x80}},
      {"sequence that does not fit ends the conversion", {'a', 0x00E9, 'b'}, 2, {'a'}},
      {"three-byte sequence with two bytes of room", {0x4E2D}, 2, {}},
      {"zero unit ends the text", {'a', 0, 'b'}, 3, {'a'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToMulti(kUtf8, c.src, c.room), c.expected);
  }
  EXPECT_EQ(CountMulti(kUtf8, {'a', 0x00E9, 0x4E2D, 0xD83D}), 1 + 2 + 3 + 3);
}

// The decoder accepts every lead byte and does not validate what follows. Each later byte adds its
// low six bits and the result keeps 16 bits: F0 9F 98 80 is 1F600 and is cut to F600, and E4 41 41
// gives 4000 + 40 + 1 = 4041. A sequence cut off by the byte budget gives no unit.
TEST_F(CVCMMapTest, Utf8ToWide) {
  const struct {
    const char* name;
    Bytes src;
    int room;
    Units expected;
  } cases[] = {
      {"ascii", {'a', 'b'}, 2, {'a', 'b'}},
      {"two bytes", {0xC3, 0xA9}, 1, {0x00E9}},
      {"three bytes", {0xE4, 0xB8, 0xAD}, 1, {0x4E2D}},
      {"four bytes cut to 16 bits", {0xF0, 0x9F, 0x98, 0x80}, 1, {0xF600}},
      {"five bytes use the last three", {0xF8, 0x81, 0x82, 0x83, 0x84}, 1, {0x20C4}},
      {"six bytes use the last three", {0xFC, 0x81, 0x82, 0x83, 0x84, 0x85}, 1, {0x3105}},
      {"stray continuation byte", {0x80, 0xBF}, 2, {0x0080, 0x00BF}},
      {"continuation bytes are not checked", {0xE4, 'A', 'A'}, 1, {0x4041}},
      {"overlong zero", {0xC0, 0x80, 'a'}, 2, {0x0000, 'a'}},
      {"truncated two-byte sequence", {'a', 0xC3}, 2, {'a'}},
      {"truncated three-byte sequence", {'a', 0xE4, 0xB8}, 2, {'a'}},
      {"truncated six-byte sequence", {0xFC, 0x81, 0x82, 0x83, 0x84}, 2, {}},
      {"zero byte ends the text", {'a', 0, 'b'}, 3, {'a'}},
      {"room ends the conversion", {'a', 0xC3, 0xA9, 'b'}, 2, {'a', 0x00E9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(kUtf8, c.src, c.room), c.expected);
  }
  // One unit each for 'a', for C3 A9 and for the four-byte sequence. The E4 at the end lacks its
  // two continuation bytes and counts nothing, so the count agrees with what a conversion would
  // write.
  EXPECT_EQ(CountWide(kUtf8, {'a', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0xE4}), 3);
}

// UnicodeToUtf8 is all or nothing: if the whole text does not fit it returns 0 and writes no byte,
// whereas WideCharToMultiByte keeps the characters that fit. No terminator is counted or needed,
// as U+4E2D goes into exactly three bytes.
TEST_F(CVCMMapTest, UnicodeToUtf8Raw) {
  Units zhong = {0x4E2D};
  // Too small: 0 and the buffer stays untouched.
  std::vector<char> two(2, 'x');
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(zhong.data(), 1, two.data(), 2), 0);
  EXPECT_EQ(two, std::vector<char>(2, 'x'));
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(zhong.data(), 1, nullptr, 0), 3);
  // A room of 0 asks for the count even when a buffer is given, so this is 3 and not the 0 of a
  // buffer that is too small.
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(zhong.data(), 1, two.data(), 0), 3);
  std::vector<char> three(3, 'x');
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(zhong.data(), 1, three.data(), 3), 3);
  EXPECT_EQ(std::string(three.begin(), three.end()), "\xE4\xB8\xAD");

  // The text ends at its first unit although the count says 2, and an empty text gives 0 just as a
  // missing one does.
  Units empty = {0, 'a'};
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(nullptr, 1, three.data(), 3), 0);
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(empty.data(), 2, three.data(), 3), 0);
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(zhong.data(), 0, nullptr, 0), 0);
}

// Long texts go through the eight-units-at-a-time path: every class of unit
// (1, 2 and 3 bytes, surrogates one by one) at every position of a block,
// a 0 unit ending the text inside a block, and a buffer one byte short.
TEST_F(CVCMMapTest, UnicodeToUtf8LongMixedText) {
  // Both sides of each limit between the length classes (7F and 80, 7FF and 800), one high and one
  // low surrogate, and the largest unit.
  const unsigned short kinds[] = {'a', 0x7F, 0x80, 0x7FF, 0x800, 0x4E2D, 0xD83D, 0xDE00, 0xFFFF};
  // A plain encoder, one unit at a time, that serves as the reference. It works on its own and
  // calls no conversion, so an error shared by the count and the blocks would still show.
  auto encode = [](const Units& text, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && text[i] != 0; ++i) {
      const unsigned int u = text[i];
      if (u < 0x80) {
        out += static_cast<char>(u);
      } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | u >> 6);
        out += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | u >> 12);
        out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    return out;
  };
  // A fixed seed that carries on from text to text: the texts vary, yet a failing length and
  // position can be reproduced.
  unsigned int seed = 12345;
  for (int len : {8, 9, 16, 31, 64, 100}) {
    // -1 stands for no 0 inside the text. Steps of 7 move the 0 back by one place in each block of
    // eight: 6, 13, 20, 27 are places 6, 5, 4, 3. The lengths 64 and 100 therefore reach all eight
    // places.
    for (int zeroAt = -1; zeroAt < len; zeroAt += 7) {
      SCOPED_TRACE(testing::Message() << "length " << len << ", 0 at " << zeroAt);
      Units text(static_cast<size_t>(len) + 1, 0);
      for (int i = 0; i < len; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The index is taken from the upper half of the seed because the low bits of such a
        // generator repeat after very few steps. The unsigned arithmetic wraps by definition.
        text[static_cast<size_t>(i)] = kinds[(seed >> 16) % (sizeof kinds / sizeof kinds[0])];
      }
      if (zeroAt >= 0) text[static_cast<size_t>(zeroAt)] = 0;
      if (text[0] == 0) continue;  // an empty text gives 0, tested above
      const std::string want = encode(text, static_cast<size_t>(len));
      const int need = static_cast<int>(want.size());
      // The count comes first because the buffers below are sized from it. It has to equal the
      // reference length, or their exact-room checks would mean nothing.
      EXPECT_EQ(CVCMMap::UnicodeToUtf8(text.data(), static_cast<unsigned>(len), nullptr, 0), need);
      // Exact room, then room to spare: only the result's bytes change.
      for (int extra : {0, 16}) {
        // With `extra` 0 a vector store that reached past the result would leave the heap buffer.
        // With 16 it would stay inside it, and only the comparison of the fill bytes below can
        // show it.
        std::vector<char> buf(static_cast<size_t>(need + extra), 'x');
        EXPECT_EQ(CVCMMap::UnicodeToUtf8(text.data(), static_cast<unsigned>(len), buf.data(),
                                         need + extra),
                  need);
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + need), want);
        EXPECT_EQ(std::string(buf.begin() + need, buf.end()),
                  std::string(static_cast<size_t>(extra), 'x'));
      }
      // The buffer has `need` bytes but the call is told one fewer, so comparing the whole buffer
      // also covers the byte just past the stated room.
      std::vector<char> shortBuf(static_cast<size_t>(need), 'x');
      EXPECT_EQ(CVCMMap::UnicodeToUtf8(text.data(), static_cast<unsigned>(len), shortBuf.data(),
                                       need - 1),
                0);
      EXPECT_EQ(shortBuf, std::vector<char>(static_cast<size_t>(need), 'x'));
    }
  }
}

// This direction cuts the text instead of refusing it, and it writes a terminator that it does not
// count. Room 4 for six letters gives 3 letters and a 0, and the result is 3.
TEST_F(CVCMMapTest, Utf8ToUnicodeRaw) {
  std::vector<char> abcdef = {'a', 'b', 'c', 'd', 'e', 'f'};
  Units four(4, 0xAAAA);
  EXPECT_EQ(CVCMMap::Utf8ToUnicode(abcdef.data(), 6, four.data(), 4), 3);
  EXPECT_EQ(four, (Units{'a', 'b', 'c', 0}));
  // The count leaves out the terminator, so a buffer for the whole text needs one unit more than
  // this.
  EXPECT_EQ(CVCMMap::Utf8ToUnicode(abcdef.data(), 6, nullptr, 0), 6);
  EXPECT_EQ(CVCMMap::Utf8ToUnicode(abcdef.data(), 6, four.data(), 0), 6);

  std::vector<char> ab = {'a', 'b'};
  Units three(3, 0xAAAA);
  EXPECT_EQ(CVCMMap::Utf8ToUnicode(ab.data(), 2, three.data(), 3), 2);
  EXPECT_EQ(three, (Units{'a', 'b', 0}));
  // Room for a single unit is taken up by the terminator: the result is 0, yet the buffer is
  // written.
  Units one(1, 0xAAAA);
  EXPECT_EQ(CVCMMap::Utf8ToUnicode(ab.data(), 2, one.data(), 1), 0);
  EXPECT_EQ(one, Units{0});

  std::vector<char> empty = {0, 'a'};
  EXPECT_EQ(CVCMMap::Utf8ToUnicode(nullptr, 2, three.data(), 3), 0);
  EXPECT_EQ(CVCMMap::Utf8ToUnicode(empty.data(), 2, three.data(), 3), 0);
  EXPECT_EQ(CVCMMap::Utf8ToUnicode(ab.data(), 0, three.data(), 3), 0);
}

// The text starts 4 bytes into its block and an int before it holds the same byte count as
// `outBytes`. Both include the terminator: 2 + 1 + 2 + 1 = 6. The caller owns the block and must
// free it from `text - 4`, not from `text`.
TEST_F(CVCMMapTest, Utf8ToAnsicReturnsCountedBlock) {
  std::vector<char> src = {'\xE4', '\xB8', '\xAD', 'a', '\xC2', '\xA2'};  // U+4E2D 'a' U+00A2
  unsigned int outBytes = 99;
  char* text = CVCMMap::Utf8ToAnsic(src.data(), static_cast<unsigned>(src.size()), outBytes);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(outBytes, 6u);
  int count = 0;
  std::memcpy(&count, text - 4, sizeof count);
  EXPECT_EQ(count, 6);
  // The literal is split before the 'a' because a hex escape would otherwise take that letter as
  // another digit. Adding '\0' makes the comparison include the terminator.
  EXPECT_EQ(std::string(text, 6), std::string("\xD6\xD0" "a\xA1\xE9", 5) + '\0');
  CVMem::Deallocate(text - 4);

  // A value other than 0 is put back, so the 0 checked below must have been stored by these calls.
  outBytes = 99;
  EXPECT_EQ(CVCMMap::Utf8ToAnsic(nullptr, 3, outBytes), nullptr);
  EXPECT_EQ(CVCMMap::Utf8ToAnsic(src.data(), 0, outBytes), nullptr);
  EXPECT_EQ(outBytes, 0u);

  // Nothing convertible: an empty, terminated text.
  std::vector<char> euro = {'\xE2', '\x82', '\xAC'};
  // The euro sign has no double-byte code here and is dropped. The result is still a block that
  // must be freed, unlike the null that a missing or empty source gives.
  text = CVCMMap::Utf8ToAnsic(euro.data(), 3, outBytes);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(outBytes, 1u);
  EXPECT_EQ(text[0], 0);
  CVMem::Deallocate(text - 4);
}

TEST_F(CVCMMapTest, StringLiteralSources) {
  // Literals need no cast to the `char*` the raw forms take, and give the
  // same results as a char array.
  Units four(4, 0xAAAA);
  EXPECT_EQ(CVCMMap::Utf8ToUnicode("abcdef", 6, four.data(), 4), 3);
  EXPECT_EQ(four, (Units{'a', 'b', 'c', 0}));
  EXPECT_EQ(CVCMMap::Utf8ToUnicode("\xE4\xB8\xAD", 3, nullptr, 0), 1);

  unsigned int outBytes = 0;
  // The literal is split for the same reason as above: \xAD followed directly by 'a' would be read
  // as one longer escape. The 4 bytes are a pair, the letter and the terminator.
  char* text = CVCMMap::Utf8ToAnsic("\xE4\xB8\xAD" "a", 4, outBytes);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(outBytes, 4u);
  EXPECT_EQ(std::string(text, 4), std::string("\xD6\xD0" "a", 3) + '\0');
  CVMem::Deallocate(text - 4);

  // For UTF-8 the count of 4 bytes is used: two letters and C3 A9 make three units, the last of
  // them U+00E9.
  const CVString utf8 = CVCMMap::ToCVString(65001, "ab\xC3\xA9", 4);
  ASSERT_EQ(utf8.GetLength(), 3);
  EXPECT_EQ(utf8[2], 0xE9);
  // For code page 0 the count of 1 does not limit the text, so such a source has to be terminated.
  EXPECT_EQ(CVCMMap::ToCVString(0, "abc", 1).GetLength(), 3);  // to the terminator
}

// ---- Terminated texts with counts larger than their buffers --------------

// Two readable pages followed by one that cannot be read (PROT_NONE), so a
// read past the end of the second faults.
class GuardedPages {
 public:
  // If either system call fails, nothing stays mapped and `base_` is null. The destructor then has
  // nothing to release, and ok() must be checked before PlaceAtEnd is used.
  GuardedPages() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<unsigned char*>(p);
    // mprotect needs an address at a page boundary, which holds because mmap returns one and whole
    // pages are added to it.
    if (mprotect(base_ + 2 * page_, page_, PROT_NONE) != 0) {
      munmap(base_, 3 * page_);
      base_ = nullptr;
    }
  }
  ~GuardedPages() {
    if (base_ != nullptr) munmap(base_, 3 * page_);
  }
  // A copy would unmap the same pages a second time.
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  bool ok() const { return base_ != nullptr; }
  // Copies `bytes` bytes so that they end where the unreadable page starts.
  unsigned char* PlaceAtEnd(const unsigned char* data, size_t bytes) {
    // `bytes` may be at most two pages. An even size gives an even address, which keeps 16-bit
    // text aligned. Each call writes to the same end, so the text placed before is overwritten.
    unsigned char* at = base_ + 2 * page_ - bytes;
    std::memcpy(at, data, bytes);
    return at;
  }

 private:
  size_t page_;
  unsigned char* base_ = nullptr;
};

// Selects the generator for the source text and the size of one element: two bytes for kUnits, one
// for the others.
enum class TextKind { kUnits, kCp936, kUtf8 };

// Whole characters of each kind, then the terminator: `bytes` bytes in all
// (even for units). No character is cut, so reading to the 0 and reading an
// exact count take the same characters.
std::vector<unsigned char> RandomTerminatedText(std::mt19937& rng, TextKind kind, size_t bytes) {
  std::vector<unsigned char> t;
  auto any = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
  if (kind == TextKind::kUnits) {
    // Limits of the UTF-8 length classes, the euro sign, both halves of a surrogate pair, a
    // private-use unit and the largest unit: values that random picks from the wide ranges would
    // seldom hit.
    static const unsigned short kOdd[] = {0x80,   0x7FF,  0x800,  0x20AC,
                                          0xD83D, 0xDE00, 0xE000, 0xFFFF};
    // Two bytes are kept for the terminator. For `bytes` 8 the loop stops at 6 and the two zeros
    // complete it; an odd size would come out one byte too long.
    while (t.size() + 2 < bytes) {
      const unsigned k = any(10);
      // Out of ten picks four are ASCII, three come from 4E00 to 9FA5, one takes two UTF-8 bytes,
      // one is from the table and one is any unit. None can be 0, so the terminator is the first 0
      // in the text.
      const unsigned u = k < 4   ? 1 + any(0x7F)
                         : k < 7 ? 0x4E00 + any(0x51A6)
                         : k < 8 ? 0x80 + any(0x780)
                         : k < 9 ? kOdd[any(8)]
                                 : 1 + any(0xFFFF);
      // Low byte first, the order in which a little-endian processor reads the units back through
      // AsUnits.
      t.push_back(static_cast<unsigned char>(u));
      t.push_back(static_cast<unsigned char>(u >> 8));
    }
    t.push_back(0);
    t.push_back(0);
    return t;
  }
  while (t.size() + 1 < bytes) {
    // Bytes left before the terminator, at least 1 by the loop condition.
    const size_t room = bytes - 1 - t.size();
    std::vector<unsigned char> c;
    const unsigned k = any(10);
    if (kind == TextKind::kCp936) {
      if (k < 4) {
        c = {static_cast<unsigned char>(1 + any(0x7F))};
      } else if (k < 8) {
        // Lead bytes B0 to D7 with trail bytes A1 to FE, so that most pairs are ones the table
        // maps.
        c = {static_cast<unsigned char>(0xB0 + any(0x28)),
             static_cast<unsigned char>(0xA1 + any(0x5E))};
      } else if (k < 9) {
        // Any lead byte with any trail but 0.
        c = {static_cast<unsigned char>(0x81 + any(0x7E)),
             static_cast<unsigned char>(1 + any(0xFF))};
      } else {
        // The two single bytes above ASCII: 0x80 gives the euro sign, 0xFF gives nothing.
        c = {static_cast<unsigned char>(any(2) == 0 ? 0x80 : 0xFF)};
      }
    } else {
      // Sequences of one to six bytes, each with all its continuation
      // bytes, and stray continuation bytes (one unit each).
      const unsigned length = k < 3 ? 1 : k < 5 ? 2 : k < 8 ? 3 : k < 9 ? 4 + any(3) : 0;
      // Indexed by sequence length; entries 0 and 1 are not read because those lengths are handled
      // before it. Adding 0 to 29 to C2 gives the two-byte leads C2 to DF, and adding 0 to 3 to
      // the others stays within their own length class.
      static const unsigned char kLead[7] = {0, 0, 0xC2, 0xE0, 0xF0, 0xF8, 0xFC};
      if (length == 0) {
        c = {static_cast<unsigned char>(0x80 + any(0x40))};
      } else if (length == 1) {
        c = {static_cast<unsigned char>(1 + any(0x7F))};
      } else {
        c.push_back(static_cast<unsigned char>(kLead[length] + any(length == 2 ? 30 : 4)));
        for (unsigned j = 1; j < length; ++j) {
          c.push_back(static_cast<unsigned char>(0x80 + any(0x40)));
        }
      }
    }
    // A character too long for the space left is replaced by one letter, so the text reaches
    // exactly `bytes` without a cut sequence before the terminator.
    if (c.size() > room) c = {static_cast<unsigned char>('a' + any(26))};
    t.insert(t.end(), c.begin(), c.end());
  }
  t.push_back(0);
  return t;
}

// What a conversion gave: its result and its whole output buffer.
struct Converted {
  // Wide enough for both the int results and the unsigned byte count of Utf8ToAnsic.
  long long n;
  std::vector<unsigned char> out;
  // The output is compared as a whole, including the fill behind the result, so a stray write made
  // with one count and not with the other is a difference too.
  bool operator==(const Converted& o) const { return n == o.n && out == o.out; }
};

// Copies the buffer as raw bytes, so that 8-bit and 16-bit outputs share one type. The check for
// an empty buffer keeps a null pointer away from memcpy, which does not allow one even for 0
// bytes.
template <typename T>
Converted Capture(long long n, const std::vector<T>& buffer) {
  Converted c{n, std::vector<unsigned char>(buffer.size() * sizeof(T))};
  if (!buffer.empty()) std::memcpy(c.out.data(), buffer.data(), c.out.size());
  return c;
}

// `count` is the conversion's source count (cast to its parameter's type);
// `chars` the characters before the terminator, to size the output.
using Convert = Converted (*)(unsigned char* src, long long count, size_t chars);

// The fill is not 0, so a terminator written behind the result can be told from untouched space.
constexpr unsigned short kUnitFill = 0xA5A5;
constexpr unsigned char kByteFill = 0xA5;

unsigned short* AsUnits(unsigned char* p) { return reinterpret_cast<unsigned short*>(p); }
char* AsChars(unsigned char* p) { return reinterpret_cast<char*>(p); }

// The buffer is sized from `chars` and never from `count`, which may be INT_MAX. Three bytes for
// each unit is the most UTF-8 needs, and 8 more are spare. Without a destination the vector is
// empty, so the call gets null and 0 and only counts.
Converted WideTo(unsigned cp, unsigned char* src, long long count, size_t chars, bool withDst) {
  std::vector<unsigned char> dst(withDst ? 3 * chars + 8 : 0, kByteFill);
  const int n = CVCMMap::WideCharToMultiByte(cp, AsUnits(src), static_cast<int>(count),
                                             withDst ? AsChars(dst.data()) : nullptr,
                                             static_cast<int>(dst.size()));
  return Capture(n, dst);
}

// One unit for each source byte is the most either code page gives, as no sequence yields more
// than one unit.
Converted MultiTo(unsigned cp, unsigned char* src, long long count, size_t chars, bool withDst) {
  std::vector<unsigned short> dst(withDst ? chars + 8 : 0, kUnitFill);
  const int n = CVCMMap::MultiByteToWideChar(cp, AsChars(src), static_cast<int>(count),
                                             withDst ? dst.data() : nullptr,
                                             static_cast<int>(dst.size()));
  return Capture(n, dst);
}

// `room` is only a switch: 0 asks for the count, while a positive value passes the size of the
// whole buffer and not `room` itself.
Converted UnicodeToUtf8Into(unsigned char* src, long long count, size_t chars, int room) {
  std::vector<unsigned char> dst(room > 0 ? 3 * chars + 8 : 0, kByteFill);
  const int n = CVCMMap::UnicodeToUtf8(AsUnits(src), static_cast<unsigned>(count),
                                       room > 0 ? AsChars(dst.data()) : nullptr,
                                       room > 0 ? static_cast<int>(dst.size()) : 0);
  return Capture(n, dst);
}

// The 8 spare units also hold the terminator this conversion writes, so the text is not cut.
Converted Utf8ToUnicodeInto(unsigned char* src, long long count, size_t chars, bool withDst) {
  std::vector<unsigned short> dst(withDst ? chars + 8 : 0, kUnitFill);
  const int n = CVCMMap::Utf8ToUnicode(AsChars(src), static_cast<unsigned>(count),
                                       withDst ? dst.data() : nullptr,
                                       static_cast<unsigned>(dst.size()));
  return Capture(n, dst);
}

// Takes the units through the string's own conversion to a pointer and copies them, so the result
// does not depend on the string's lifetime.
Converted StringUnits(const CVString& s) {
  const unsigned short* p = s;
  return Capture(s.GetLength(), std::vector<unsigned short>(p, p + s.GetLength()));
}

// Calls the direct conversion with a chosen `simd` level, so the SSE2 and scalar loops are run
// even on a processor where the public function would take its SSSE3 blocks.
Converted Cp936Direct(unsigned char* src, long long count, size_t chars, cmmap::Cp936Simd simd) {
  std::vector<unsigned short> dst(chars + 8, kUnitFill);
  const int n = cmmap::Cp936ToWideDirect(src, static_cast<int>(count), dst.data(),
                                         static_cast<int>(dst.size()), simd);
  return Capture(n, dst);
}

// A terminated text at every offset of the last 48 bytes before an
// unreadable page (and longer ones ending there, also across the page before),
// converted with counts far larger than the text and with its buffer's size:
// the same result, and no fault. The same texts in exact-size heap arrays,
// for the sanitizer lane. Each conversion runs its SIMD paths and, where it
// has one, its scalar fallback.
TEST_F(CVCMMapTest, TerminatedTextsReadNoFurtherThanTheirTerminator) {
  GuardedPages pages;
  ASSERT_TRUE(pages.ok());
  const struct {
    const char* name;
    TextKind kind;
    // Decides whether a count above INT_MAX is tried as well.
    bool signedCount;  // else an unsigned count
    Convert convert;
  } cases[] = {
      {"WideCharToMultiByte 65001, counting", TextKind::kUnits, true,
       [](unsigned char* s, long long n, size_t c) { return WideTo(kUtf8, s, n, c, false); }},
      {"WideCharToMultiByte 65001", TextKind::kUnits, true,
       [](unsigned char* s, long long n, size_t c) { return WideTo(kUtf8, s, n, c, true); }},
      {"WideCharToMultiByte 0, counting", TextKind::kUnits, true,
       [](unsigned char* s, long long n, size_t c) { return WideTo(kCp936, s, n, c, false); }},
      {"WideCharToMultiByte 0 (SSSE3 blocks)", TextKind::kUnits, true,
       [](unsigned char* s, long long n, size_t c) { return WideTo(kCp936, s, n, c, true); }},
      {"16-bit to code page 936, scalar", TextKind::kUnits, true,
       [](unsigned char* s, long long n, size_t c) {
         // Two bytes for each unit is the most a code page 936 code takes.
         std::vector<unsigned char> dst(2 * c + 8, kByteFill);
         const int got = cmmap::WideToCp936Direct(AsUnits(s), static_cast<int>(n), dst.data(),
                                                  static_cast<int>(dst.size()),
                                                  cmmap::Cp936Simd::kScalar);
         return Capture(got, dst);
       }},
      {"UnicodeToUtf8, counting", TextKind::kUnits, false,
       [](unsigned char* s, long long n, size_t c) { return UnicodeToUtf8Into(s, n, c, 0); }},
      {"UnicodeToUtf8", TextKind::kUnits, false,
       [](unsigned char* s, long long n, size_t c) { return UnicodeToUtf8Into(s, n, c, 1); }},
      {"16-bit to UTF-8 without SSSE3", TextKind::kUnits, true,
       [](unsigned char* s, long long n, size_t c) {
         // WideToUtf8Filled is given the exact number of bytes to fill, so the count is taken
         // first with the same oversized `n`. That makes this case test the counting pass too.
         const int need = CVCMMap::WideCharToMultiByte(kUtf8, AsUnits(s), static_cast<int>(n),
                                                       nullptr, 0);
         std::vector<unsigned char> dst(3 * c + 8, kByteFill);
         const int got = cmmap::WideToUtf8Filled(AsUnits(s), static_cast<int>(n), dst.data(),
                                                 need, false);
         return Capture(got, dst);
       }},
      {"MultiByteToWideChar 0, counting", TextKind::kCp936, true,
       [](unsigned char* s, long long n, size_t c) { return MultiTo(kCp936, s, n, c, false); }},
      {"MultiByteToWideChar 0 (SSSE3 blocks)", TextKind::kCp936, true,
       [](unsigned char* s, long long n, size_t c) { return MultiTo(kCp936, s, n, c, true); }},
      {"code page 936 to 16-bit, SSE2", TextKind::kCp936, true,
       [](unsigned char* s, long long n, size_t c) {
         return Cp936Direct(s, n, c, cmmap::Cp936Simd::kSse2);
       }},
      {"code page 936 to 16-bit, scalar", TextKind::kCp936, true,
       [](unsigned char* s, long long n, size_t c) {
         return Cp936Direct(s, n, c, cmmap::Cp936Simd::kScalar);
       }},
      {"MultiByteToWideChar 65001, counting", TextKind::kUtf8, true,
       [](unsigned char* s, long long n, size_t c) { return MultiTo(kUtf8, s, n, c, false); }},
      {"MultiByteToWideChar 65001 (SSSE3 blocks)", TextKind::kUtf8, true,
       [](unsigned char* s, long long n, size_t c) { return MultiTo(kUtf8, s, n, c, true); }},
      {"UTF-8 to 16-bit, scalar", TextKind::kUtf8, true,
       [](unsigned char* s, long long n, size_t c) {
         std::vector<unsigned short> dst(c + 8, kUnitFill);
         const int got = cmmap::Utf8ToWideScalar(s, static_cast<int>(n), dst.data(),
                                                 static_cast<int>(dst.size()));
         return Capture(got, dst);
       }},
      {"Utf8ToUnicode, counting", TextKind::kUtf8, false,
       [](unsigned char* s, long long n, size_t c) { return Utf8ToUnicodeInto(s, n, c, false); }},
      {"Utf8ToUnicode", TextKind::kUtf8, false,
       [](unsigned char* s, long long n, size_t c) { return Utf8ToUnicodeInto(s, n, c, true); }},
      {"Utf8ToUnicode to a CVString", TextKind::kUtf8, false,
       [](unsigned char* s, long long n, size_t) {
         return StringUnits(CVCMMap::Utf8ToUnicode(AsChars(s), static_cast<unsigned>(n)));
       }},
      {"ToCVString 65001", TextKind::kUtf8, true,
       [](unsigned char* s, long long n, size_t) {
         return StringUnits(CVCMMap::ToCVString(kUtf8, AsChars(s), static_cast<int>(n)));
       }},
      {"Utf8ToAnsic", TextKind::kUtf8, false,
       [](unsigned char* s, long long n, size_t) {
         unsigned int outBytes = 0;
         char* text = CVCMMap::Utf8ToAnsic(AsChars(s), static_cast<unsigned>(n), outBytes);
         // A null result gives an empty range and so an empty vector. The bytes are copied before
         // the block is freed.
         std::vector<unsigned char> bytes(text, text == nullptr ? text : text + outBytes);
         if (text != nullptr) CVMem::Deallocate(text - 4);
         return Capture(outBytes, bytes);
       }},
  };
  // Text sizes in bytes with the terminator: every start in the last 48
  // bytes, longer texts that the blocks run through, and texts that cross
  // from the page before.
  std::vector<size_t> sizes;
  // 1 to 48 starts a text at each offset of three 16-byte vectors. With 300 added the blocks run
  // many times before the end, and with 4100 added a text is longer than a 4096-byte page and
  // begins in the one before.
  for (size_t k = 1; k <= 48; ++k) {
    sizes.push_back(k);
    sizes.push_back(300 + k);
    sizes.push_back(4100 + k);
  }
  // One generator for all cases: each gets different texts, but a run can be repeated exactly.
  std::mt19937 rng(4096);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t unit = c.kind == TextKind::kUnits ? 2 : 1;
    for (const size_t bytes : sizes) {
      if (bytes % unit != 0) continue;  // 16-bit text stays aligned
      SCOPED_TRACE(testing::Message() << "text of " << bytes << " bytes");
      const std::vector<unsigned char> text = RandomTerminatedText(rng, c.kind, bytes);
      // A text of 10 bytes has 5 units including the terminator, so the length is 4. For a single
      // byte or unit it is 0 and the text is only a terminator.
      const long long length = static_cast<long long>(bytes / unit) - 1;  // before the 0
      const size_t chars = static_cast<size_t>(length);
      unsigned char* placed = pages.PlaceAtEnd(text.data(), text.size());
      std::unique_ptr<unsigned char[]> heap(new unsigned char[text.size()]);
      std::memcpy(heap.get(), text.data(), text.size());
      // The exact count is the buffer's, terminator included (a count of 0
      // gives nothing by definition).
      const Converted exact = c.convert(placed, length + 1, chars);
      // One count that claims 4096 elements too many, and the largest that fits an int.
      std::vector<long long> counts = {length + 4096, INT_MAX};
      if (!c.signedCount) counts.push_back(0x80000000ll + INT_MAX);  // 0xFFFFFFFF
      for (const long long count : counts) {
        if (count > INT_MAX && c.kind != TextKind::kUnits) continue;  // read as negative: 0
        SCOPED_TRACE(testing::Message() << "count " << count);
        ASSERT_EQ(c.convert(placed, count, chars), exact);
        // The heap copy has no unreadable page behind it; there a read past the end is reported by
        // the sanitizer, even one too short to reach another page.
        ASSERT_EQ(c.convert(heap.get(), count, chars), exact);
      }
    }
  }
}

}  // namespace
}  // namespace _mirvo_vi
