// CVCMMap on CVString: UTF-8 and 8-bit string forms, URL escaping and the
// code-page-0 vswprintf.
#include <gtest/gtest.h>

#include <cstdarg>
#include <random>
#include <string>
#include <vector>

#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {
namespace {

using Units = std::vector<unsigned short>;

constexpr unsigned kCp936 = 0;
constexpr unsigned kUtf8 = 65001;

// Terminated 16-bit copy of a UTF-16 literal.
Units U(const std::u16string& s) {
  Units out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

CVString S(const std::u16string& s) {
  Units u = U(s);
  return CVString(u.data());
}

std::u16string Text(const CVString& s) {
  const unsigned short* p = s;
  return p == nullptr ? std::u16string()
                      : std::u16string(p, p + s.GetLength());
}

class CVCMMapStringTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CVCMMap::GlobalInit(), 1); }
};

TEST_F(CVCMMapStringTest, UrlEncode) {
  const struct {
    std::u16string in;
    std::u16string expected;
  } cases[] = {
      {u"", u""},
      {u"a b/\u00FC", u"a%20b%2F%C3%BC"},
      {u"-._~", u"-._~"},
      {u"AZaz09", u"AZaz09"},
      {u"+&=?%", u"%2B%26%3D%3F%25"},
      {u"\u4E2D", u"%E4%B8%AD"},
      {u"\U0001F600", u"%ED%A0%BD%ED%B8%80"},  // surrogates one by one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.expected.begin(), c.expected.end()));
    EXPECT_EQ(Text(CVCMMap::UrlEncode(S(c.in))), c.expected);
  }
  EXPECT_EQ(CVCMMap::UrlEncode(CVString()).GetLength(), 0);
}

TEST_F(CVCMMapStringTest, UrlDecode) {
  const struct {
    std::u16string in;
    std::u16string expected;
  } cases[] = {
      {u"", u""},
      {u"%e4%b8%ad+x", u"\u4E2D x"},
      {u"%E4%B8%AD", u"\u4E2D"},
      {u"50%", u"50%"},
      {u"%4", u"%4"},
      {u"a%41%42", u"aAB"},
      {u"%2B+", u"+ "},
      {u"%zz1", u"?1"},   // bad escape: three bytes consumed, one "?" left
      {u"%4g", u"?"},
      {u"%%41", u"?1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
    EXPECT_EQ(Text(CVCMMap::UrlDecode(S(c.in))), c.expected);
  }
  // Non-ASCII input goes through code page 0 first and is then read as
  // UTF-8: U+4E2D becomes D6 D0, which decodes as the 2-byte unit U+0590.
  EXPECT_EQ(Text(CVCMMap::UrlDecode(S(u"\u4E2D"))), u"\u0590");
  EXPECT_EQ(CVCMMap::UrlDecode(CVString()).GetLength(), 0);
}

TEST_F(CVCMMapStringTest, ToStringAndBack) {
  const CVString mixed = S(u"\u4E2Da\u00A2");
  EXPECT_EQ(CVCMMap::ToString(kUtf8, mixed), "\xE4\xB8\xAD" "a\xC2\xA2");
  EXPECT_EQ(CVCMMap::ToString(kCp936, mixed), "\xD6\xD0" "a\xA1\xE9");
  EXPECT_EQ(CVCMMap::ToString(kCp936, S(u"\u20AC")), "");  // nothing converts
  EXPECT_EQ(CVCMMap::ToString(kUtf8, CVString()), "");

  std::string utf8 = "\xE4\xB8\xAD" "ab";
  EXPECT_EQ(Text(CVCMMap::ToCVString(kUtf8, &utf8[0], 4)), u"\u4E2Da");
  EXPECT_EQ(Text(CVCMMap::ToCVString(kUtf8, &utf8[0], 2)), u"");  // cut sequence
  std::string cp936 = "\xD6\xD0x";
  EXPECT_EQ(Text(CVCMMap::ToCVString(kCp936, &cp936[0], 1)), u"\u4E2Dx");  // count unused
  EXPECT_EQ(CVCMMap::ToCVString(kCp936, nullptr, 3).GetLength(), 0);
}

TEST_F(CVCMMapStringTest, Utf8ToUnicodeString) {
  const struct {
    std::string in;
    unsigned bytes;
    std::u16string expected;
  } cases[] = {
      {"abc", 2, u"ab"},
      {"a\xC3\xA9", 3, u"a\u00E9"},
      {"\xF0\x9F\x98\x80", 4, u"\uF600"},
      {"a\0b", 3, u"a"},
      {"x", 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Text(CVCMMap::Utf8ToUnicode(c.in.c_str(), c.bytes)), c.expected);
  }
  EXPECT_EQ(CVCMMap::Utf8ToUnicode(nullptr, 3).GetLength(), 0);

  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(S(u"a\u00E9"), out, 4), 3);
  EXPECT_EQ(std::string(out, 4), "a\xC3\xA9x");
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(S(u"a\u00E9"), nullptr, 0), 3);
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(S(u"a\u00E9"), out, 2), 0);
  EXPECT_EQ(CVCMMap::UnicodeToUtf8(CVString(), out, 4), 0);
}

