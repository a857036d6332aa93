// CVString::Format: formatting through the 16-bit format engine, results of
// any length.
#include <gtest/gtest.h>

#include <string>

#include "VString_testutil.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {
namespace {

using vstring_test::Text;
using vstring_test::W;

// Runs CVString::Format with 16-bit format strings and checks text, length and block. Long
// arguments force a second pass over the same argument list, so several tests put further
// arguments behind a long one to show that they are read correctly again.
const unsigned short* Ptr(const CVString& s) { return s; }

TEST(CVStringFormatTest, FormatsAndAssigns) {
  CVString s(W(u"old"));
  s.Format(W(u"%d-%s"), 42, W(u"ab"));
  EXPECT_EQ(Text(s), u"42-ab");
  // A null format leaves the text alone, while the empty format below releases the storage.
  s.Format(nullptr);
  EXPECT_EQ(Text(s), u"42-ab");
  s.Format(W(u""));
  EXPECT_EQ(Ptr(s), nullptr);
}

TEST(CVStringFormatTest, LongResultsAreNotCut) {
  // The angle brackets add two units, so n = 510 gives a result of 512 and n = 1023 one of 1025.
  for (const int n : {510, 511, 512, 513, 1023, 1024, 1025, 5000}) {
    SCOPED_TRACE(n);
    const std::u16string arg(static_cast<size_t>(n), u'x');
    CVString s;
    s.Format(W(u"<%s>"), W(arg.c_str()));
    EXPECT_EQ(s.GetLength(), n + 2);
    EXPECT_EQ(Text(s), u"<" + arg + u">");
  }
}

TEST(CVStringFormatTest, ArgumentsAfterALongPartSurviveTheSecondPass) {
  const std::u16string big(700, u'y');
  CVString s;
  // %c keeps only the low byte of 0x4E41, which is 0x41, 'A'.
  s.Format(W(u"%s|%d|%lld|%.2f|%c"), W(big.c_str()), -7, -1LL, 1.5, 0x4E41);
  EXPECT_EQ(Text(s), big + u"|-7|-1|1.50|A");
}

TEST(CVStringFormatTest, WideFieldsAndCounts) {
  CVString s;
  s.Format(W(u"%600d"), 42);
  ASSERT_EQ(s.GetLength(), 600);
  EXPECT_EQ(Text(s.Right(3)), u" 42");
  const std::u16string big(520, u'z');
  int count = -1;
  // %n stores the units written before it, 520; the '!' then makes the length 521.
  s.Format(W(u"%s%n!"), W(big.c_str()), &count);
  EXPECT_EQ(count, 520);
  EXPECT_EQ(s.GetLength(), 521);
  s.Format(W(u"%05d %-3d| %x %#o"), -42, 7, 255, 8);
  EXPECT_EQ(Text(s), u"-0042 7  | ff 010");
}

TEST(CVStringFormatTest, ReusesTheBlockWhenTheResultFits) {
  CVString s(W(u"0123456789"));
  const unsigned short* block = s;
  s.Format(W(u"%d"), 12345);
  EXPECT_EQ(Ptr(s), block);
  EXPECT_EQ(vstring_test::Capacity(s), 10);
  EXPECT_EQ(Text(s), u"12345");
}

}  // namespace
}  // namespace _mirvo_vi
