/*
 * Checks which texts the parser accepts and what tree it stores for them. Most tests take the
 * parse mode from GetParam() and run once with heap nodes and once with an arena, because both
 * must give the same values and links. They parse a short text and then inspect the nodes, or
 * expect null for bad input. Later tests use very long, deep or cut-off input, and the last one
 * compares two scans for the end of plain string text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cJSONTestUtil.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/com/util/json/cJSONInternal.h"

namespace _mirvo_vi {
namespace json_test {
namespace {

// The parameter goes straight to the useArena argument of the parser, so a new TEST_P here covers
// both modes without further work.
class ParseModes : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(BothModes, ParseModes, testing::Values(kHeap, kArena),
                         [](const testing::TestParamInfo<int>& info) {
                           // Gives readable test names, such as
                           // BothModes/ParseModes.Numbers/Arena, instead of an index.
                           return info.param == kArena ? "Arena" : "Heap";
                         });

TEST_P(ParseModes, ArrayWithTrailingTextIsIgnored) {
  // Parsing stops once the root value is complete, so what follows the closing bracket is not
  // looked at.
  JsonPtr root = Parse("  [1, 2.5, -3e2, \"x\"]  trailing", GetParam());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->type, cJSON_Array);
  EXPECT_EQ(cJSON_GetArraySize(root.get()), 4);
  cJSON* a = cJSON_GetArrayItem(root.get(), 0);
  cJSON* b = cJSON_GetArrayItem(root.get(), 1);
  cJSON* c = cJSON_GetArrayItem(root.get(), 2);
  cJSON* d = cJSON_GetArrayItem(root.get(), 3);
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(a->type, cJSON_Number);
  EXPECT_EQ(a->numberValue, 1.0);
  EXPECT_EQ(a->intValue, 1);
  EXPECT_EQ(b->numberValue, 2.5);
  // intValue cuts the fraction off and does not round: 2.5 gives 2.
  EXPECT_EQ(b->intValue, 2);
  EXPECT_EQ(c->numberValue, -300.0);
  EXPECT_EQ(c->intValue, -300);
  EXPECT_EQ(d->type, cJSON_String);
  EXPECT_STREQ(d->textValue, "x");
  EXPECT_EQ(cJSON_GetArrayItem(root.get(), 4), nullptr);
  // Doubly linked siblings.
  EXPECT_EQ(a->prev, nullptr);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(d->prev, c);
  EXPECT_EQ(d->next, nullptr);
}

TEST_P(ParseModes, ArenaModeMarksEveryNode) {
  JsonPtr root = Parse("{\"a\":[1,{\"b\":\"s\"}],\"c\":null}", GetParam());
  ASSERT_TRUE(root);
  const bool arena = GetParam() == kArena;
  EXPECT_EQ(root->arena != nullptr, arena);
  cJSON* a = cJSON_GetObjectItem(root.get(), "a");
  ASSERT_TRUE(a);
  cJSON* inner = cJSON_GetArrayItem(a, 1);
  ASSERT_TRUE(inner);
  cJSON* b = cJSON_GetObjectItem(inner, "b");
  ASSERT_TRUE(b);
  // In arena mode each node points to the root's arena. In heap mode both sides are null, so the
  // same check serves the two modes.
  for (cJSON* n : {a, inner, b}) EXPECT_EQ(n->arena, root->arena);
  EXPECT_STREQ(b->textValue, "s");
  EXPECT_STREQ(b->name, "b");
}

TEST_P(ParseModes, EmptyAndWhiteSpaceTextsFail) {
  // Bytes up to 0x20 and from 0x80 upward are skipped as white space between tokens, so the last
  // two cases hold no value at all and fail like the empty text.
  const char* cases[] = {"", "   ", "\t\r\n", "\x01\x20", "\x80\xff"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Parse(text, GetParam()));
  }
  // Calls the parser directly, because the Parse helper takes a std::string, which cannot be built
  // from null.
  EXPECT_EQ(cJSON_Parse(nullptr, GetParam()), nullptr);
}

TEST_P(ParseModes, LiteralsAndTheirFields) {
  const struct {
    const char* text;
    int type;
    int intValue;
  } cases[] = {
      {"null", cJSON_NULL, 0},   {"false", cJSON_False, 0}, {"true", cJSON_True, 1},
      {"nullx", cJSON_NULL, 0},  {" true,", cJSON_True, 1},
  };
  // A literal is matched by its leading letters and in lower case only. "nullx" is therefore null
  // followed by ignored text, while "nul" is too short and fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonPtr root = Parse(c.text, GetParam());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->type, c.type);
    EXPECT_EQ(root->intValue, c.intValue);
  }
  for (const char* bad : {"Null", "TRUE", "nul", "fals", "tru"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Parse(bad, GetParam()));
  }
}

// Leading zeros are accepted and read as decimal, so "0123" is 123. The exponent scales the digits
// read: "25e-1" is 25 / 10 = 2.5, and intValue is then cut to 2.
TEST_P(ParseModes, Numbers) {
  const struct {
    const char* text;
    double value;
    int intValue;
  } cases[] = {
      {"0", 0.0, 0},
      {"-0", -0.0, 0},
      {"0123", 123.0, 123},
      {"7", 7.0, 7},
      {"-12.75", -12.75, -12},
      {"1e3", 1000.0, 1000},
      {"1E+3", 1000.0, 1000},
      {"25e-1", 2.5, 2},
      {"-3e2", -300.0, -300},
      {"2147483647", 2147483647.0, 2147483647},
      {"-2147483648", -2147483648.0, INT32_MIN},
      {"3000000000", 3000000000.0, INT32_MIN},  // out of int range
      {"-3000000000", -3000000000.0, INT32_MIN},
      {"1.", 1.0, 1},     // the "." is not part of the number
      {"5x", 5.0, 5},     // trailing text ignored
      {"-", -0.0, 0},     // a lone sign is the number -0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonPtr root = Parse(c.text, GetParam());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->type, cJSON_Number);
    // This comparison treats 0.0 and -0.0 as equal, so the sign of a zero result is not checked.
    EXPECT_DOUBLE_EQ(root->numberValue, c.value);
    EXPECT_EQ(root->intValue, c.intValue);
  }
}

// A value may begin with a minus sign or a digit only. The rule also holds inside containers,
// where one bad element fails the whole parse.
TEST_P(ParseModes, NumbersStartingWithPlusOrDotFail) {
  for (const char* bad : {"+1", ".5", "[+1]", "[.5]", "{\"a\":+1}"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Parse(bad, GetParam()));
  }
}

TEST_P(ParseModes, StringEscapes) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"\"a\\u4E2D\"", "\x61\xE4\xB8\xAD"},          // U+4E2D as three UTF-8 bytes
      {"\"\\u00e9\"", "\xC3\xA9"},                    // two-byte form
      {"\"\\u0041b\"", "Ab"},                         // one-byte form
      {"\"\\uD83D\\uDE00\"", "\xED\xA0\xBD\xED\xB8\x80"},  // surrogates are not paired
      {"\"\\qx\"", "\\qx"},                           // unknown escape keeps its backslash
      {"\"\\\"\\/\\\\\"", "\"/\\"},
      {"\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
      {"\"\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonPtr root = Parse(c.text, GetParam());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->type, cJSON_String);
    // For the empty string this also requires a non-null textValue, since a null pointer does not
    // compare equal to "".
    EXPECT_STREQ(root->textValue, c.expected);
  }
}

TEST_P(ParseModes, DoubleBytePairsTravelTogether) {
  // A high byte pairs only with a byte of 0x40 or more: 0xD6 0xD0 travel
  // together, while a quote after a high byte still ends the string.
  JsonPtr root = Parse("[\"\xD6\xD0z\xE4\xB8\xAD\", 1]", GetParam());
  ASSERT_TRUE(root);
  ASSERT_EQ(cJSON_GetArraySize(root.get()), 2);
  // Pairing does not follow UTF-8: E4 takes B8 as its partner, and AD is left before the quote. As
  // 0x22 is below 0x40, AD stays single and the quote closes the string.
  EXPECT_STREQ(cJSON_GetArrayItem(root.get(), 0)->textValue, "\xD6\xD0z\xE4\xB8\xAD");
  root = Parse("[\"\xD6\", \"\xD6\x01\xC4\x7F\"]", GetParam());
  ASSERT_TRUE(root);
  ASSERT_EQ(cJSON_GetArraySize(root.get()), 2);
  EXPECT_STREQ(cJSON_GetArrayItem(root.get(), 0)->textValue, "\xD6");
  // 0x01 is below 0x40 and so forms no pair with D6, yet it is kept as ordinary text. C4 7F is a
  // pair.
  EXPECT_STREQ(cJSON_GetArrayItem(root.get(), 1)->textValue, "\xD6\x01\xC4\x7F");
  // A lead byte before a backslash takes the backslash as its second byte.
  root = Parse("\"\xB0\\\"", GetParam());
  ASSERT_TRUE(root);
  // The input is a quote, B0, a backslash and a quote. The backslash is 0x5C, so it pairs with B0
  // and the last quote closes the string. Read as an escape, it would use up that quote and leave
  // the string open.
  EXPECT_STREQ(root->textValue, "\xB0\\");
  // Between tokens such bytes are white space.
  root = Parse("\xA1\xA1[\xA1" "1\xFF]", GetParam());
  ASSERT_TRUE(root);
  // The literal above is split before the 1 because a hex escape would otherwise take that digit
  // as part of its byte.
  EXPECT_EQ(cJSON_GetArraySize(root.get()), 1);
}

TEST_P(ParseModes, ObjectsKeepDuplicatesInOrder) {
  JsonPtr root = Parse(" { \"k\" : 1 , \"K\" : \"two\", \"k\":[] } ", GetParam());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->type, cJSON_Object);
  ASSERT_EQ(cJSON_GetArraySize(root.get()), 3);
  cJSON* first = cJSON_GetArrayItem(root.get(), 0);
  EXPECT_STREQ(first->name, "k");
  EXPECT_EQ(first->textValue, nullptr);  // the key moved to name
  // Lookup returns the first match in input order and ignores case, so "K" finds the earlier "k"
  // even though a member spelled exactly "K" follows.
  EXPECT_EQ(cJSON_GetObjectItem(root.get(), "K"), first);
  EXPECT_STREQ(cJSON_GetArrayItem(root.get(), 1)->textValue, "two");
  EXPECT_EQ(cJSON_GetArrayItem(root.get(), 2)->type, cJSON_Array);
}

TEST_P(ParseModes, LookupIgnoresAsciiCase) {
  JsonPtr root = Parse("{\"Key\":1}", GetParam());
  ASSERT_TRUE(root);
  cJSON* item = cJSON_GetObjectItem(root.get(), "KEY");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->intValue, 1);
  // The whole name must match; a prefix is not enough.
  EXPECT_EQ(cJSON_GetObjectItem(root.get(), "Ke"), nullptr);
  EXPECT_EQ(cJSON_GetObjectItem(root.get(), nullptr), nullptr);
  EXPECT_EQ(cJSON_GetObjectItem(nullptr, "Key"), nullptr);
}

TEST_P(ParseModes, EmptyContainers) {
  for (const char* text : {"[]", "[ ]", "{}", "{ \n}"}) {
    SCOPED_TRACE(text);
    JsonPtr root = Parse(text, GetParam());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->child, nullptr);
    EXPECT_EQ(cJSON_GetArraySize(root.get()), 0);
  }
}

TEST_P(ParseModes, SyntaxErrors) {
  const char* cases[] = {
      "[1,]", "[1 2]", "[", "[1", "{\"a\"}", "{\"a\":}", "{a:1}", "{\"a\":1,}",
      "{\"a\" 1}", "[1}", "{\"a\":1]", "x", "]", "{1:2}", "[,1]", "\"abc",
  };
  // Extra text is forgiven only after a complete root value. Inside a container, a missing or
  // surplus comma, an unquoted key, a wrong closing bracket or an early end makes the whole result
  // null.
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Parse(text, GetParam()));
  }
}

TEST_P(ParseModes, NestingUpToTheLimit) {
  // Exactly 1000 open levels are allowed, and the next one fails even when the text is well
  // formed.
  std::string ok = std::string(1000, '[') + std::string(1000, ']');
  JsonPtr root = Parse(ok, GetParam());
  ASSERT_TRUE(root);
  std::string tooDeep = std::string(1001, '[') + std::string(1001, ']');
  EXPECT_FALSE(Parse(tooDeep, GetParam()));
  std::string objects;
  // Objects count toward the same limit as arrays: 1001 of them around a plain number are one too
  // many.
  for (int i = 0; i < 1001; ++i) objects += "{\"a\":";
  objects += "1" + std::string(1001, '}');
  EXPECT_FALSE(Parse(objects, GetParam()));
  // Depth is nesting, not count: many siblings are fine.
  std::string wide = "[";
  for (int i = 0; i < 5000; ++i) wide += "[],";
  // The final [] follows 5000 others, which makes 5001 siblings, each only two levels deep.
  wide += "[]]";
  root = Parse(wide, GetParam());
  ASSERT_TRUE(root);
  EXPECT_EQ(cJSON_GetArraySize(root.get()), 5001);
}

// Outside input: each case ends in null or a defined tree, never a read past
// the terminator (the sanitize lane checks) or a crash.
TEST_P(ParseModes, HostileInput) {
  // With 100 000 open levels, the depth limit has to end the parse early. Without it, nested
  // parsing would go far deeper than the 1000 levels allowed.
  const std::string deepArrays(100000, '[');
  const std::string deepObjects = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "{\"a\":";
    return s;
  }();
  const std::string megaDigits(1 << 20, '7');
  const std::string megaFraction = "0." + std::string(1 << 20, '1');
  const std::string megaExponent = "1e" + std::string(1 << 20, '9');
  const std::string megaNegExponent = "1e-" + std::string(1 << 20, '9');
  // 1 << 20 is 1 048 576 bytes of B0, which form 524 288 pairs, so none is left over before the
  // closing quote.
  const std::string megaString = "\"" + std::string(1 << 20, '\xB0') + "\"";
  const struct {
    const char* name;
    std::string text;
    bool parses;
  } cases[] = {
      {"unterminated string", "\"abc", false},
      {"unterminated member name", "{\"abc", false},
      {"backslash at the end", "\"abc\\", false},
      {"escaped quote at the end", "\"abc\\\"", false},
      {"\\u at the end", "\"\\u", false},
      {"\\u and two digits at the end", "\"\\u12", false},
      {"lone lead byte at the end", "\"abc\xD6", false},
      {"lead byte before the closing quote", "\"\xD6\"", true},
      {"lead byte pairing a backslash before the quote", "\"\xD6\\\"", true},
      {"100 000 nested arrays", deepArrays, false},
      {"100 000 closed nested arrays", deepArrays + std::string(100000, ']'), false},
      {"100 000 nested objects", deepObjects, false},
      {"1 MB of digits", megaDigits, true},
      {"1 MB of fraction digits", megaFraction, true},
      {"1 MB exponent", megaExponent, true},
      {"1 MB negative exponent", megaNegExponent, true},
      {"1 MB of double-byte text", megaString, true},
      {"invalid \\u digits", "\"\\uZZZZ\"", true},
      {"\\u with one digit before the quote", "\"\\u4\"", true},
      {"\\u with a sign", "\"\\u-001\"", true},
      {"\\u swallowing a lead byte", "\"\\u4\xD6\"x\"", true},
      {"lone surrogate escape", "\"\\uDC00\"", true},
      {"NUL escape", "\"a\\u0000b\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JsonPtr root = Parse(c.text, GetParam());
    // The cast is needed because the handle converts to bool only explicitly.
    EXPECT_EQ(static_cast<bool>(root), c.parses);
    // Input that parses must also give a tree the printer can walk, even where its text or number
    // is odd.
    if (root) {
      // The tree is complete enough to print.
      EXPECT_NE(Print(root.get()), "<null>");
    }
  }
}

TEST_P(ParseModes, HostileStringsGiveDefinedText) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"\"\\uZZZZ\"", ""},                // invalid digits yield nothing
      {"\"\\uZZZZok\"", "ok"},
      {"\"\\u4\"", "\x04"},               // the escape stops at the closing quote
      {"\"\\u41\"", "A"},
      {"\"\\u-001\"", "\xEF\xBF\xBF"},    // "%4x" reads -1; 16 bits are kept
      {"\"a\\u0000b\"", "a"},             // a zero unit ends the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonPtr root = Parse(c.text, GetParam());
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->textValue, c.expected);
  }
}

TEST_P(ParseModes, HugeNumbersSaturate) {
  JsonPtr root = Parse(std::string(1 << 20, '7'), GetParam());
  ASSERT_TRUE(root);
  // An overlong number is still a valid number and not a syntax error; its value becomes infinity.
  // As infinity does not fit in an int, intValue takes the same INT32_MIN as other values out of
  // range.
  EXPECT_EQ(root->numberValue, std::numeric_limits<double>::infinity());
  EXPECT_EQ(root->intValue, INT32_MIN);
  root = Parse("1e-" + std::string(1 << 20, '9'), GetParam());
  ASSERT_TRUE(root);
  // The exponent has far more digits than an int can hold. The result must still underflow to
  // zero, not follow from an exponent that has wrapped around.
  EXPECT_EQ(root->numberValue, 0.0);
}

TEST(cJSONParseTest, ArenaTreesHoldLargeStrings) {
  // A string larger than an arena block gets its own block.
  std::string big(40000, 'q');
  JsonPtr root = Parse("[\"" + big + "\", \"tail\"]", kArena);
  ASSERT_TRUE(root);
  // Comparing the length shows that the long text was stored whole.
  EXPECT_EQ(std::strlen(cJSON_GetArrayItem(root.get(), 0)->textValue), big.size());
  // A small string after the large one shows that the arena still serves ordinary requests once a
  // block of special size has been added.
  EXPECT_STREQ(cJSON_GetArrayItem(root.get(), 1)->textValue, "tail");
}

}  // namespace
}  // namespace json_test
}  // namespace _mirvo_vi

namespace _mirvo_vi {
namespace {

// The SSE2 scan for the end of a string's plain run against the byte loop,
// at every alignment of the start and of the special byte, for each kind of
// special byte (quote, backslash, high byte, terminator).
TEST(PlainRunEndTest, VectorScanFindsTheByteTheLoopFinds) {
  // The fixed seed makes each run produce the same texts, so a failing round can be repeated.
  std::mt19937 rng(89);
  const char specials[] = {'"', '\\', static_cast<char>(0x80), static_cast<char>(0xFF), 0};
  for (int round = 0; round < 3000; ++round) {
    // The special byte lies at most at index 31 + 47 = 78, well before the terminator at 95, so it
    // always fits in the buffer.
    std::vector<char> text(96, 0);
    // A range of 32 covers each start offset within a 16-byte vector twice.
    const size_t start = rng() % 32;
    const size_t run = rng() % 48;
    // The filler runs from 32 to 121, so it can contain quotes and backslashes. Those before the
    // start or after the special byte stay in place and must not affect the result.
    for (size_t k = 0; k < text.size() - 1; ++k) text[k] = static_cast<char>(' ' + rng() % 90);
    // Inside the run such bytes are replaced, so the first special byte at or after start is the
    // one placed at start + run.
    for (size_t k = start; k < start + run; ++k) {
      if (text[k] == '"' || text[k] == '\\') text[k] = 'x';
    }
    text[start + run] = specials[rng() % 5];
    text.back() = 0;
    SCOPED_TRACE(testing::Message() << "start " << start << " run " << run);
    EXPECT_EQ(json_internal::PlainRunEnd(text.data() + start),
              json_internal::PlainRunEndScalar(text.data() + start));
    // Checking the known position as well catches the case where both scans agree on the same
    // wrong byte.
    EXPECT_EQ(json_internal::PlainRunEnd(text.data() + start), text.data() + start + run);
  }
}

}  // namespace
}  // namespace _mirvo_vi