int Format(unsigned short* out, const unsigned short* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = CVCMMap::vswprintf(out, fmt, args);
  va_end(args);
  return n;
}

TEST_F(CVCMMapStringTest, VswprintfThroughPlatformFormatter) {
  Units out(512, 0xAAAA);  // exactly the room the function may use
  Units fmt = U(u"%d|%5.2f|%x|%c|\u4E2D");
  const int n = Format(out.data(), fmt.data(), -42, 1.5, 255, 'z');
  EXPECT_EQ(std::u16string(out.begin(), out.begin() + n), u"-42| 1.50|ff|z|\u4E2D");
  EXPECT_EQ(out[n], 0);
}

TEST_F(CVCMMapStringTest, VswprintfReducedFormatter) {
  Units out(512, 0xAAAA);
  Units text = U(u"\u4E2Dz");
  const struct {
    const char* name;
    std::u16string fmt;
    std::u16string expected;
  } cases[] = {
      {"text and numbers", u"%s=%d,%u,%x,%i", u"\u4E2Dz=-7,4294967289,fffffff9,-7"},
      {"percent", u"%s 100%%", u"\u4E2Dz 100%"},
      {"unsupported directive takes no argument", u"%k%s%q", u"\u4E2Dz"},
      {"flags are not supported: \"%5\" is dropped", u"%s%5d", u"\u4E2Dzd"},
      {"lone percent at the end", u"%s%", u"\u4E2Dz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Units fmt = U(c.fmt);
    const int n = Format(out.data(), fmt.data(), text.data(), -7, -7, -7, -7);
    EXPECT_EQ(std::u16string(out.begin(), out.begin() + n), c.expected);
    EXPECT_EQ(out[n], 0);
  }
  Units fmt = U(u"[%s][%f][%e][%g]");
  int n = Format(out.data(), fmt.data(), text.data(), 0.5, 0.5, 0.5);
  EXPECT_EQ(std::u16string(out.begin(), out.begin() + n), u"[\u4E2Dz][0.500000][5.000000e-01][0.5]");
  fmt = U(u"<%s>");
  n = Format(out.data(), fmt.data(), static_cast<unsigned short*>(nullptr));
  EXPECT_EQ(std::u16string(out.begin(), out.begin() + n), u"<>");
}

TEST_F(CVCMMapStringTest, VswprintfLimits) {
  // A format whose code page 0 form needs 512 bytes gives 0, nothing written.
  Units out(512, 0xAAAA);
  Units longFmt = U(std::u16string(256, u'\u4E2D'));  // 512 bytes
  EXPECT_EQ(Format(out.data(), longFmt.data()), 0);
  EXPECT_EQ(out, Units(512, 0xAAAA));
  Units asciiFmt = U(std::u16string(512, u'a'));
  EXPECT_EQ(Format(out.data(), asciiFmt.data()), 0);
  EXPECT_EQ(out, Units(512, 0xAAAA));

  // 511 bytes still work.
  Units fits = U(std::u16string(511, u'a'));
  EXPECT_EQ(Format(out.data(), fits.data()), 511);
  EXPECT_EQ(out[511], 0);

  // Results past 511 bytes are cut there, always terminated.
  Units wide = U(u"%-600d");
  EXPECT_EQ(Format(out.data(), wide.data(), 1), 511);
  EXPECT_EQ(out[0], '1');
  EXPECT_EQ(out[510], ' ');
  EXPECT_EQ(out[511], 0);
  Units longText = U(std::u16string(300, u'\u4E2D'));
  Units viaS = U(u"a%s");
  // 1 + 255 pairs = 511 bytes; the 256th pair does not fit.
  EXPECT_EQ(Format(out.data(), viaS.data(), longText.data()), 256);
  EXPECT_EQ(out[255], 0x4E2D);
  EXPECT_EQ(out[256], 0);
  Units ascii = U(std::u16string(600, u'b'));
  EXPECT_EQ(Format(out.data(), viaS.data(), ascii.data()), 511);
  EXPECT_EQ(out[511], 0);
}

// Random 16-bit text without 0 units: mostly ASCII (with the characters URL
// escaping keeps and those it escapes), some two- and three-byte UTF-8
// units, hanzi and lone surrogates.
std::u16string RandomText(std::mt19937& rng, size_t len) {
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> any(1, 0xFFFF);
  std::u16string out;
  for (size_t i = 0; i < len; ++i) {
    switch (kind(rng)) {
      case 0: out += static_cast<char16_t>(0x80 + any(rng) % 0x780); break;  // two bytes
      case 1: out += static_cast<char16_t>(0x4E00 + any(rng) % 0x5200); break;
      case 2: out += static_cast<char16_t>(0xD800 + any(rng) % 0x800); break;  // surrogate
      case 3: out += static_cast<char16_t>(any(rng)); break;
      case 4: out += u"%+ -._~"[any(rng) % 7]; break;
      default: out += static_cast<char16_t>(1 + any(rng) % 0x7F); break;
    }
  }
  return out;
}

// Invariant: for any text of non-zero units, decoding the escaped form
// gives the text back (the escaped form is ASCII, so the code page 0 step
// of UrlDecode keeps it; surrogates travel one by one as three bytes).
TEST_F(CVCMMapStringTest, UrlDecodeInvertsUrlEncode) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    const std::u16string text = RandomText(rng, 1 + rng() % 80);
    SCOPED_TRACE(testing::Message() << "round " << round);
    const CVString encoded = CVCMMap::UrlEncode(S(text));
    for (unsigned short u : Text(encoded)) {
      ASSERT_TRUE((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                  u == '-' || u == '.' || u == '_' || u == '~' || u == '%');
    }
    EXPECT_EQ(Text(CVCMMap::UrlDecode(encoded)), text);
  }
}

