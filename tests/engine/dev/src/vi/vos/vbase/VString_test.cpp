// CVString: construction, storage blocks, assignment, access, comparison,
// search and extraction.
#include "vi/vos/VString.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "VString_testutil.h"
#include "vi/vos/VCMMap.h"

namespace _mirvo_vi {
namespace {

using vstring_test::Capacity;
using vstring_test::TailIsZero;
using vstring_test::Text;
using vstring_test::W;

#if __SIZEOF_POINTER__ == 4
// Pins down how CVString manages its storage and what its operations return at their edges. A
// string either has no block, and its text pointer is null, or owns one whose length and capacity
// are kept apart: truncating lowers the length and leaves the capacity. Most tests therefore check
// text, capacity and pointer together, using Text, Capacity and TailIsZero. Make builds the two
// kinds of empty string, without storage and with a zero-length block, because comparison treats
// them differently.
static_assert(sizeof(CVString) == 8, "vtable + text pointer on the target");
#endif
static_assert(sizeof(CVStringData) == 8, "length, capacity");

TEST(CVStringDataTest, ConstructorZeroesBothFields) {
  CVStringData d;
  EXPECT_EQ(d.nDataLength, 0);
  EXPECT_EQ(d.nAllocLength, 0);
}

// --- Construction -------------------------------------------------------------

TEST(CVStringTest, EmptySourcesGiveNoStorage) {
  const CVString fromDefault;
  const CVString fromNull8(static_cast<const char*>(nullptr));
  const CVString fromEmpty8("");
  const CVString fromNull16(static_cast<const unsigned short*>(nullptr));
  const CVString fromEmpty16(W(u""));
  // Null and empty sources of either width must end like the default constructor, with no block.
  // Code that tests the pointer for null relies on this.
  for (const CVString* s : {&fromDefault, &fromNull8, &fromEmpty8, &fromNull16, &fromEmpty16}) {
    EXPECT_EQ(static_cast<const unsigned short*>(*s), nullptr);
    EXPECT_EQ(s->GetLength(), 0);
    EXPECT_EQ(s->GetCharCount(), 0);
    EXPECT_TRUE(s->IsEmpty());
  }
}

TEST(CVStringTest, SixteenBitTextGetsAnExactZeroFilledBlock) {
  const struct {
    const char16_t* text;
    int length;
  } cases[] = {
      {u"a", 1},
      {u"abc", 3},
      {u"\xD83D\xDE00", 2},       // paired surrogates: two units
      {u"\xDC00x\xD800", 3},      // lone surrogates are kept as units
      {u"\x4E2D\x6587 ok", 5},
  };
  for (const auto& c : cases) {
    // The trace shows the raw bytes of the text, two for each unit, so the byte count is twice the
    // length.
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(c.text), 2 * c.length));
    const CVString s(W(c.text));
    EXPECT_EQ(s.GetLength(), c.length);
    EXPECT_EQ(Capacity(s), c.length);
    EXPECT_EQ(Text(s), std::u16string(c.text));
    EXPECT_TRUE(TailIsZero(s));
  }
}

TEST(CVStringTest, AsciiEightBitTextConvertsOneUnitPerByte) {
  const CVString s("Hello, 1");
  EXPECT_EQ(Text(s), u"Hello, 1");
  EXPECT_EQ(Capacity(s), 8);
  EXPECT_TRUE(TailIsZero(s));
}

// Code page 0 text needs the tables the embedding engine loads.
class CVStringCodePageTest : public ::testing::Test {
 protected:
  // The tables are loaded for each test and dropped after it, so the tests in this fixture don't
  // depend on their order.
  void SetUp() override { CVCMMap::GlobalInit(); }
  void TearDown() override { CVCMMap::GlobalUnInit(); }
};

TEST_F(CVStringCodePageTest, DoubleByteTextKeepsByteCountAsCapacity) {
  // D2 BB is U+4E00, D6 D0 is U+4E2D: 5 bytes, 3 units.
  const CVString s("\xD2\xBB" "a" "\xD6\xD0");
  EXPECT_EQ(s.GetLength(), 3);
  // Capacity follows the byte count, not the converted length: 5 bytes give room for 5 units, of
  // which 3 are used and the other 2 must stay zero.
  EXPECT_EQ(Capacity(s), 5);
  EXPECT_EQ(Text(s), u"\x4E00" u"a" u"\x4E2D");
  EXPECT_TRUE(TailIsZero(s));
}

