// What the printers write reads back as the same tree: numbers bit for bit,
// texts byte for byte. And trees of any depth are released, while printing
// refuses what the parser would refuse to read.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "cJSONTestUtil.h"
#include "vi/com/util/json/cJSON.h"

namespace _mirvo_vi {
namespace json_test {
namespace {

uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof(u));
  return u;
}

double FromBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof(d));
  return d;
}

const double kInf = std::numeric_limits<double>::infinity();

TEST(cJSONRoundTripTest, MendedCases) {
  enum Kind {
    kPrintNumber,  // cJSON_CreateNumber(number) prints `expected`
    kParseNumber,  // `text` parses to exactly `number`
    kReprint,      // `text` parses, prints `expected`, and that parses alike
    kPrintString,  // cJSON_CreateString(text) prints `expected`
  };
  const std::string manyDigits = "0." + std::string(400, '3');
  const struct {
    const char* what;
    Kind kind;
    double number;
    std::string text;
    std::string expected;
  } cases[] = {
      {"millisecond timestamp", kPrintNumber, 1700000000123.0, "", "1700000000123"},
      {"seven digits", kPrintNumber, 0.1234567, "", "0.1234567"},
      {"a half", kPrintNumber, 0.5, "", "0.5"},
      {"integers keep %d", kPrintNumber, -42.0, "", "-42"},
      {"infinity", kPrintNumber, kInf, "", "null"},
      {"minus infinity", kPrintNumber, -kInf, "", "null"},
      {"NaN", kPrintNumber, std::numeric_limits<double>::quiet_NaN(), "", "null"},
      {"0.7 to the nearest double", kParseNumber, 0.7, "0.7", ""},
      {"smallest normal", kParseNumber, DBL_MIN, "2.2250738585072014e-308", ""},
      {"smallest subnormal", kParseNumber, std::numeric_limits<double>::denorm_min(), "5e-324", ""},
      {"400 fraction digits", kParseNumber, 1.0 / 3.0, manyDigits, ""},
      {"overflow", kParseNumber, kInf, "1e400", ""},
      {"negative overflow", kParseNumber, -kInf, "-1e400", ""},
      {"underflow", kParseNumber, 0.0, "1e-400", ""},
      {"negative underflow", kParseNumber, -0.0, "-1e-400", ""},
      {"a leading zero is still skipped", kParseNumber, 123.0, "0123", ""},
      {"escape of a UTF-8 character", kReprint, 0, "\"\\u4e2d\"", "\"\\u4e2d\""},
      {"UTF-8 before a quote", kReprint, 0, "[\"\\u4e2d\\\"x\"]", "[\"\\u4e2d\\\"x\"]"},
      {"raw UTF-8 ending a string", kReprint, 0, "[\"\xE4\xB8\xAD\",\"\xC3\xA9\"]",
       "[\"\\u4e2d\",\"\xC3\xA9\"]"},  // its last byte pairs: raw
      {"code page 936 stays raw", kReprint, 0, "{\"\xD6\xD0\":\"\xCE\xC4\\\"\"}",
       "{\"\xD6\xD0\":\"\xCE\xC4\\\"\"}"},
      {"beyond U+FFFF: four raw bytes", kReprint, 0, "\"\xF0\x9F\x98\x80\\n\"",
       "\"\xF0\x9F\x98\x80\\n\""},
      {"lone surrogate escape", kReprint, 0, "\"\\ud83d\\\"x\"", "\"\\ud83d\\\"x\""},
      {"control byte", kPrintString, 0, "a\x01" "b", "\"a\\u0001b\""},
      // Neither form: only the high bytes that pair with nothing and stand
      // before an escape are left out (no JSON text can carry them).
      {"stranded high byte", kPrintString, 0, "\xAD\"x\xD6\xD0", "\"\\\"x\xD6\xD0\""},
      {"lone high bytes that can stay", kPrintString, 0, "\xAD x\xFF", "\"\xAD x\xFF\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    switch (c.kind) {
      case kPrintNumber: {
        JsonPtr n(cJSON_CreateNumber(c.number));
        ASSERT_TRUE(n);
        EXPECT_EQ(Print(n.get()), c.expected);
        break;
      }
      case kParseNumber:
        for (int mode : {kHeap, kArena}) {
          JsonPtr root = Parse(c.text, mode);
          ASSERT_TRUE(root);
          EXPECT_EQ(Bits(root->numberValue), Bits(c.number)) << root->numberValue;
        }
        break;
      case kReprint:
        for (int mode : {kHeap, kArena}) {
          JsonPtr root = Parse(c.text, mode);
          ASSERT_TRUE(root);
          const std::string printed = Print(root.get());
          EXPECT_EQ(printed, c.expected);
          JsonPtr again = Parse(printed, mode);
          ASSERT_TRUE(again);
          EXPECT_EQ(Print(again.get()), printed);
        }
        break;
      case kPrintString: {
        JsonPtr s(cJSON_CreateString(c.text.c_str()));
        ASSERT_TRUE(s);
        const std::string printed = Print(s.get());
        EXPECT_EQ(printed, c.expected);
        JsonPtr again = Parse(printed, kHeap);
        ASSERT_TRUE(again);
        EXPECT_EQ(Print(again.get()), printed);  // prints the same again
        break;
      }
    }
  }
}

