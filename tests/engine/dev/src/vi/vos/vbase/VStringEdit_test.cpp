// CVString: concatenation, editing in place (case, trimming, Replace, Delete,
// Insert), ConvertToInt and CVStringHash.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "VString_testutil.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {
namespace {

using vstring_test::Capacity;
using vstring_test::TailIsZero;
using vstring_test::Text;
using vstring_test::W;

// Exposes the storage pointer through the implicit conversion. Null means that the string owns no
// storage, which Text alone cannot tell from a string of length 0. The pointer is borrowed from s
// and may go stale once s is edited.
const unsigned short* Ptr(const CVString& s) { return s; }

// --- Concatenation ---------------------------------------------------------------

TEST(CVStringConcatTest, AppendStringMakesAnExactBlock) {
  CVString s(W(u"ab"));
  s += CVString(W(u"cd"));
  EXPECT_EQ(Text(s), u"abcd");
  // The capacity equals the new length, 2 + 2 = 4, with no spare room, so a further append has to
  // find new space.
  EXPECT_EQ(Capacity(s), 4);
  s += CVString();
  EXPECT_EQ(Text(s), u"abcd");
  // Source and destination are the same text here, so the old units must still be readable while
  // the doubled text is built.
  s += s;  // appending itself
  EXPECT_EQ(Text(s), u"abcdabcd");
  EXPECT_EQ(Capacity(s), 8);

  CVString empty;
  empty += CVString(W(u"xy"));
  EXPECT_EQ(Text(empty), u"xy");
}

TEST(CVStringConcatTest, AppendUnitAndTexts) {
  CVString s;
  s += static_cast<unsigned short>('a');
  EXPECT_EQ(Text(s), u"a");
  EXPECT_EQ(Capacity(s), 1);
  // The two halves of a surrogate pair are appended one by one. Each counts as a unit of its own,
  // so the length and capacity become 3, not 2.
  s += static_cast<unsigned short>(0xD83D);
  s += static_cast<unsigned short>(0xDE00);
  EXPECT_EQ(Text(s), u"a\xD83D\xDE00");
  EXPECT_EQ(Capacity(s), 3);

  s += W(u"bc");
  EXPECT_EQ(Text(s), u"a\xD83D\xDE00" u"bc");
  EXPECT_EQ(Capacity(s), 5);
  s += W(u"");
  // A null text is accepted like an empty one and adds nothing, for wide and narrow text alike.
  s += static_cast<const unsigned short*>(nullptr);
  EXPECT_EQ(s.GetLength(), 5);

  s += "de";
  EXPECT_EQ(Text(s), u"a\xD83D\xDE00" u"bcde");
  EXPECT_EQ(Capacity(s), 7);
  s += "";
  s += static_cast<const char*>(nullptr);
  EXPECT_EQ(s.GetLength(), 7);
  EXPECT_TRUE(TailIsZero(s));

  CVString e;
  e += "xy";
  EXPECT_EQ(Text(e), u"xy");
}

TEST(CVStringConcatTest, FreeOperatorsCopyTheLeftSide) {
  const CVString ab(W(u"ab"));
  const CVString cd(W(u"cd"));
  EXPECT_EQ(Text(ab + cd), u"abcd");
  EXPECT_EQ(Text(ab + "cd"), u"abcd");
  EXPECT_EQ(Text(ab + W(u"cd")), u"abcd");
  EXPECT_EQ(Text("ab" + cd), u"abcd");
  EXPECT_EQ(Text(W(u"ab") + cd), u"abcd");
  EXPECT_EQ(Text(CVString() + CVString()), u"");
  // The operands are const and the result is a separate string, so ab must be unchanged after
  // taking part in the sums above.
  EXPECT_EQ(Text(ab), u"ab");
}

// --- Case and order ---------------------------------------------------------------

TEST(CVStringEditTest, CaseAndReverseTouchOnlyWhatTheySay) {
  // Just the ASCII letters may change case. The character [ directly follows Z in the code table,
  // so it catches a range that reaches one too far, and U+00E9 catches a conversion that goes
  // beyond ASCII.
  CVString s(W(u"aBz\x00E9\x4E2D[1"));
  s.MakeUpper();
  EXPECT_EQ(Text(s), u"ABZ\x00E9\x4E2D[1");
  s.MakeLower();
  EXPECT_EQ(Text(s), u"abz\x00E9\x4E2D[1");
  s.MakeReverse();
  EXPECT_EQ(Text(s), u"1[\x4E2D\x00E9zba");

  CVString pair(W(u"a\xD83D\xDE00"));
  // The halves of the pair end up in the wrong order, so reversing text with characters outside
  // the basic plane does not keep them intact.
  pair.MakeReverse();  // unit by unit
  EXPECT_EQ(Text(pair), u"\xDE00\xD83D" u"a");

  CVString none;
  none.MakeUpper();
  none.MakeLower();
  none.MakeReverse();
  // Editing a string without storage must not allocate any.
  EXPECT_EQ(Ptr(none), nullptr);
}

// --- Trimming ---------------------------------------------------------------------

enum class Trim { kLeftSpace, kRightSpace, kLeftUnit, kRightUnit, kLeftSet, kRightSet };

// Maps a table row to one of the six trim calls. The unit matters to the two unit cases and the
// set to the two set cases; the other rows carry fillers of 0 and null.
void Apply(CVString& s, Trim how, unsigned char unit, const char16_t* set) {
  switch (how) {
    case Trim::kLeftSpace: s.TrimLeft(); break;
    case Trim::kRightSpace: s.TrimRight(); break;
    case Trim::kLeftUnit: s.TrimLeft(unit); break;
    case Trim::kRightUnit: s.TrimRight(unit); break;
    case Trim::kLeftSet: s.TrimLeft(W(set)); break;
    case Trim::kRightSet: s.TrimRight(W(set)); break;
  }
}

TEST(CVStringEditTest, Trims) {
  const struct {
    Trim how;
    const char16_t* before;
    // The comparison covers the full 16 bits: 0xE9 trims U+00E9 but must leave U+01E9, which has
    // the same low byte.
    unsigned char unit;
    // Units of the set are matched one at a time and in no particular order, so a set of D800 DC00
    // also trims text that starts with DC00 D800. An empty or null set trims nothing.
    const char16_t* set;
    const char16_t* after;  // null: storage freed
  } cases[] = {
      {Trim::kLeftSpace, u"\tx", 0, nullptr, u"\tx"},  // only U+0020 is white space
      {Trim::kLeftSpace, u"  x ", 0, nullptr, u"x "},
      {Trim::kLeftSpace, u"x", 0, nullptr, u"x"},
      {Trim::kLeftSpace, u"   ", 0, nullptr, nullptr},
      {Trim::kLeftSpace, u"\x3000x", 0, nullptr, u"\x3000x"},
      {Trim::kRightSpace, u"x  ", 0, nullptr, u"x"},
      {Trim::kRightSpace, u" x\t", 0, nullptr, u" x\t"},
      {Trim::kRightSpace, u" ", 0, nullptr, nullptr},
      {Trim::kLeftUnit, u"xxab", 'x', nullptr, u"ab"},
      {Trim::kLeftUnit, u"\x00E9\x01E9", 0xE9, nullptr, u"\x01E9"},
      {Trim::kLeftUnit, u"\x01E9", 0xE9, nullptr, u"\x01E9"},
      {Trim::kLeftUnit, u"aaa", 'a', nullptr, nullptr},
      {Trim::kRightUnit, u"abxx", 'x', nullptr, u"ab"},
      {Trim::kRightUnit, u"xab", 'x', nullptr, u"xab"},
      {Trim::kLeftSet, u"-+a-", 0, u"+-", u"a-"},
      {Trim::kLeftSet, u"\xDC00\xD800z", 0, u"\xD800\xDC00", u"z"},
      {Trim::kLeftSet, u"-a", 0, u"", u"-a"},
      {Trim::kLeftSet, u"-a", 0, nullptr, u"-a"},
      {Trim::kLeftSet, u"+-", 0, u"+-", nullptr},
      {Trim::kRightSet, u"-a+-", 0, u"+-", u"-a"},
      {Trim::kRightSet, u"a-", 0, u"", u"a-"},
      {Trim::kRightSet, u"a-", 0, nullptr, u"a-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.how) << " on "
                                    << std::string(c.before, c.before + 1));
    CVString s(W(c.before));
    // Address and capacity are noted before the trim, because the checks below compare them with
    // those afterwards: trimming moves the text within its block and does not allocate.
    const unsigned short* block = s;
    const int capacity = Capacity(s);
    Apply(s, c.how, c.unit, c.set);
    // Trimming away the last unit frees the storage, so there is no text or capacity left to
    // compare.
    if (c.after == nullptr) {
      EXPECT_EQ(Ptr(s), nullptr);
      continue;
    }
    EXPECT_EQ(Text(s), std::u16string(c.after));
    EXPECT_EQ(Ptr(s), block);             // the block is reused
    EXPECT_EQ(Capacity(s), capacity);     // and keeps its capacity
    EXPECT_TRUE(TailIsZero(s));
  }
}

TEST(CVStringEditTest, TrimsOnEmptyStringsDoNothing) {
  CVString s;
  s.TrimLeft();
  s.TrimRight();
  s.TrimLeft('a');
  s.TrimRight('a');
  s.TrimLeft(W(u"a"));
  s.TrimRight(W(u"a"));
  EXPECT_EQ(Ptr(s), nullptr);
}

// --- Replace ---------------------------------------------------------------------

TEST(CVStringEditTest, ReplaceUnit) {
  CVString s(W(u"abca"));
  EXPECT_EQ(s.Replace('a', 'x'), 2);
  EXPECT_EQ(Text(s), u"xbcx");
  // Replacing a unit by itself reports 0 although x occurs twice, so the result counts changes and
  // not occurrences.
  EXPECT_EQ(s.Replace('x', 'x'), 0);
  EXPECT_EQ(s.Replace('q', 'r'), 0);
  EXPECT_EQ(s.Replace(static_cast<unsigned short>(0xD800), static_cast<unsigned short>('-')), 0);
  CVString none;
  EXPECT_EQ(none.Replace('a', 'b'), 0);
  CVString pair(W(u"\xD83D\xDE00\xD83D"));
  // Matching goes unit by unit, so the first half of a valid pair is replaced too and its second
  // half is left on its own.
  EXPECT_EQ(pair.Replace(static_cast<unsigned short>(0xD83D), static_cast<unsigned short>('?')),
            2);
  EXPECT_EQ(Text(pair), u"?\xDE00?");
}

TEST(CVStringEditTest, ReplaceText) {
  const struct {
    const char16_t* text;
    const char16_t* from;
    const char16_t* to;
    // Chooses between the two entry points. With a null replacement, AllowNullReplace deletes the
    // matches while Replace refuses and returns 0; an empty replacement deletes them in Replace as
    // well.
    bool allowNull;
    // Matches are taken from left to right without overlap: in aaa, aa matches once at index 0 and
    // the remaining a is kept, giving ba. Inserted text is not searched again, so turning - into
    // -- comes to an end with 2.
    int count;
    const char16_t* after;  // null: storage freed
  } cases[] = {
      {u"aaa", u"aa", u"b", false, 1, u"ba"},
      {u"abca", u"a", nullptr, true, 2, u"bc"},
      {u"abca", u"a", nullptr, false, 0, u"abca"},
      {u"abca", nullptr, u"x", false, 0, u"abca"},
      {u"abca", u"", u"x", false, 0, u"abca"},
      {u"abca", u"q", u"x", false, 0, u"abca"},
      {u"a-b-c", u"-", u"--", false, 2, u"a--b--c"},
      {u"a-b-c", u"-", u"", false, 2, u"abc"},
      {u"aa", u"a", u"", false, 2, nullptr},
      {u"aa", u"a", nullptr, true, 2, nullptr},
      {u"abab", u"abab", u"x", false, 1, u"x"},
      {u"x\xD83D\xDE00y", u"\xD83D\xDE00", u"?", false, 1, u"x?y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    CVString s(W(c.text));
    const int n = c.allowNull ? s.AllowNullReplace(W(c.from), W(c.to))
                              : s.Replace(W(c.from), W(c.to));
    EXPECT_EQ(n, c.count);
    if (c.after == nullptr) {
      EXPECT_EQ(Ptr(s), nullptr);
      continue;
    }
    EXPECT_EQ(Text(s), std::u16string(c.after));
    // An exact block is asked for just where something was replaced, since a call that finds
    // nothing has no reason to build a new one.
    if (c.count > 0) {
      EXPECT_EQ(Capacity(s), s.GetLength());
    }
    EXPECT_TRUE(TailIsZero(s));
  }
  CVString none;
  EXPECT_EQ(none.Replace(W(u"a"), W(u"b")), 0);
  EXPECT_EQ(none.AllowNullReplace(W(u"a"), nullptr), 0);
}

// --- Delete / Insert ---------------------------------------------------------------

TEST(CVStringEditTest, Delete) {
  const struct {
    const char16_t* text;
    // A negative index is moved to 0 without shortening the count: Delete(-1, 2) on abcd removes a
    // and b. An index at the end removes nothing.
    int index;
    // A count past the end is cut to what is there, so Delete(2, 10) on abcd removes 2 units. Zero
    // and negative counts remove nothing.
    int count;
    // This is the length after the call, also when nothing was removed.
    int result;
    const char16_t* after;  // null: storage freed / none
  } cases[] = {
      {u"abcd", -1, 2, 2, u"cd"},   {u"abcd", 2, 10, 2, u"ab"},  {u"abcd", 0, 4, 0, nullptr},
      {u"abcd", 1, 2, 2, u"ad"},    {u"abcd", 1, 0, 4, u"abcd"}, {u"abcd", 1, -3, 4, u"abcd"},
      {u"abcd", 4, 1, 4, u"abcd"},  {u"abcd", -3, 10, 0, nullptr}, {u"abcd", 3, 1, 3, u"abc"},
      {u"a", 0, 1, 0, nullptr},     {u"", 0, 1, 0, nullptr},
      {u"\xD83D\xDE00z", 1, 1, 2, u"\xD83Dz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Delete(" << c.index << ", " << c.count << ")");
    CVString s(W(c.text));
    EXPECT_EQ(s.Delete(c.index, c.count), c.result);
    if (c.after == nullptr) {
      EXPECT_EQ(Ptr(s), nullptr);
      continue;
    }
    EXPECT_EQ(Text(s), std::u16string(c.after));
    EXPECT_TRUE(TailIsZero(s));
  }
}

TEST(CVStringEditTest, InsertUnit) {
  const struct {
    const char16_t* text;
    // The index is clamped to the text, so -5 inserts in front and 10 appends.
    int index;
    unsigned short ch;
    // For text that has storage, inserting a nonzero unit returns the new length plus 1: 2 + 1 + 1
    // = 4. Starting from no storage gives 0, and a 0 unit gives the clamped index at which the
    // text now ends. Callers cannot read the result as a plain length.
    int result;
    const char16_t* after;  // null: no storage
    // The value -1 in the row without storage is a filler; the loop moves on before comparing it.
    int capacity;
  } cases[] = {
      {u"ab", 10, 'x', 4, u"abx", 3},
      {u"ab", 2, 'x', 4, u"abx", 3},
      {u"ab", 0, 'x', 4, u"xab", 3},
      {u"ab", -5, 'x', 4, u"xab", 3},
      {u"ab", 1, 0xDE00, 4, u"a\xDE00" u"b", 3},
      {u"", 3, 'x', 0, u"x", 1},
      {u"", 0, 0, 0, nullptr, -1},
      {u"abc", 1, 0, 1, u"a", 1},  // a 0 unit truncates there
      {u"abc", 9, 0, 3, u"abc", 3},
      {u"abc", 0, 0, 0, u"", 0},   // storage kept with length 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Insert(" << c.index << ", " << c.ch << ")");
    CVString s(W(c.text));
    EXPECT_EQ(s.Insert(c.index, c.ch), c.result);
    if (c.after == nullptr) {
      EXPECT_EQ(Ptr(s), nullptr);
      continue;
    }
    EXPECT_EQ(Text(s), std::u16string(c.after));
    EXPECT_EQ(Capacity(s), c.capacity);
    EXPECT_TRUE(TailIsZero(s));
  }
}

TEST(CVStringEditTest, InsertText) {
  const struct {
    const char16_t* text;
    int index;
    const char16_t* ins;
    // With text on both sides the result is the new length plus 1, as in 2 + 2 + 1 = 5. Inserting
    // nothing into existing text, or null into an empty string, gives -1, while an empty string
    // that takes text or empty text gives 0.
    int result;
    const char16_t* after;  // null: no storage
  } cases[] = {
      {u"ab", 1, u"XY", 5, u"aXYb"},   {u"ab", 0, u"XY", 5, u"XYab"},
      {u"ab", 9, u"XY", 5, u"abXY"},   {u"ab", -1, u"XY", 5, u"XYab"},
      {u"ab", 1, nullptr, -1, u"ab"},  {u"ab", 1, u"", -1, u"ab"},
      {u"", 4, u"XY", 0, u"XY"},       {u"", 0, nullptr, -1, nullptr},
      {u"", 0, u"", 0, nullptr},       {u"a", 1, u"\xD83D\xDE00", 4, u"a\xD83D\xDE00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Insert at " << c.index);
    CVString s(W(c.text));
    EXPECT_EQ(s.Insert(c.index, W(c.ins)), c.result);
    if (c.after == nullptr) {
      EXPECT_EQ(Ptr(s), nullptr);
      continue;
    }
    EXPECT_EQ(Text(s), std::u16string(c.after));
    EXPECT_EQ(Capacity(s), s.GetLength());
    EXPECT_TRUE(TailIsZero(s));
  }
}

TEST(CVStringEditTest, InsertOwnTextIsSafe) {
  CVString s(W(u"abc"));
  // The inserted pointer refers to the string's own block, so that block must stay readable until
  // the new text is complete. The result is a + abc + bc, 6 units, and the call returns 6 + 1 = 7.
  EXPECT_EQ(s.Insert(1, static_cast<const unsigned short*>(s)), 7);
  EXPECT_EQ(Text(s), u"aabcbc");
}

// --- Conversions ------------------------------------------------------

TEST(CVStringFormatTest, ConvertToInt) {
  const struct {
    const char16_t* text;
    int expected;
  } cases[] = {{u"", 0}, {u"123", 123}, {u"-42abc", -42}, {u"x1", 0}, {u" 7", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    EXPECT_EQ(CVString(W(c.text)).ConvertToInt(), c.expected);
  }
}

// --- Hash ------------------------------------------------------------------------

TEST(CVStringHashTest, Values) {
  CVString zeroFirst(W(u"ab"));
  // The string keeps its storage and its second unit, but a 0 in front ends the text for the hash,
  // which gives the same 0 as no storage at all.
  zeroFirst.SetAt(0, 0);
  const struct {
    const char* what;
    CVString s;
    // Each unit is added after multiplying the running value by 131. For the surrogate pair this
    // is 55357 * 131 + 56832 = 7308599, so the halves count as two separate units. The ten-letter
    // row is long enough to overflow 32 bits.
    std::size_t expected;
  } cases[] = {
      {"no storage", CVString(), 0},
      {"first unit 0", zeroFirst, 0},
      {"a", CVString(W(u"a")), 97},
      {"ab", CVString(W(u"ab")), 97 * 131 + 98},
      {"top bit cleared", CVString(W(u"abcdefghij")), 1721698041u},
      {"surrogate pair", CVString(W(u"\xD83D\xDE00")), 7308599u},
  };
  // The object is const because hash containers call their hash function through a const object.
  const CVStringHash hash;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hash(c.s), c.expected);
  }
}

}  // namespace
}  // namespace _mirvo_vi

