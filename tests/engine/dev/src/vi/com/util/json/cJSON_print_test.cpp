/*
 * Pins down the exact text that the compact and the formatted printer give for small JSON trees.
 * Trees come either from the creation functions, for values and bytes no parse is needed for, or
 * from Parse, which takes a mode choosing heap or arena nodes. A JsonPtr holds the root while
 * Print or PrintFormat turns it into a string to compare. Some tests then alter node fields
 * through the raw pointer to reach states such as a stale intValue or an unknown type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cJSONTestUtil.h"
#include "vi/com/util/json/cJSON.h"

namespace _mirvo_vi {
namespace json_test {
namespace {

// The expected texts carry just enough digits to read back as the same double, and the digit count
// also decides the form. 3000000000 needs one digit and becomes 3e+09, while 2147483648 needs all
// ten and stays plain although it is one past the int range. Infinities and NaN have no JSON
// number form, so they become null.
TEST(cJSONPrintTest, NumberRules) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {3.0, "3"},
      {0.0, "0"},
      {-0.0, "0"},  // an integer: "%d" has no negative zero
      {-7.0, "-7"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {1e-7, "1e-07"},
      {-1e-7, "-1e-07"},
      {1e13, "1e+13"},
      {3000000000.0, "3e+09"},
      {1e12, "1e+12"},
      {2147483647.0, "2147483647"},
      {-2147483648.0, "-2147483648"},
      {2147483648.0, "2147483648"},
      {1e-20, "1e-20"},  // within epsilon of 0, yet not 0
      {1.0000000000000002, "1.0000000000000002"},
      {1e300, "1e+300"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    JsonPtr n(cJSON_CreateNumber(c.value));
    // A failed ASSERT_TRUE returns from the whole test, so n.get() below is never null.
    ASSERT_TRUE(n);
    EXPECT_EQ(Print(n.get()), c.expected);
  }
}

TEST(cJSONPrintTest, NumberUsesTheStoredIntValue) {
  JsonPtr n(cJSON_CreateNumber(2.0));
  ASSERT_TRUE(n);
  n->intValue = 5;  // no longer equal: printed as a real
  EXPECT_EQ(Print(n.get()), "2");
  n->numberValue = 2.5;
  // The opposite mismatch: 2 is what 2.5 truncates to, so a printer that trusted intValue alone
  // would lose the fraction.
  n->intValue = 2;
  EXPECT_EQ(Print(n.get()), "2.5");
}

TEST(cJSONPrintTest, LiteralsAndContainers) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {" [ true , false , null ] ", "[true,false,null]"},
      {"{ \"a\" : [ 1 , { } , [ ] ] , \"b\" : \"x\" }", "{\"a\":[1,{},[]],\"b\":\"x\"}"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"\"s\"", "\"s\""},
      {"-0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The same text must come out whichever way the nodes were allocated.
    for (int mode : {kHeap, kArena}) {
      JsonPtr root = Parse(c.text, mode);
      ASSERT_TRUE(root);
      EXPECT_EQ(Print(root.get()), c.expected);
    }
  }
}

// High bytes are paired from the left before UTF-8 is considered. In E4 B8 AD the first two pair
// and AD is left before the end, so the three are decoded together: 0x4000 + 0xE00 + 0x2D =
// 0x4E2D. The literal with 0x1F is split because a hex escape would otherwise take in the
// following b.
TEST(cJSONPrintTest, StringEscaping) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"\n\t", "\"\\n\\t\""},
      {"q\"b\\s", "\"q\\\"b\\\\s\""},
      {"\b\f\r", "\"\\b\\f\\r\""},
      {"a\x01\x1F" "b\x7F", "\"a\\u0001\\u001fb\x7F\""},  // control bytes as \u00XX
      {"a/b", "\"a/b\""},           // "/" is not escaped
      {"\xD6\xD0\x81\x40", "\"\xD6\xD0\x81\x40\""},  // double-byte pairs raw
      {"\xB0\\x", "\"\xB0\\x\""},    // a backslash as second byte stays raw
      {"\xE4\xB8\xAD", "\"\\u4e2d\""},  // UTF-8 whose last byte cannot pair
      {"end\xD6", "\"end\xD6\""},    // a lone high byte before the quote reads back
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    JsonPtr s(cJSON_CreateString(c.text));
    ASSERT_TRUE(s);
    EXPECT_EQ(Print(s.get()), c.expected);
  }
}

TEST(cJSONPrintTest, DoubleBytePairRoundTrips) {
  JsonPtr s(cJSON_CreateString("\xD6\\\xC4\xE3\"\xB0\xA1"));
  ASSERT_TRUE(s);
  std::string text = Print(s.get());
  // The backslash after D6 is the second half of a pair and stays single, while the quote after C4
  // E3 stands alone and gets its escape.
  EXPECT_EQ(text, "\"\xD6\\\xC4\xE3\\\"\xB0\xA1\"");
  JsonPtr back = Parse(text, kHeap);
  ASSERT_TRUE(back);
  // textValue is a char pointer, so EXPECT_STREQ is needed to compare the bytes and not the
  // addresses.
  EXPECT_STREQ(back->textValue, "\xD6\\\xC4\xE3\"\xB0\xA1");
}

TEST(cJSONPrintTest, FormattedObjectLayout) {
  JsonPtr root = Parse("{\"a\":1,\"b\":[1,2]}", kHeap);
  ASSERT_TRUE(root);
  // Only the members of the root object get their own line and tabs; the array inside stays
  // compact.
  EXPECT_EQ(PrintFormat(root.get()), "{\n\t\"a\":\t1,\n\t\"b\":\t[1,2]\n}");
}

TEST(cJSONPrintTest, FormattedNestedValuesStayCompact) {
  JsonPtr root = Parse("{\"o\":{\"x\":\"y\",\"z\":null}}", kArena);
  ASSERT_TRUE(root);
  EXPECT_EQ(PrintFormat(root.get()), "{\n\t\"o\":\t{\"x\":\"y\",\"z\":null}\n}");
  JsonPtr empty = Parse("{}", kHeap);
  ASSERT_TRUE(empty);
  EXPECT_EQ(PrintFormat(empty.get()), "{\n}");
}

TEST(cJSONPrintTest, FormattedNonObjectEqualsCompact) {
  for (const char* text : {"[1,{\"a\":2}]", "\"s\"", "12", "true"}) {
    SCOPED_TRACE(text);
    JsonPtr root = Parse(text, kHeap);
    ASSERT_TRUE(root);
    EXPECT_EQ(PrintFormat(root.get()), Print(root.get()));
  }
}

TEST(cJSONPrintTest, UnknownTypeFailsEveryEnclosingPrint) {
  JsonPtr root = Parse("{\"a\":[1,[2]],\"b\":3}", kHeap);
  ASSERT_TRUE(root);
  // Item 1 of "a" is [2], so its child is the number 2, two containers below the root.
  cJSON* inner = cJSON_GetArrayItem(cJSON_GetObjectItem(root.get(), "a"), 1);
  ASSERT_TRUE(inner);
  inner->child->type = 7;
  EXPECT_EQ(Print(root.get()), "<null>");
  EXPECT_EQ(PrintFormat(root.get()), "<null>");
  EXPECT_EQ(Print(inner), "<null>");
  inner->child->type = -1;
  EXPECT_EQ(Print(root.get()), "<null>");
  // With the type put back the full text returns, which shows that the failed prints left the tree
  // unchanged.
  inner->child->type = cJSON_Number;
  EXPECT_EQ(Print(root.get()), "{\"a\":[1,[2]],\"b\":3}");
}

TEST(cJSONPrintTest, NullItemPrintsNothing) {
  // Calls the printers directly, since the null pointer itself is the result under test.
  EXPECT_EQ(cJSON_Print(nullptr), nullptr);
  EXPECT_EQ(cJSON_Print_Format(nullptr), nullptr);
}

// Nodes the creating functions only make when an allocation failed: print
// as empty text rather than crash.
TEST(cJSONPrintTest, MissingTextPrintsEmpty) {
  JsonPtr obj(cJSON_CreateObject());
  ASSERT_TRUE(obj);
  cJSON* s = cJSON_CreateString(nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->textValue, nullptr);
  // From here the object owns s, which is why s is a raw pointer and not a second JsonPtr.
  cJSON_AddItemToArray(obj.get(), s);  // a member without name
  EXPECT_EQ(Print(obj.get()), "{\"\":\"\"}");
}

TEST(cJSONPrintTest, LargeTreeRoundTrips) {
  JsonPtr array(cJSON_CreateArray());
  ASSERT_TRUE(array);
  std::string expected = "[";
  for (int i = 0; i < 3000; ++i) {
    cJSON_AddItemToArray(array.get(), cJSON_CreateString("0123456789abcdef"));
    expected += i ? ",\"0123456789abcdef\"" : "\"0123456789abcdef\"";
  }
  expected += "]";
  // The text is 3000 * 18 + 2999 commas + 2 brackets = 57001 bytes, and one byte lost or repeated
  // anywhere fails the comparison.
  EXPECT_EQ(Print(array.get()), expected);
}

}  // namespace
}  // namespace json_test
}  // namespace _mirvo_vi