// Random trees for the round trip: every type, nested; names and strings
// are code page 936 text or valid UTF-8, mixed with ASCII, quotes,
// backslashes and control bytes; numbers of every magnitude.
class TreeMaker {
 public:
  explicit TreeMaker(uint32_t seed) : rng_(seed) {}

  cJSON* Value(int depth) {
    switch (Pick(depth < 4 ? 7 : 5)) {
      case 0: return cJSON_CreateNull();
      case 1: return cJSON_CreateTrue();
      case 2: return cJSON_CreateFalse();
      case 3: return cJSON_CreateNumber(Number());
      case 4: return cJSON_CreateString(Text().c_str());
      case 5: {
        cJSON* a = cJSON_CreateArray();
        for (int i = Pick(5); i > 0; --i) cJSON_AddItemToArray(a, Value(depth + 1));
        return a;
      }
      default: {
        cJSON* o = cJSON_CreateObject();
        for (int i = Pick(5); i > 0; --i) cJSON_AddItemToObject(o, Text().c_str(), Value(depth + 1));
        return o;
      }
    }
  }

  double Number() {
    switch (Pick(7)) {
      case 0: {  // any finite double
        double d;
        do d = FromBits(rng_() | static_cast<uint64_t>(rng_()) << 32); while (!std::isfinite(d));
        return d;
      }
      case 1:  // subnormal
        return FromBits((static_cast<uint64_t>(rng_() & 0xFFFFF) << 32 | rng_()) |
                        (static_cast<uint64_t>(Pick(2)) << 63));
      case 2:  // integers up to 2^53
        return static_cast<double>(static_cast<int64_t>(
                   (static_cast<uint64_t>(rng_()) << 32 | rng_()) % (uint64_t{1} << 53))) *
               (Pick(2) ? 1 : -1);
      case 3:
        return static_cast<double>(static_cast<int32_t>(rng_()));
      case 4:  // decimals as people write them
        return static_cast<double>(static_cast<int32_t>(rng_() % 2000001) - 1000000) / 1000.0;
      case 5:
        return std::ldexp(static_cast<double>(rng_()), Pick(2000) - 1000);
      default:
        return Pick(2) ? 0.0 : -0.0;
    }
  }