namespace _mirvo_vi {
namespace {

using vstring_test::Text;
using vstring_test::W;

// --- Arrays of strings -----------------------------------------------------------

TEST(CVStringArrayTest, StringsSurviveRelocationAndAreReleased) {
  CVArray<CVString, CVString&> a;
  CVString s(W(u"x"));
  // Growing to index 3 creates slots 0 to 2 as strings without storage, and the check after it
  // shows that the stored element has a block of its own, apart from that of s.
  a.SetAtGrow(3, s);
  ASSERT_EQ(a.GetSize(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<const unsigned short*>(a[i]), nullptr);
  EXPECT_EQ(Text(a[3]), u"x");
  EXPECT_NE(static_cast<const unsigned short*>(a[3]), static_cast<const unsigned short*>(s));

  for (int i = 0; i < 40; ++i) {  // several growth steps, each a bitwise move
    s += static_cast<unsigned short>('a' + i % 26);
    a.Add(s);
  }
  ASSERT_EQ(a.GetSize(), 44);
  // s starts as one unit and gains one before each Add, so index 4 holds 2 units and index 43, the
  // fortieth addition, holds 41.
  EXPECT_EQ(a[4].GetLength(), 2);
  EXPECT_EQ(a[43].GetLength(), 41);
  EXPECT_EQ(a[43].Left(4).Compare(W(u"xabc")), 0);
  a.RemoveAt(0, 2);
  EXPECT_EQ(a.GetSize(), 42);
  // Removing two slots in front shifts the element from index 3 to index 1, with its text intact.
  EXPECT_EQ(Text(a[1]), u"x");
}

// --- Edits that undo each other --------------------------------------------------

// Invariants on random texts: Left(k) + Mid(k) is the text; inserting a
// text at any index (clamped to the ends) and deleting as many units there
// gives the text back; replacing a unit by one the text lacks and back
// restores it, both counting the same occurrences.
TEST(CVStringEditTest, InverseEditsOnRandomTexts) {
  std::mt19937 rng(77);
  // The alphabet stops at e so that z never occurs in a text; otherwise replacing z by a would
  // also change units that were z from the start.
  std::uniform_int_distribution<int> unit('a', 'e');
  auto random = [&](size_t n) {
    std::u16string t;
    for (size_t i = 0; i < n; ++i) t += static_cast<char16_t>(unit(rng));
    return t;
  };
  for (int round = 0; round < 400; ++round) {
    // Texts have 1 to 20 units. They are never empty, because Insert returns 0 for a string
    // without storage and the length formula checked below would not hold.
    const std::u16string text = random(1 + rng() % 20);
    const std::u16string ins = random(1 + rng() % 5);
    const int len = static_cast<int>(text.size());
    const int k = static_cast<int>(rng() % (text.size() + 1));
    // The index runs from -3 to the length plus 3, so both ends of the clamping are exercised.
    const int at = static_cast<int>(rng() % (text.size() + 7)) - 3;
    SCOPED_TRACE(testing::Message() << "round " << round << " k " << k << " at " << at);
    const CVString s(W(text.c_str()));

    CVString joined = s.Left(k);
    joined += s.Mid(k);
    EXPECT_EQ(Text(joined), text);
    EXPECT_EQ(Text(s.Right(len - k)), text.substr(static_cast<size_t>(k)));

    CVString edited(s);
    ASSERT_EQ(edited.Insert(at, W(ins.c_str())), len + static_cast<int>(ins.size()) + 1);
    // The clamping is repeated here because Delete needs the place where the text really went.
    // With length 5 and index 7, Insert appends at 5, and deleting at 7 would start inside or
    // behind the inserted text.
    const int where = at < 0 ? 0 : (at > len ? len : at);
    EXPECT_EQ(Text(edited), text.substr(0, static_cast<size_t>(where)) + ins +
                                text.substr(static_cast<size_t>(where)));
    EXPECT_EQ(edited.Delete(where, static_cast<int>(ins.size())), len);
    EXPECT_EQ(Text(edited), text);
    EXPECT_TRUE(TailIsZero(edited));

    CVString swapped(s);
    const int count = swapped.Replace(static_cast<unsigned short>('a'), static_cast<unsigned short>('z'));
    // Equal counts show that the second call finds just the units that the first one wrote; both
    // are 0 when the text has no a.
    EXPECT_EQ(swapped.Replace(static_cast<unsigned short>('z'), static_cast<unsigned short>('a')), count);
    EXPECT_EQ(Text(swapped), text);
  }
}

}  // namespace
}  // namespace _mirvo_vi