TEST_F(CVStringCodePageTest, EightBitCompareFindAndAppendConvert) {
  CVString s(W(u"\x4E00" u"x"));
  EXPECT_EQ(s.Compare("\xD2\xBB" "x"), 0);
  EXPECT_EQ(s.CompareNoCase("\xD2\xBB" "X"), 0);
  // The index counts units, not bytes: "x" is unit 1, although it would be byte 2 in the 8-bit
  // form.
  EXPECT_EQ(s.Find("x"), 1);
  s += "\xD6\xD0";
  EXPECT_EQ(Text(s), u"\x4E00" u"x" u"\x4E2D");
  EXPECT_EQ(Capacity(s), 4);  // old length 2 + 2 bytes
  EXPECT_EQ(s.GetLength(), 3);
}

TEST(CVStringTest, CodePageZeroBeforeTablesKeepsOnlyAscii) {
  // Unloads the tables in case an earlier test left them loaded. Without them the two bytes D2 BB
  // yield nothing and only "a" is kept, while the capacity is still the 3 source bytes.
  CVCMMap::GlobalUnInit();
  const CVString s("\xD2\xBB" "a");
  EXPECT_EQ(Text(s), u"a");
  EXPECT_EQ(Capacity(s), 3);
}

TEST(CVStringTest, CopyIsDeepAndExact) {
  CVString a(W(u"abc"));
  const CVString b(a);
  EXPECT_NE(static_cast<const unsigned short*>(a), static_cast<const unsigned short*>(b));
  // Writing to the source after the copy shows that the two strings don't share a block.
  a.SetAt(0, 'z');
  EXPECT_EQ(Text(b), u"abc");
  EXPECT_EQ(Capacity(b), 3);
}

TEST(CVStringTest, CopyOfZeroLengthStorageHasNoStorage) {
  CVString a(W(u"abc"));
  // A zero at index 0 drops the length to 0 but keeps the block, which gives a source that is
  // empty yet has a non-null pointer. Its copy must not inherit a block.
  a.SetAt(0, 0);
  ASSERT_NE(static_cast<const unsigned short*>(a), nullptr);
  const CVString b(a);
  EXPECT_EQ(static_cast<const unsigned short*>(b), nullptr);
}

TEST(CVStringTest, CopyTakesTheLengthNotAShorterCapacity) {
  CVString a(W(u"abcdef"));
  a.SetAt(2, 0);  // length 2, capacity 6
  const CVString b(a);
  EXPECT_EQ(Text(b), u"ab");
  EXPECT_EQ(Capacity(b), 2);
}

TEST(CVStringTest, MoveTakesTheBlock) {
  CVString a(W(u"abc"));
  // Remembers the address, because equal text alone could not tell a move from a copy. The same
  // block must travel from a to b and on to c, leaving each source with a null pointer so that
  // only one string owns it.
  const unsigned short* block = a;
  CVString b(std::move(a));
  EXPECT_EQ(static_cast<const unsigned short*>(b), block);
  EXPECT_EQ(static_cast<const unsigned short*>(a), nullptr);  // NOLINT(bugprone-use-after-move)
  CVString c;
  c = std::move(b);
  EXPECT_EQ(static_cast<const unsigned short*>(c), block);
  EXPECT_EQ(static_cast<const unsigned short*>(b), nullptr);  // NOLINT(bugprone-use-after-move)
}

// --- Assignment -----------------------------------------------------------------

TEST(CVStringTest, AssignmentReusesABlockThatIsBigEnough) {
  CVString s(W(u"abcdef"));
  const unsigned short* block = s;
  const CVString xy(W(u"xy"));
  // Two units fit the capacity of 6, so the block and its capacity stay. The units left over from
  // "abcdef" must be cleared, which TailIsZero checks.
  s = xy;
  EXPECT_EQ(static_cast<const unsigned short*>(s), block);
  EXPECT_EQ(Text(s), u"xy");
  EXPECT_EQ(Capacity(s), 6);
  EXPECT_TRUE(TailIsZero(s));

  s = W(u"pqr");
  EXPECT_EQ(static_cast<const unsigned short*>(s), block);
  EXPECT_EQ(Text(s), u"pqr");
  EXPECT_EQ(Capacity(s), 6);
  EXPECT_TRUE(TailIsZero(s));
}