  std::string Text() {
    const bool utf8 = Pick(2) == 0;
    std::string s;
    for (int n = Pick(10); n > 0; --n) {
      switch (Pick(6)) {
        case 0: s += static_cast<char>('a' + Pick(26)); break;
        case 1: s += "\"\\/ "[Pick(4)]; break;
        case 2: s += static_cast<char>(1 + Pick(31)); break;
        default:
          if (utf8) {
            AppendUtf8(s);
          } else {
            s += static_cast<char>(0x81 + Pick(0x7E));  // lead 0x81-0xFE
            const int trail = 0x40 + Pick(0xBF);        // trail 0x40-0xFE, no 0x7F
            s += static_cast<char>(trail == 0x7F ? 0x80 : trail);
          }
          break;
      }
    }
    return s;
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  void AppendUtf8(std::string& s) {
    uint32_t cp;
    switch (Pick(3)) {
      case 0: cp = 0x80 + Pick(0x780); break;
      case 1:
        do cp = 0x800 + Pick(0xF800); while (cp >= 0xD800 && cp <= 0xDFFF);
        break;
      default: cp = 0x10000 + Pick(0x100000); break;
    }
    if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }

  std::mt19937 rng_;
};

bool SameText(const char* a, const char* b) {
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// Equal trees: types, names and texts byte for byte, numbers bit for bit
// (-0 reads back as 0: integers print with "%d").
::testing::AssertionResult SameTree(const cJSON* a, const cJSON* b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->type != b->type) return ::testing::AssertionFailure() << "type " << a->type;
    if (!SameText(a->name, b->name)) return ::testing::AssertionFailure() << "name " << a->name;
    if (a->type == cJSON_String && !SameText(a->textValue, b->textValue)) {
      return ::testing::AssertionFailure() << "text " << a->textValue;
    }
    if (a->type == cJSON_Number) {
      const double expected = a->numberValue == 0.0 ? 0.0 : a->numberValue;
      if (Bits(expected) != Bits(b->numberValue) || a->intValue != b->intValue) {
        return ::testing::AssertionFailure() << "number " << a->numberValue << " read back as "
                                             << b->numberValue;
      }
    }
    ::testing::AssertionResult children = SameTree(a->child, b->child);
    if (!children) return children;
  }
  if (a != nullptr || b != nullptr) return ::testing::AssertionFailure() << "child count";
  return ::testing::AssertionSuccess();
}

// Invariant: for every tree t, cJSON_Parse(cJSON_Print(t)) equals t, in both
// modes and for both printers; printing that again gives the same text.
TEST(cJSONRoundTripTest, RandomTreesReadBackEqual) {
  TreeMaker make(20261220);
  for (int i = 0; i < 1500; ++i) {
    JsonPtr tree(i % 2 == 0 ? make.Value(0) : cJSON_CreateObject());
    if (i % 2 != 0) {
      for (int m = 0; m < 4; ++m) cJSON_AddItemToObject(tree.get(), make.Text().c_str(), make.Value(1));
    }
    const std::string text = Print(tree.get());
    ASSERT_NE(text, "<null>");
    SCOPED_TRACE(text);
    for (int mode : {kHeap, kArena}) {
      JsonPtr back = Parse(text, mode);
      ASSERT_TRUE(back);
      ASSERT_TRUE(SameTree(tree.get(), back.get()));
      EXPECT_EQ(Print(back.get()), text);
      JsonPtr formatted = Parse(PrintFormat(tree.get()), mode);
      ASSERT_TRUE(formatted);
      ASSERT_TRUE(SameTree(tree.get(), formatted.get()));
    }
  }
}

// A chain of `depth` nested containers built with the creation functions
// (objects when `objects`, arrays otherwise).
cJSON* Nested(int depth, bool objects) {
  cJSON* root = objects ? cJSON_CreateObject() : cJSON_CreateArray();
  cJSON* last = root;
  for (int i = 1; i < depth; ++i) {
    cJSON* inner = objects ? cJSON_CreateObject() : cJSON_CreateArray();
    if (objects) {
      cJSON_AddItemToObject(last, "k", inner);
    } else {
      cJSON_AddItemToArray(last, inner);
    }
    last = inner;
  }
  return root;
}

TEST(cJSONRoundTripTest, DeepTreesAreReleasedAndPrintOnlyWhatReadsBack) {
  const struct {
    int depth;
    bool prints;
  } cases[] = {{1000, true}, {1001, false}, {3000, false}, {200000, false}};
  for (const auto& c : cases) {
    for (bool objects : {false, true}) {
      SCOPED_TRACE(std::to_string(c.depth) + (objects ? " objects" : " arrays"));
      JsonPtr root(Nested(c.depth, objects));
      ASSERT_TRUE(root);
      const std::string text = Print(root.get());
      EXPECT_EQ(text != "<null>", c.prints);
      EXPECT_EQ(PrintFormat(root.get()) != "<null>", c.prints);
      if (c.prints) {
        for (int mode : {kHeap, kArena}) {
          JsonPtr back = Parse(text, mode);
          ASSERT_TRUE(back);
          EXPECT_TRUE(SameTree(root.get(), back.get()));
        }
      }
      // Releasing the root (and a heap child on its own) must not recurse.
      cJSON* inner = root->child;
      if (inner != nullptr && inner->child != nullptr) {
        root->child = nullptr;
        cJSON_Delete(inner);
      }
    }
  }
}

}  // namespace
}  // namespace json_test
}  // namespace _mirvo_vi
