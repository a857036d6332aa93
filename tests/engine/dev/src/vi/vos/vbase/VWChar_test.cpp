// The libc wide and narrow headers are included on purpose: the 16-bit
// primitives overload the wchar_t functions and must coexist with them.
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <wchar.h>

#include "vi/vos/VWChar.h"

#include <gtest/gtest.h>

#include "vi/vos/vbase/VMemTesting.h"

namespace {

using U16 = std::u16string;

// Views a UTF-16 literal as 16-bit units without copying, so a pointer returned by a search can be
// compared with U(s) plus an index.
const unsigned short* U(const char16_t* s) { return reinterpret_cast<const unsigned short*>(s); }
unsigned short* M(char16_t* s) { return reinterpret_cast<unsigned short*>(s); }
U16 Str(const unsigned short* s) { return s ? U16(reinterpret_cast<const char16_t*>(s)) : U16(u"<null>"); }

TEST(VWCharTest, CoexistsWithLibcWideFunctions) {
  EXPECT_EQ(wcslen(L"abcd"), 4u);             // libc, wchar_t
  EXPECT_EQ(wcslen(U(u"abc")), 3);            // ours, 16-bit
  EXPECT_EQ(std::wcslen(L"ab"), 2u);
  EXPECT_EQ(strlen("xy"), 2u);
  EXPECT_NE(iswspace(static_cast<wint_t>(L'\t')), 0);       // libc
  // The tab tells the overloads apart: libc reports it as white space and the 16-bit version does
  // not, so resolving to the wrong one changes the result.
  EXPECT_EQ(iswspace(static_cast<unsigned short>('\t')), 0);  // ours: only U+0020
  EXPECT_EQ(iswspace(static_cast<unsigned short>(' ')), 1);
  // Plain character and integer arguments select ours, not libc's.
  EXPECT_EQ(iswspace(' '), 1);
  EXPECT_EQ(iswspace(0x20), 1);
  EXPECT_EQ(iswspace('\t'), 0);
  EXPECT_EQ(iswspace(0x3000), 0);  // ideographic space: not white space here
  EXPECT_EQ(iswspace(u' '), 1);
}

TEST(VWCharTest, LengthCopyConcatenate) {
  EXPECT_EQ(wcslen(U(u"")), 0);
  EXPECT_EQ(wcslen(U(u"\u4e2d\u6587")), 2);
  // The z filler makes stray writes visible. Copying ab fills slots 0 to 2, appending cd restarts
  // at the terminator in slot 2 and puts a new one in slot 4, so slot 5 must still hold z.
  char16_t buf[16] = u"zzzzzzzzzzzzzzz";
  EXPECT_EQ(wcscpy(M(buf), U(u"ab")), M(buf));
  EXPECT_EQ(U16(buf), u"ab");
  EXPECT_EQ(wcscat(M(buf), U(u"cd")), M(buf));
  EXPECT_EQ(U16(buf), u"abcd");
  wcscat(M(buf), U(u""));
  EXPECT_EQ(U16(buf), u"abcd");
  EXPECT_EQ(buf[5], u'z');
}

TEST(VWCharTest, Compare) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    // cmp is only a sign, while icmp is the difference between the first units that differ. Case
    // is folded only when both are letters: c against D gives 99 - 100 = -1, but A against [ stays
    // 65 - 91 = -26.
    int cmp, icmp;
  } cases[] = {
      {u"abc", u"abc", 0, 0},      {u"abc", u"ABD", 1, -1},     {u"a", u"[", 1, 6},
      {u"A", u"[", -1, -26},       {u"", u"a", -1, -97},         {u"a", u"", 1, 97},
      {u"ABC", u"abc", -1, 0},      {u"\uffff", u"a", 1, 0xffff - 'a'},
      {u"ab", u"abc", -1, -'c'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(wcscmp(U(c.a), U(c.b)), c.cmp);
    EXPECT_EQ(_wcsicmp(U(c.a), U(c.b)), c.icmp);
  }
}

TEST(VWCharTest, CompareAtMostN) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    // The result is a unit difference, not a sign: ab against abc with n 5 reaches the terminator
    // and gives 0 - 99 = -99. With n 0 even different strings give 0.
    int n, expected;
  } cases[] = {
      {u"abc", u"xyz", 0, 0},  {u"abc", u"abd", 2, 0},  {u"abc", u"abd", 3, 'c' - 'd'},
      {u"ab", u"abc", 5, -'c'}, {u"abc", u"ab", 5, 'c'}, {u"b", u"a", 1, 1},
      {u"abc", u"abc", 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(V_wcsncmp(U(c.a), U(c.b), c.n), c.expected);
  }
}

