// CVString under allocation failure: each operation either leaves the string
// as it was or ends in the documented state, and never reports success.
#include <gtest/gtest.h>

#include <string>

#include "VString_testutil.h"
#include "vi/vos/VString.h"
#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

using vstring_test::Capacity;
using vstring_test::Text;
using vstring_test::W;

// Refuses memory to one CVString operation at a time and checks what the string holds afterwards.
// Each test builds its strings first and only then opens a CVMemFailureScopeForTesting, so the
// refused request belongs to the operation under test. Ptr reads the text pointer through the
// implicit conversion, which tells a string without storage, nullptr, from one that still owns a
// block. The tests show two outcomes: some operations end with no storage, others keep the old
// text and capacity.
const unsigned short* Ptr(const CVString& s) { return s; }

// The static is built on the first call, so that call must come before a failure scope opens.
// Built inside one, it would stay empty for the rest of the run and the "+= string" case would
// append nothing.
const CVString& XY() {
  static const CVString xy(W(u"xy"));
  return xy;
}

TEST(CVStringFailureTest, ConstructorsLeaveAnEmptyString) {
  CVString src(W(u"abc"));
  // One scope covers all three constructors, so the refusal has to last beyond the first request.
  CVMemFailureScopeForTesting fail(1, true);
  const CVString a(W(u"abc"));
  const CVString b("abc");
  const CVString c(src);
  EXPECT_EQ(Ptr(a), nullptr);
  EXPECT_EQ(Ptr(b), nullptr);
  EXPECT_EQ(Ptr(c), nullptr);
}

TEST(CVStringFailureTest, GrowingAssignmentLeavesTheStringEmpty) {
  CVString s(W(u"ab"));
  const CVString longer(W(u"abcdef"));
  CVMemFailureScopeForTesting fail(1, true);
  s = longer;  // the old block is released before the new one is asked for
  EXPECT_EQ(Ptr(s), nullptr);
}

TEST(CVStringFailureTest, InPlaceAssignmentNeedsNoMemory) {
  CVString s(W(u"abcdef"));
  CVMemFailureScopeForTesting fail(1, true);
  // Two units fit the existing block of six, so no request is made and the armed failure is never
  // reached.
  s = W(u"xy");
  EXPECT_EQ(Text(s), u"xy");
}

TEST(CVStringFailureTest, AppendsEditsAndExtractionsLeaveTheStringUnchanged) {
  const struct {
    const char* what;
    // The lambdas capture nothing, so they convert to this plain function pointer. Operations
    // without a result return 0 to share the signature.
    int (*op)(CVString&);  // returns the operation's result, or 0
    int failed;
  } cases[] = {
      {"+= string", [](CVString& s) { s += XY(); return 0; }, 0},
      {"+= text", [](CVString& s) { s += W(u"xy"); return 0; }, 0},
      {"+= 8-bit", [](CVString& s) { s += "xy"; return 0; }, 0},
      {"+= unit", [](CVString& s) { s += static_cast<unsigned short>('x'); return 0; }, 0},
      {"Replace", [](CVString& s) { return s.Replace(W(u"b"), W(u"xx")); }, 0},
      {"AllowNullReplace", [](CVString& s) { return s.AllowNullReplace(W(u"b"), nullptr); }, 0},
      {"Delete", [](CVString& s) { return s.Delete(1, 1); }, -1},
      {"Insert unit", [](CVString& s) { return s.Insert(1, static_cast<unsigned short>('x')); },
       -1},
      {"Insert text", [](CVString& s) { return s.Insert(1, W(u"xy")); }, -1},
      {"TrimLeft", [](CVString& s) { s.TrimLeft('a'); return 0; }, 0},
      {"TrimLeft set", [](CVString& s) { s.TrimLeft(W(u"a")); return 0; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CVString s(W(u"abcd"));
    XY();  // built before the hook is armed
    {
      // The inner braces end the refusal before the string is inspected.
      CVMemFailureScopeForTesting fail(1, true);
      EXPECT_EQ(c.op(s), c.failed);
    }
    EXPECT_EQ(Text(s), u"abcd");
    EXPECT_EQ(Capacity(s), 4);
  }
}

TEST(CVStringFailureTest, MidGivesAnEmptyResult) {
  const CVString s(W(u"abcd"));
  CVMemFailureScopeForTesting fail(1, true);
  EXPECT_EQ(Ptr(s.Mid(1, 2)), nullptr);
  EXPECT_EQ(Ptr(s.Right(2)), nullptr);
  EXPECT_EQ(Text(s), u"abcd");
}

TEST(CVStringFailureTest, RightTrimEmptiesTheString) {
  CVString s(W(u"ab  "));
  CVMemFailureScopeForTesting fail(1, true);
  s.TrimRight();
  EXPECT_EQ(Ptr(s), nullptr);
}

TEST(CVStringFailureTest, GetBufferSetLengthReturnsNullAndEmpties) {
  CVString s(W(u"abcd"));
  CVMemFailureScopeForTesting fail(1, true);
  // Three units would fit the block of four, yet the call still asks for a new one, so shrinking
  // can fail too.
  EXPECT_EQ(s.GetBufferSetLength(3), nullptr);
  EXPECT_EQ(Ptr(s), nullptr);
}

TEST(CVStringFailureTest, FormatLeavesTheStringUnchanged) {
  CVString s(W(u"ab"));
  // 600 units are enough to make Format need its second pass.
  const std::u16string big(600, u'q');
  for (int nth = 1; nth <= 2; ++nth) {  // first pass, second (longer) pass
    SCOPED_TRACE(nth);
    CVMemFailureScopeForTesting fail(nth);
    s.Format(W(u"%s"), W(big.c_str()));
    EXPECT_EQ(Text(s), u"ab");
  }
}

}  // namespace
}  // namespace _mirvo_vi