TEST(CVStringTest, AssignmentOfLongerTextMakesAnExactBlock) {
  CVString s(W(u"ab"));
  const CVString longer(W(u"abcdefg"));
  // Seven units don't fit the capacity of 2, so a new block of exactly 7 is made, with no spare
  // room for later growth.
  s = longer;
  EXPECT_EQ(Text(s), u"abcdefg");
  EXPECT_EQ(Capacity(s), 7);
  s = W(u"0123456789");
  EXPECT_EQ(Capacity(s), 10);
  EXPECT_EQ(Text(s), u"0123456789");
}

TEST(CVStringTest, AssignmentOfEmptyFreesStorage) {
  CVString s(W(u"abc"));
  s = CVString();
  EXPECT_EQ(static_cast<const unsigned short*>(s), nullptr);
  s = W(u"abc");
  s = W(u"");
  EXPECT_EQ(static_cast<const unsigned short*>(s), nullptr);
  s = W(u"abc");
  s = static_cast<const unsigned short*>(nullptr);
  EXPECT_EQ(static_cast<const unsigned short*>(s), nullptr);
  s = W(u"abc");
  s = "";
  EXPECT_EQ(static_cast<const unsigned short*>(s), nullptr);
}

TEST(CVStringTest, SelfAssignmentChangesNothing) {
  CVString s(W(u"abc"));
  const unsigned short* block = s;
  CVString& alias = s;
  // Assigning through a reference is still self-assignment. The block must not be released first,
  // since it is also the source.
  s = alias;
  EXPECT_EQ(static_cast<const unsigned short*>(s), block);
  EXPECT_EQ(Text(s), u"abc");
}

TEST(CVStringTest, AssigningItsOwnTailIsSafe) {
  CVString s(W(u"abcdef"));
  // GetBuffer(2) points into the string's own block, so source and destination overlap. The four
  // units "cdef" move to the front and the last two of the six are cleared. Freeing the block or
  // clearing it before the copy would destroy the source.
  s = static_cast<const unsigned short*>(s.GetBuffer(2));
  EXPECT_EQ(Text(s), u"cdef");
  EXPECT_EQ(Capacity(s), 6);
  EXPECT_TRUE(TailIsZero(s));
}

TEST(CVStringTest, EightBitAssignmentSwapsInANewBlock) {
  CVString s(W(u"abcdef"));
  // Unlike 16-bit text, 8-bit text doesn't reuse the block of 6: the converted text arrives in its
  // own block of 2, which replaces the old one.
  s = "xy";
  EXPECT_EQ(Text(s), u"xy");
  EXPECT_EQ(Capacity(s), 2);
}

// --- Access ---------------------------------------------------------------------

TEST(CVStringTest, GetAtChecksBounds) {
  const CVString s(W(u"abc"));
  const struct {
    int i;
    unsigned short expected;
  } cases[] = {{-1, 0}, {0, 'a'}, {2, 'c'}, {3, 0}, {100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(s.GetAt(c.i), c.expected);
  }
  EXPECT_EQ(CVString().GetAt(0), 0);
  EXPECT_EQ(s[1], 'b');
  EXPECT_EQ(CVString()[0], 0);
}

TEST(CVStringTest, SetAtZeroTruncatesTheLength) {
  CVString s(W(u"abc"));
  // The zero becomes the new end of the text: the length goes from 3 to 1 while the capacity stays
  // 3.
  s.SetAt(1, 0);
  EXPECT_EQ(s.GetLength(), 1);
  EXPECT_EQ(Text(s), u"a");
  EXPECT_EQ(Capacity(s), 3);
  s.SetAt(0, 0);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_TRUE(s.IsEmpty());
  // IsEmpty goes by the length, so it is true here although the block is still owned. Only Empty
  // or an empty assignment gives a null pointer.
  EXPECT_NE(static_cast<const unsigned short*>(s), nullptr);
}

TEST(CVStringTest, SetAtOutsideTheLengthDoesNothing) {
  CVString s(W(u"abc"));
  // Index 3 is where the terminator sits. Writing there would leave the text without an end, so
  // the call is ignored, as it is for a negative index.
  s.SetAt(3, 'x');
  s.SetAt(-1, 'x');
  EXPECT_EQ(Text(s), u"abc");
  EXPECT_TRUE(TailIsZero(s));
  CVString none;
  none.SetAt(0, 'x');
  EXPECT_EQ(static_cast<const unsigned short*>(none), nullptr);
  s.SetAt(1, 0x4E2D);
  EXPECT_EQ(Text(s), u"a\x4E2D" u"c");
}

TEST(CVStringTest, EmptyFreesStorage) {
  CVString s(W(u"abc"));
  s.Empty();
  EXPECT_EQ(static_cast<const unsigned short*>(s), nullptr);
  // A second call on a string without storage must do nothing.
  s.Empty();
}

TEST(CVStringTest, GetBufferNeverAllocates) {
  CVString none;
  EXPECT_EQ(none.GetBuffer(0), nullptr);
  EXPECT_EQ(static_cast<const unsigned short*>(none), nullptr);
  CVString s(W(u"abc"));
  // The argument is an offset in units, not a minimum size: 2 gives a pointer to the third unit.
  // Callers who need room must use GetBufferSetLength.
  EXPECT_EQ(s.GetBuffer(2), static_cast<unsigned short*>(s) + 2);
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 3);
}