// Invariant: UTF-8 out and back through the string forms is the identity
// on texts of non-zero units, and every count agrees with the text.
TEST_F(CVCMMapStringTest, Utf8StringFormsInvertEachOther) {
  std::mt19937 rng(4321);
  for (int round = 0; round < 300; ++round) {
    const std::u16string text = RandomText(rng, 1 + rng() % 120);
    SCOPED_TRACE(testing::Message() << "round " << round);
    const CVString s = S(text);
    std::string utf8 = CVCMMap::ToString(kUtf8, s);
    ASSERT_EQ(static_cast<int>(utf8.size()), CVCMMap::UnicodeToUtf8(s, nullptr, 0));
    std::vector<char> raw(utf8.size());
    ASSERT_EQ(CVCMMap::UnicodeToUtf8(s, raw.data(), static_cast<int>(raw.size())),
              static_cast<int>(utf8.size()));
    EXPECT_EQ(std::string(raw.begin(), raw.end()), utf8);
    EXPECT_EQ(Text(CVCMMap::Utf8ToUnicode(utf8.c_str(), static_cast<unsigned>(utf8.size()))), text);
    EXPECT_EQ(Text(CVCMMap::ToCVString(kUtf8, &utf8[0], static_cast<int>(utf8.size()))), text);
  }
}

}  // namespace
}  // namespace _mirvo_vi