TEST(VWCharTest, BoundedCopy) {
  const struct {
    const char16_t* src;
    // The last index that may be copied, not a count: abcdef with n 3 writes four units, no
    // terminator, and returns 3. A terminator is written only when it comes before index n, so the
    // destination needs room for n + 1 units.
    int n;
    const char16_t* written;  // units written, '#' marks untouched slots
    int ret;
  } cases[] = {
      {u"abcdef", 3, u"abcd####", 3},
      {u"ab", 5, u"ab\0#####", 2},
      {u"abc", 3, u"abc#####", 3},  // ended at index n: no terminator
      {u"", 2, u"\0#######", 0},
      {u"abc", 0, u"a#######", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    char16_t d[8];
    for (auto& u : d) u = u'#';
    EXPECT_EQ(V_wcsncpy(M(d), U(c.src), c.n), c.ret);
    // Both strings take an explicit length because the slots may hold zeros or lack a terminator,
    // and all eight must match.
    EXPECT_EQ(U16(d, 8), U16(c.written, 8));
  }
}

TEST(VWCharTest, CaseAndReverse) {
  char16_t s[] = u"aZ9\u00e4[mQ";
  EXPECT_EQ(_wcsupr(M(s)), M(s));
  EXPECT_EQ(U16(s), u"AZ9\u00e4[MQ");  // only ASCII letters change
  EXPECT_EQ(_wcslwr(M(s)), M(s));
  EXPECT_EQ(U16(s), u"az9\u00e4[mq");
  EXPECT_EQ(_wcsrev(M(s)), M(s));
  EXPECT_EQ(U16(s), u"qm[\u00e49za");
  char16_t one[] = u"x";
  char16_t none[] = u"";
  char16_t even[] = u"abcd";
  _wcsrev(M(one));
  _wcsrev(M(none));
  _wcsrev(M(even));
  EXPECT_EQ(U16(one), u"x");
  EXPECT_EQ(U16(none), u"");
  EXPECT_EQ(U16(even), u"dcba");
}

TEST(VWCharTest, Search) {
  const unsigned short* abc = U(u"abcabc");
  EXPECT_EQ(wcschr(abc, 'b'), abc + 1);
  EXPECT_EQ(wcschr(abc, 0), abc + 6);
  EXPECT_EQ(wcschr(abc, 'z'), nullptr);
  EXPECT_EQ(wcsrchr(abc, 'b'), abc + 4);
  EXPECT_EQ(wcsrchr(abc, 0), abc + 6);
  EXPECT_EQ(wcsrchr(abc, 'z'), nullptr);
  const unsigned short* empty = U(u"");
  EXPECT_EQ(wcsrchr(empty, 0), empty);
  EXPECT_EQ(wcschr(empty, 0), empty);

  const struct {
    const char16_t* s;
    const char16_t* t;
    // An empty pattern matches at 0 in ab, but an empty text gives null even for an empty pattern.
    int at;  // -1: null
  } finds[] = {
      {u"", u"", -1}, {u"", u"a", -1}, {u"ab", u"", 0}, {u"abcabc", u"ca", 2},
      {u"abcabc", u"abd", -1}, {u"aab", u"ab", 1}, {u"ab", u"abc", -1},
  };
  for (const auto& f : finds) {
    SCOPED_TRACE(Str(U(f.s)).size());
    const unsigned short* r = wcsstr(U(f.s), U(f.t));
    if (f.at < 0) {
      EXPECT_EQ(r, nullptr);
    } else {
      EXPECT_EQ(r, U(f.s) + f.at);
    }
  }
  EXPECT_EQ(wcspbrk(abc, U(u"xc")), abc + 2);
  EXPECT_EQ(wcspbrk(abc, U(u"")), nullptr);
  EXPECT_EQ(wcspbrk(U(u""), U(u"a")), nullptr);
  EXPECT_EQ(wcspbrk(abc, U(u"xyz")), nullptr);
}

TEST(VWCharTest, DecimalParsing) {
  const struct {
    const char16_t* s;
    // end counts the units read, so a lone minus gives value 0 and end 1, while a leading space or
    // plus gives end 0. Values wrap at 32 bits: 4294967297 is 4294967296 + 1 and gives 1.
    int value, end;
  } cases[] = {
      {u"-12x", -12, 3},    {u" 12", 0, 0},   {u"+5", 0, 0},       {u"", 0, 0},
      {u"42", 42, 2},       {u"-", 0, 1},     {u"007", 7, 3},      {u"2147483647", 2147483647, 10},
      {u"2147483648", INT32_MIN, 10},          {u"-2147483648", INT32_MIN, 11},
      {u"4294967297", 1, 10},                  {u"--1", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(U(c.s)).size());
    EXPECT_EQ(_wtoi(U(c.s)), c.value);
    int end = -1;
    EXPECT_EQ(_wtol(U(c.s), &end), c.value);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(_wtol(U(c.s), nullptr), c.value);
    unsigned short* e = nullptr;
    EXPECT_EQ(_vcstol(U(c.s), &e, 10), c.value);
    EXPECT_EQ(e, U(c.s) + c.end);
  }
}

TEST(VWCharTest, HexadecimalParsingAndOtherBases) {
  const struct {
    const char16_t* s;
    // Holds the 32-bit result sign-extended: 0xDEADBEEF becomes 3735928559 - 4294967296 =
    // -559038737 even where long has 64 bits. No minus sign or 0x prefix is accepted, so 0x10
    // stops after its first 0.
    long value;
    int end;
  } cases[] = {
      {u"ff", 255, 2},  {u"1aZ", 26, 2},   {u"DEADbeef", static_cast<int32_t>(0xDEADBEEFu), 8},
      {u"-1", 0, 0},    {u"0x10", 0, 1},   {u"", 0, 0},
      {u"100000001", 1, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(U(c.s)).size());
    unsigned short* e = nullptr;
    EXPECT_EQ(_vcstol(U(c.s), &e, 16), c.value);
    EXPECT_EQ(e, U(c.s) + c.end);
  }
  // Base 8 is not parsed: the call returns 0 and leaves the end pointer alone, which shows because
  // the sentinel lies outside the string.
  unsigned short sentinel = 0;
  unsigned short* e = &sentinel;
  EXPECT_EQ(_vcstol(U(u"77"), &e, 8), 0);
  EXPECT_EQ(e, &sentinel);
  EXPECT_EQ(_vcstol(U(u"77"), nullptr, 16), 0x77);
}

TEST(VWCharTest, NarrowCase) {
  char s[] = "aZ9\xd6\xd0[mQ";
  EXPECT_EQ(V_strupr(s), s);
  EXPECT_STREQ(s, "AZ9\xd6\xd0[MQ");
  EXPECT_EQ(V_strlwr(s), s);
  EXPECT_STREQ(s, "az9\xd6\xd0[mq");
}

TEST(VWCharTest, NarrowCompare) {
  const struct {
    const char* a;
    const char* b;
    // Here a letter is folded even against a non-letter, so A against [ gives 97 - 91 = 6, unlike
    // the wide version. Bytes count as signed: 0xd6 is -42, and -42 - 97 = -139.
    int expected;
  } cases[] = {
      {"abc", "ABC", 0}, {"abc", "abd", -1}, {"", "", 0},     {"", "b", -'b'},
      {"b", "", 'b'},    {"A", "[", 'a' - '['}, {"\xd6", "a", static_cast<signed char>(0xd6) - 'a'},
      {"ab", "abc", -'c'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(V_stricmp(c.a, c.b), c.expected);
  }
  const struct {
    const char* a;
    const char* b;
    // Only the sign is checked. The bytes are passed as unsigned, so 0xd6 is 214 and ranks above
    // a, the reverse of V_stricmp.
    int n, sign;
  } ncases[] = {
      {"abcX", "ABCy", 3, 0}, {"abcX", "ABCy", 4, -1}, {"b", "A", 1, 1}, {"ab", "ab", 9, 0},
      {"ab", "abc", 9, -1},   {"\xd6", "a", 1, 1},     {"x", "y", 0, 0},
  };
  for (const auto& c : ncases) {
    SCOPED_TRACE(c.a);
    const int r = _strnicmp(reinterpret_cast<const unsigned char*>(c.a), reinterpret_cast<const unsigned char*>(c.b),
                            c.n);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

TEST(VWCharTest, NarrowReverseKeepsDoubleBytePairs) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcd", "dcba"},
      {"x\xd6\xd0y", "y\xd6\xd0x"},
      {"", ""},
      {"a\xd6", "\xd6" "a"},            // lead byte at the end stands alone
      {"\xd6\xd0\xce\xc4", "\xce\xc4\xd6\xd0"},
      {"\xd6" "a", "\xd6" "a"},          // a lead byte takes the next byte along
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    char buf[16];
    std::strcpy(buf, c.in);
    // Success is reported as the buffer's own address in integer form, which leaves 0 free to mean
    // failure.
    EXPECT_EQ(V_strrev(buf), reinterpret_cast<intptr_t>(buf));
    EXPECT_STREQ(buf, c.out);
  }
}

TEST(VWCharTest, NarrowReverseFailsWithoutScratch) {
  char buf[] = "abc";
  {
    // While this object lives the reversal cannot get its scratch memory, and it must then return
    // 0 with the text unchanged.
    _mirvo_vi::CVMemFailureScopeForTesting fail(1);
    EXPECT_EQ(V_strrev(buf), 0);
  }
  EXPECT_STREQ(buf, "abc");
}

}  // namespace