TEST(CVStringTest, GetBufferSetLengthKeepsAPrefix) {
  // Shrinking cuts the text and growing pads it with zeros, so "ab" with 5 becomes "ab" and three
  // zero units. A count of zero or less frees the storage and returns null.
  const struct {
    const char16_t* before;
    int n;
    const char16_t* after;  // null: no storage left
  } cases[] = {
      {u"abcdef", 4, u"abcd"},
      {u"ab", 5, u"ab\0\0\0"},
      {u"", 3, u"\0\0\0"},
      {u"abcdef", 0, nullptr},
      {u"abcdef", -2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    CVString s(W(c.before));
    unsigned short* p = s.GetBufferSetLength(c.n);
    if (c.after == nullptr) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(static_cast<const unsigned short*>(s), nullptr);
      EXPECT_EQ(s.GetLength(), 0);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, static_cast<unsigned short*>(s));
    EXPECT_EQ(s.GetLength(), c.n);
    EXPECT_EQ(Capacity(s), c.n);
    // The length is passed explicitly because the expected text may contain zeros, and the usual
    // constructor would stop at the first one.
    EXPECT_EQ(Text(s), std::u16string(c.after, static_cast<size_t>(c.n)));
    EXPECT_EQ(p[c.n], 0);
  }
}

TEST(CVStringTest, GetBufferSetLengthKeepsItsLengthAfterShortWrites) {
  CVString s;
  unsigned short* p = s.GetBufferSetLength(8);
  ASSERT_NE(p, nullptr);
  p[0] = 'h';
  p[1] = 'i';
  s.ReleaseBuffer();
  // ReleaseBuffer doesn't measure the text again, so the length stays 8 although only two units
  // were written. Code that goes by the length sees six zeros after "hi".
  EXPECT_EQ(s.GetLength(), 8);
  EXPECT_EQ(s.Compare(W(u"hi")), 0);  // terminator-driven
}

// --- Comparison ----------------------------------------------------------------

enum class Kind { kNone, kZeroLength, kText };

// Builds a string in the wanted state. For kZeroLength the text argument is ignored: "zz" gets a
// block of two, then the zero at index 0 drops the length and leaves the block in place.
CVString Make(Kind kind, const char16_t* text) {
  if (kind == Kind::kNone) return CVString();
  CVString s(W(kind == Kind::kZeroLength ? u"zz" : text));
  if (kind == Kind::kZeroLength) s.SetAt(0, 0);
  return s;
}

// Compare gives only -1, 0 or 1, while CompareNoCase gives the difference of the first units that
// differ. "ab" against "abc" meets the terminator: 0 - 99 = -99. A letter isn't folded against a
// non-letter: 'A' and '[' give 65 - 91 = -26, but 'a' and '[' give 97 - 91 = 6. Units count as
// unsigned, so 0xFFFF is greater than 'a'.
TEST(CVStringTest, CompareWithSixteenBitText) {
  const struct {
    Kind kind;
    const char16_t* self;
    const char16_t* arg;
    int compare;
    int compareNoCase;
  } cases[] = {
      {Kind::kText, u"a", u"", 1, 1},
      {Kind::kText, u"a", nullptr, 1, 1},
      {Kind::kNone, nullptr, u"", 0, 0},
      {Kind::kNone, nullptr, nullptr, 0, 0},
      {Kind::kZeroLength, nullptr, u"", 0, 0},
      {Kind::kNone, nullptr, u"b", 1, 1},       // no storage compares greater
      {Kind::kZeroLength, nullptr, u"b", -1, -98},
      {Kind::kText, u"abc", u"abc", 0, 0},
      {Kind::kText, u"abc", u"abd", -1, -1},
      {Kind::kText, u"abd", u"abc", 1, 1},
      {Kind::kText, u"abc", u"ABD", 1, -1},
      {Kind::kText, u"ABC", u"abc", -1, 0},
      {Kind::kText, u"a", u"[", 1, 6},
      {Kind::kText, u"A", u"[", -1, -26},
      {Kind::kText, u"ab", u"abc", -1, -99},
      {Kind::kText, u"\xD83D\xDE00", u"\xD83D", 1, 0xDE00},
      {Kind::kText, u"\xFFFF", u"a", 1, 0xFFFF - 'a'},
  };
  for (const auto& c : cases) {
    // The first unit of the argument labels the case, with -1 standing for a null argument, which
    // must not be read.
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " / "
                                    << (c.arg ? static_cast<int>(c.arg[0]) : -1));
    const CVString s = Make(c.kind, c.self);
    EXPECT_EQ(s.Compare(W(c.arg)), c.compare);
    EXPECT_EQ(s.CompareNoCase(W(c.arg)), c.compareNoCase);
  }
}

// Here a string without storage sorts before "b", while the text overload puts it after. Changing
// an argument from text to CVString can therefore turn the sign round. The two kinds of empty
// string compare equal.
TEST(CVStringTest, CompareWithAString) {
  const struct {
    Kind selfKind;
    const char16_t* self;
    Kind argKind;
    const char16_t* arg;
    int compare;
    int compareNoCase;
  } cases[] = {
      {Kind::kNone, nullptr, Kind::kNone, nullptr, 0, 0},
      {Kind::kZeroLength, nullptr, Kind::kNone, nullptr, 0, 0},
      {Kind::kNone, nullptr, Kind::kText, u"b", -1, -1},  // unlike the text form
      {Kind::kText, u"b", Kind::kNone, nullptr, 1, 1},
      {Kind::kText, u"b", Kind::kZeroLength, nullptr, 1, 1},
      {Kind::kText, u"abc", Kind::kText, u"ABC", 1, 0},
      {Kind::kText, u"abc", Kind::kText, u"abd", -1, -1},
      {Kind::kText, u"a", Kind::kText, u"[", 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.selfKind) << " vs "
                                    << static_cast<int>(c.argKind));
    const CVString s = Make(c.selfKind, c.self);
    const CVString o = Make(c.argKind, c.arg);
    EXPECT_EQ(s.Compare(o), c.compare);
    EXPECT_EQ(s.CompareNoCase(o), c.compareNoCase);
  }
}

TEST(CVStringTest, CompareWithEightBitText) {
  const CVString a(W(u"abc"));
  EXPECT_EQ(a.Compare("abc"), 0);
  EXPECT_EQ(a.Compare("abd"), -1);
  EXPECT_EQ(a.Compare(""), 1);
  EXPECT_EQ(a.Compare(static_cast<const char*>(nullptr)), 1);
  EXPECT_EQ(CVString().Compare(""), 0);
  // The 8-bit form follows the 16-bit text form: no storage compares greater than "b".
  EXPECT_EQ(CVString().Compare("b"), 1);
  EXPECT_EQ(a.CompareNoCase("ABC"), 0);
  EXPECT_EQ(a.CompareNoCase("ABD"), -1);
}

// --- Search --------------------------------------------------------------------

TEST(CVStringTest, FindUnit) {
  // A negative start counts as 0, so 'b' from -5 is found at 1. A start equal to the length finds
  // nothing, and a lone surrogate is matched like other units.
  const struct {
    const char16_t* text;
    int ch;
    int start;
    int expected;
  } cases[] = {
      {u"abcabc", 'b', 0, 1},  {u"abcabc", 'b', 2, 4},  {u"abcabc", 'b', -5, 1},
      {u"abcabc", 'c', 5, 5},  {u"abcabc", 'c', 6, -1}, {u"abcabc", 'x', 0, -1},
      {u"", 'a', 0, -1},       {u"a\xDC00" u"b", 0xDC00, 0, 1},
      {u"a", 'a', 0, 0},       {u"a", 'a', 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ch << " from " << c.start);
    EXPECT_EQ(CVString(W(c.text)).Find(c.ch, c.start), c.expected);
  }
  EXPECT_EQ(CVString(W(u"abab")).Find('b'), 1);
}

TEST(CVStringTest, FindText) {
  // "abc" from 4 fails because only two units are left. An empty 16-bit pattern matches at the
  // start position, so from 2 the result is 2, but a null pattern gives -1.
  const struct {
    const char16_t* text;
    const char16_t* sub;
    int start;
    int expected;
  } cases[] = {
      {u"abcabc", u"ca", 0, 2},   {u"abcabc", u"bc", 2, 4},  {u"abcabc", u"bc", -3, 1},
      {u"abcabc", u"abc", 4, -1}, {u"abcabc", u"c", 6, -1},  {u"abcabc", u"c", 7, -1},
      {u"abcabc", nullptr, 0, -1}, {u"abcabc", u"", 2, 2},   {u"", u"a", 0, -1},
      {u"x\xD83D\xDE00", u"\xDE00", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.start);
    EXPECT_EQ(CVString(W(c.text)).Find(W(c.sub), c.start), c.expected);
  }
  const CVString s(W(u"abcabc"));
  EXPECT_EQ(s.Find("ca"), 2);
  EXPECT_EQ(s.Find("bc", 2), 4);
  EXPECT_EQ(s.Find(""), -1);  // converts to a string without storage
  EXPECT_EQ(s.Find(static_cast<const char*>(nullptr)), -1);
}

TEST(CVStringTest, ReverseFindAndFindOneOf) {
  const CVString s(W(u"abcabc"));
  EXPECT_EQ(s.ReverseFind('b'), 4);
  EXPECT_EQ(s.ReverseFind('a'), 3);
  EXPECT_EQ(s.ReverseFind('x'), -1);
  EXPECT_EQ(CVString().ReverseFind('a'), -1);
  // The result is the first position in the string that holds a unit of the set, not the order
  // within the set: 'x' doesn't occur, and 'c' is first at 2.
  EXPECT_EQ(s.FindOneOf(W(u"xc")), 2);
  EXPECT_EQ(s.FindOneOf(W(u"xyz")), -1);
  EXPECT_EQ(s.FindOneOf(W(u"")), -1);
  EXPECT_EQ(s.FindOneOf(nullptr), -1);
  EXPECT_EQ(CVString().FindOneOf(W(u"a")), -1);
}

// --- Extraction ----------------------------------------------------------------

TEST(CVStringTest, MidLeftRight) {
  const CVString six(W(u"abcdef"));
  const CVString abc(W(u"abc"));
  const struct {
    const char* what;
    // The results are computed while the table is built, and kept by value so that their storage
    // can be checked later.
    CVString result;
    const char16_t* expected;
  } cases[] = {
      {"Mid(5,3)", six.Mid(5, 3), u"f"},
      {"Mid(6,1)", six.Mid(6, 1), u""},
      {"Mid(1,2)", six.Mid(1, 2), u"bc"},
      {"Mid(2,100)", six.Mid(2, 100), u"cdef"},
      {"Mid(0,0)", six.Mid(0, 0), u""},
      {"Mid(0,-1)", six.Mid(0, -1), u""},
      {"Mid(3)", six.Mid(3), u"def"},
      {"Mid(0)", six.Mid(0), u"abcdef"},
      {"Mid(6)", six.Mid(6), u""},
      {"Mid(9)", six.Mid(9), u""},
      {"Left(2)", six.Left(2), u"ab"},
      {"Left(10)", six.Left(10), u"abcdef"},
      {"Left(-1)", six.Left(-1), u""},
      {"Right(10)", abc.Right(10), u"abc"},
      {"Right(3)", abc.Right(3), u"abc"},
      {"Right(2)", abc.Right(2), u"bc"},
      {"Right(0)", abc.Right(0), u""},
      {"Right(-1)", abc.Right(-1), u""},
      {"empty.Mid(0,1)", CVString().Mid(0, 1), u""},
      {"empty.Right(1)", CVString().Right(1), u""},
      {"pair split", CVString(W(u"\xD83D\xDE00")).Mid(1, 1), u"\xDE00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Text(c.result), std::u16string(c.expected));
    // An empty result must have no block at all, even when the source has one. Other results get a
    // block of just their own length, so Mid(2,100) on six units is cut to the 4 available and has
    // capacity 4.
    if (c.expected[0] == 0) {
      EXPECT_EQ(static_cast<const unsigned short*>(c.result), nullptr);
    } else {
      EXPECT_EQ(Capacity(c.result), c.result.GetLength());  // exact block
    }
  }
  EXPECT_EQ(Text(six), u"abcdef");
}

}  // namespace
}  // namespace _mirvo_vi
