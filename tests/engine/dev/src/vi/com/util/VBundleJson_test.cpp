/*
 * Tests the conversion of CVBundle to JSON and back: SerializeToJson and SerializeToString write,
 * while InitWithString, InitWithJsonObject and InitWithJsonUTF8Object read. Fixed cases pin the
 * text produced, the members that get dropped and the code page used for strings. Other tests fail
 * one allocation after another, go past the depth limit, or send random bundles from BundleMaker
 * to text and back and compare them with Same. The fixture loads the code page tables for the
 * whole suite, and trees and printed text are released through JsonPtr and Take.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "VBundleTestUtil.h"
#include "vi/com/util/VBundle.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VMem.h"
#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace bundle_test {
namespace {

class CVBundleJsonTest : public CodePageTables {};

// The code page 0 bytes of a string, as the bundle writes them.
std::string Bytes(const CVString& s) { return CVCMMap::ToString(0, s); }

std::string Serialized(const CVBundle& b) {
  CVString out;
  b.SerializeToString(out);
  return Bytes(out);
}

// Deleting a node releases its children too, so a JsonPtr should hold a root and not a member that
// still belongs to a tree.
struct JsonDeleter {
  void operator()(cJSON* p) const { cJSON_Delete(p); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Takes ownership of printed text: it is copied, then returned to CVMem. A null print turns into
// "<null>", which shows up as a mismatch instead of a crash.
std::string Take(char* text) {
  std::string s = text != nullptr ? text : "<null>";
  CVMem::Deallocate(text);
  return s;
}

// Members joined in the bundle's own iteration order.
std::string InKeyOrder(const CVBundle& b,
                       const std::vector<std::pair<std::u16string, std::string>>& members) {
  // The order of members comes from the bundle's table, so the expected text can't be a fixed
  // literal. If Keys returns n before ok, the result is {"n":2,"ok":true}. A member whose key is
  // not in the bundle is dropped here, and the comparison with the real text then fails if that
  // text has it.
  std::string out = "{";
  for (const auto& key : Keys(b)) {
    for (const auto& m : members) {
      if (m.first != key) continue;
      // A length of 1 means only the opening brace is there, so the first member gets no comma.
      if (out.size() > 1) out += ",";
      out += m.second;
    }
  }
  return out + "}";
}

TEST_F(CVBundleJsonTest, SerializeToStringOfBoolAndNumber) {
  CVBundle b;
  b.SetBool(U(u"ok"), 1);
  b.SetInt(U(u"n"), 2);
  EXPECT_EQ(Serialized(b), InKeyOrder(b, {{u"ok", "\"ok\":true"}, {u"n", "\"n\":2"}}));
}

TEST_F(CVBundleJsonTest, EveryTypeSerialises) {
  CVBundle inner;
  inner.SetString(U(u"s"), U(u"\u4E2D"));
  CVArray<double, double&> doubles;
  double d1 = 1.0, d2 = 0.5;
  doubles.Add(d1);
  doubles.Add(d2);
  CVArray<CVString, CVString&> strings;
  CVString s1 = U(u"a"), s2 = U(u"\"q\"");
  strings.Add(s1);
  strings.Add(s2);
  CVArray<CVBundle, CVBundle&> bundles;
  bundles.Add(inner);
  bundles.Add(inner);

  CVBundle b;
  b.SetBool(U(u"f"), 0);
  b.SetDouble(U(u"d"), -2.5);
  b.SetString(U(u"s"), U(u"x\n"));
  b.SetBundle(U(u"b"), inner);
  b.SetDoubleArray(U(u"da"), doubles);
  b.SetStringArray(U(u"sa"), strings);
  b.SetBundleArray(U(u"ba"), bundles);
  // JSON has no handle type, so the address goes out as a number: 0xFFFFFFF0 is 2^32 - 16 and is
  // written as -16. Reading it back would give a number entry.
  b.SetHandle(U(u"h"), reinterpret_cast<void*>(uintptr_t{0xFFFFFFF0u}));
  // The ideograph U+4E2D is the byte pair D6 D0 in code page 0 here; in UTF-8 it would take three
  // bytes.
  const std::string innerJson = "{\"s\":\"\xD6\xD0\"}";
  EXPECT_EQ(Serialized(b),
            InKeyOrder(b, {{u"f", "\"f\":false"},
                           {u"d", "\"d\":-2.5"},
                           {u"s", "\"s\":\"x\\n\""},
                           {u"b", "\"b\":" + innerJson},
                           {u"da", "\"da\":[1,0.5]"},
                           {u"sa", "\"sa\":[\"a\",\"\\\"q\\\"\"]"},
                           {u"ba", "\"ba\":[" + innerJson + "," + innerJson + "]"},
                           {u"h", "\"h\":-16"}}));  // the address as a signed 32-bit int
}

TEST_F(CVBundleJsonTest, EmptyArraysAreLeftOut) {
  CVBundle b;
  b.SetDoubleArray(U(u"d"), CVArray<double, double&>());
  b.SetStringArray(U(u"s"), CVArray<CVString, CVString&>());
  b.SetBundleArray(U(u"b"), CVArray<CVBundle, CVBundle&>());
  b.SetBundle(U(u"empty"), CVBundle());  // an empty bundle is still written
  // An empty array has no item that tells its kind, and the reader makes no entry from [] either.
  // With a single member left, the order of keys plays no part.
  EXPECT_EQ(Serialized(b), "{\"empty\":{}}");
}

TEST_F(CVBundleJsonTest, SerializeToJsonTree) {
  CVBundle b;
  b.SetString(U(u"\u4E2D"), U(u"v"));
  JsonPtr root(b.SerializeToJson());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->type, cJSON_Object);
  cJSON* member = cJSON_GetObjectItem(root.get(), "\xD6\xD0");  // key in code page 0
  ASSERT_TRUE(member);
  EXPECT_STREQ(member->textValue, "v");
  EXPECT_EQ(root->arena, nullptr);
}

TEST_F(CVBundleJsonTest, SerializeToStringLeavesOutputOnFailure) {
  CVBundle b;
  b.SetInt(U(u"n"), 1);
  CVString out = U(u"kept");
  {
    // The inner braces end the failure scope before the check, so only the serialising call runs
    // short of memory.
    CVMemFailureScopeForTesting fail(1, true);
    b.SerializeToString(out);
  }
  EXPECT_EQ(Units(out), u"kept");
}

TEST_F(CVBundleJsonTest, ReadsEveryMemberKind) {
  CVBundle b;
  ASSERT_EQ(b.InitWithString(U(u"{\"t\":true,\"f\":false,\"n\":-3.5,\"s\":\"str\","
                               u"\"o\":{\"x\":1,\"in\":{\"y\":\"z\"}},"
                               u"\"da\":[1,2.5],\"sa\":[\"p\",\"q\"],\"ba\":[{\"k\":1},{}]}")),
            1);
  // Only the top level counts: t, f, n, s, o, da, sa and ba. The kind of each array follows from
  // its items.
  EXPECT_EQ(b.GetSize(), 8);
  EXPECT_EQ(b.GetType(U(u"t")), 1);
  EXPECT_EQ(b.GetBool(U(u"t")), 1);
  EXPECT_EQ(b.GetType(U(u"f")), 1);
  EXPECT_EQ(b.GetBool(U(u"f")), 0);
  EXPECT_EQ(b.GetDouble(U(u"n")), -3.5);
  EXPECT_EQ(Units(*b.GetString(U(u"s"))), u"str");
  const CVBundle* o = b.GetBundle(U(u"o"));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->GetInt(U(u"x")), 1);
  ASSERT_TRUE(o->GetBundle(U(u"in")));
  EXPECT_EQ(Units(*o->GetBundle(U(u"in"))->GetString(U(u"y"))), u"z");
  ASSERT_TRUE(b.GetDoubleArray(U(u"da")));
  EXPECT_EQ((*b.GetDoubleArray(U(u"da")))[1], 2.5);
  ASSERT_TRUE(b.GetStringArray(U(u"sa")));
  EXPECT_EQ(Units((*b.GetStringArray(U(u"sa")))[1]), u"q");
  const CVArray<CVBundle, CVBundle&>* ba = b.GetBundleArray(U(u"ba"));
  ASSERT_TRUE(ba);
  ASSERT_EQ(ba->GetSize(), 2);
  EXPECT_EQ((*ba)[0].GetInt(U(u"k")), 1);
  // An empty object inside an array stays as an empty bundle, so the items keep their positions.
  EXPECT_EQ((*ba)[1].GetSize(), 0);
}

TEST_F(CVBundleJsonTest, MembersLeftOut) {
  // A type of 0 stands for a member that gets no entry. An array is kept when its items are all
  // numbers, all strings or all objects; empty, mixed, boolean, null and nested arrays are
  // dropped, as are a null value and an empty name. Dropping a member is no error: InitWithString
  // still returns 1.
  const struct {
    const char16_t* json;
    const char16_t* key;
    int type;
  } cases[] = {
      {u"{\"a\":[]}", u"a", 0},
      {u"{\"b\":null}", u"b", 0},
      {u"{\"c\":[1,\"x\"]}", u"c", 0},
      {u"{\"c\":[\"x\",1]}", u"c", 0},
      {u"{\"c\":[{},1]}", u"c", 0},
      {u"{\"d\":[\"x\",\"y\"]}", u"d", 6},
      {u"{\"e\":[true]}", u"e", 0},
      {u"{\"e\":[false,false]}", u"e", 0},
      {u"{\"e\":[null]}", u"e", 0},
      {u"{\"e\":[[1]]}", u"e", 0},
      {u"{\"\":1}", u"", 0},
      {u"{\"n\":[1,2,3]}", u"n", 5},
      {u"{\"o\":[{},{}]}", u"o", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << Bytes(U(c.json)));
    CVBundle b;
    ASSERT_EQ(b.InitWithString(U(c.json)), 1);
    EXPECT_EQ(b.GetType(U(c.key)), c.type);
    EXPECT_EQ(b.GetSize(), c.type == 0 ? 0 : 1);
  }
  CVBundle b;
  ASSERT_EQ(b.InitWithString(U(u"{\"d\":[\"x\",\"y\"]}")), 1);
  // The type alone would not show that both strings arrived.
  ASSERT_EQ(b.GetStringArray(U(u"d"))->GetSize(), 2);
}

TEST_F(CVBundleJsonTest, RepeatedNamesLastWins) {
  CVBundle b;
  // The second value replaces the first together with its type, so the number entry becomes a
  // string entry.
  ASSERT_EQ(b.InitWithString(U(u"{\"k\":1,\"k\":\"two\"}")), 1);
  EXPECT_EQ(b.GetSize(), 1);
  EXPECT_EQ(Units(*b.GetString(U(u"k"))), u"two");
}

TEST_F(CVBundleJsonTest, InitWithStringOfANonObjectEmptiesTheBundle) {
  CVBundle b;
  b.SetInt(U(u"old"), 1);
  // The text is valid JSON but its root is an array. In that case the old entries are gone even
  // though the call returns 0, unlike text that can't be parsed, which leaves the bundle alone.
  EXPECT_EQ(b.InitWithString(U(u"[1,2]")), 0);
  EXPECT_EQ(b.IsEmptyBundle(), 1);
}

TEST_F(CVBundleJsonTest, InitWithStringOfBadTextChangesNothing) {
  for (const char16_t* bad : {u"{\"a\":", u"", u"  ", u"{\"a\" 1}"}) {
    CVBundle b;
    b.SetInt(U(u"old"), 1);
    EXPECT_EQ(b.InitWithString(U(bad)), 0);
    EXPECT_EQ(b.GetSize(), 1);
    EXPECT_EQ(b.GetInt(U(u"old")), 1);
  }
}

TEST_F(CVBundleJsonTest, InitWithStringReplacesEverything) {
  CVBundle b;
  b.SetInt(U(u"old"), 1);
  EXPECT_EQ(b.InitWithString(U(u"{\"new\":2}")), 1);
  EXPECT_FALSE(b.ContainsKey(U(u"old")));
  EXPECT_EQ(b.GetInt(U(u"new")), 2);
}

TEST_F(CVBundleJsonTest, InitWithJsonObjectKeepsOtherEntries) {
  JsonPtr root(cJSON_Parse("{\"a\":1,\"b\":\"x\"}", 0));
  ASSERT_TRUE(root);
  CVBundle b;
  b.SetInt(U(u"keep"), 7);
  b.SetInt(U(u"a"), 0);
  // Reading from a tree merges, where InitWithString replaces: keep stays 7, a changes from 0 to 1
  // and b is added, which makes three entries.
  EXPECT_EQ(b.InitWithJsonObject(root.get()), 1);
  EXPECT_EQ(b.GetInt(U(u"keep")), 7);
  EXPECT_EQ(b.GetInt(U(u"a")), 1);
  EXPECT_EQ(b.GetSize(), 3);
}

TEST_F(CVBundleJsonTest, InitWithJsonRejectsNonObjects) {
  CVBundle b;
  EXPECT_EQ(b.InitWithJsonObject(nullptr), 0);
  EXPECT_EQ(b.InitWithJsonUTF8Object(nullptr), 0);
  JsonPtr array(cJSON_Parse("[1]", 0));
  EXPECT_EQ(b.InitWithJsonObject(array.get()), 0);
  EXPECT_EQ(b.InitWithJsonUTF8Object(array.get()), 0);
}

TEST_F(CVBundleJsonTest, CodePage0AndUtf8Readers) {
  // "\xC3\xA9" is U+00E9 in UTF-8 and one double-byte character in code
  // page 936.
  JsonPtr root(cJSON_Parse("{\"s\":\"\xC3\xA9\",\"a\":[\"\xC3\xA9\"],"
                           "\"o\":{\"s\":\"\xC3\xA9\"},\"ba\":[{\"s\":\"\xC3\xA9\"}],"
                           "\"\xD6\xD0\":1}",
                           1));
  ASSERT_TRUE(root);
  const std::u16string asCp0 = Units(CVString("\xC3\xA9"));
  ASSERT_EQ(asCp0.size(), 1u);
  // Confirms the premise of the test: if code page 0 also read the pair as U+00E9, the two readers
  // could not be told apart.
  ASSERT_NE(asCp0, u"\u00E9");

  CVBundle utf8;
  // In this tree the readers disagree on string members of objects, at the root and in nested
  // ones. Items of string arrays and member names come out the same from both.
  ASSERT_EQ(utf8.InitWithJsonUTF8Object(root.get()), 1);
  EXPECT_EQ(Units(*utf8.GetString(U(u"s"))), u"\u00E9");
  EXPECT_EQ(Units((*utf8.GetStringArray(U(u"a")))[0]), asCp0);  // items: code page 0
  EXPECT_EQ(Units(*utf8.GetBundle(U(u"o"))->GetString(U(u"s"))), u"\u00E9");
  EXPECT_EQ(Units(*(*utf8.GetBundleArray(U(u"ba")))[0].GetString(U(u"s"))), u"\u00E9");
  EXPECT_EQ(utf8.GetInt(U(u"\u4E2D")), 1);  // keys: code page 0 in both

  CVBundle cp0;
  ASSERT_EQ(cp0.InitWithJsonObject(root.get()), 1);
  EXPECT_EQ(Units(*cp0.GetString(U(u"s"))), asCp0);
  EXPECT_EQ(Units((*cp0.GetStringArray(U(u"a")))[0]), asCp0);
  EXPECT_EQ(Units(*cp0.GetBundle(U(u"o"))->GetString(U(u"s"))), asCp0);
  EXPECT_EQ(cp0.GetInt(U(u"\u4E2D")), 1);
}

TEST_F(CVBundleJsonTest, RoundTrip) {
  CVBundle inner;
  inner.SetString(U(u"\u4E2D\u6587"), U(u"\u503C"));
  CVArray<CVBundle, CVBundle&> items;
  items.Add(inner);
  CVArray<double, double&> doubles;
  double d = 0.25;
  doubles.Add(d);
  CVBundle b;
  b.SetBundle(U(u"in"), inner);
  b.SetBundleArray(U(u"items"), items);
  b.SetDoubleArray(U(u"d"), doubles);
  b.SetBool(U(u"t"), 1);
  b.SetInt(U(u"i"), -4);
  CVString text;
  b.SerializeToString(text);
  CVBundle back;
  ASSERT_EQ(back.InitWithString(text), 1);
  EXPECT_EQ(back.GetSize(), 5);
  EXPECT_EQ(Units(*back.GetBundle(U(u"in"))->GetString(U(u"\u4E2D\u6587"))), u"\u503C");
  EXPECT_EQ(Units(*(*back.GetBundleArray(U(u"items")))[0].GetString(U(u"\u4E2D\u6587"))),
            u"\u503C");
  EXPECT_EQ((*back.GetDoubleArray(U(u"d")))[0], 0.25);
  EXPECT_EQ(back.GetBool(U(u"t")), 1);
  EXPECT_EQ(back.GetInt(U(u"i")), -4);
}

TEST_F(CVBundleJsonTest, SerialisationFailuresLeaveEntriesOut) {
  CVBundle inner;
  inner.SetString(U(u"s"), U(u"text"));
  CVArray<CVBundle, CVBundle&> items;
  items.Add(inner);
  CVBundle b;
  b.SetBundleArray(U(u"ba"), items);
  b.SetString(U(u"s"), U(u"value"));
  b.SetInt(U(u"n"), 1);
  JsonPtr whole(b.SerializeToJson());
  // The output without failures, to compare each damaged one with.
  const std::string full = Take(cJSON_Print(whole.get()));
  // A dry run with no failure requested: it counts the heap calls of one serialisation, so the
  // loop below can fail each of them in turn.
  CVMemFailNthAllocationForTesting(0);
  cJSON_Delete(b.SerializeToJson());
  const int calls = CVMemHeapCallsForTesting();
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    JsonPtr root;
    {
      // The scope covers the serialising alone, so printing and parsing afterwards have memory
      // again.
      CVMemFailureScopeForTesting fail(n);
      root.reset(b.SerializeToJson());
    }
    // The first allocation is the root node, and without it there is no tree to return.
    if (n == 1) {
      EXPECT_FALSE(root);  // the root itself
      continue;
    }
    ASSERT_TRUE(root);
    // Something is missing, and what is there is well formed.
    const std::string partial = Take(cJSON_Print(root.get()));
    // Each failed allocation has to cost some part of the output. If one were retried or not
    // needed, the text would equal the full one and this would fail.
    EXPECT_NE(partial, full);
    JsonPtr reparsed(cJSON_Parse(partial.c_str(), 0));
    EXPECT_TRUE(reparsed) << partial;
  }
}

TEST_F(CVBundleJsonTest, ReadingFailuresLeaveMembersOut) {
  JsonPtr root(cJSON_Parse("{\"s\":\"x\",\"o\":{\"a\":1},\"sa\":[\"p\"],\"ba\":[{\"b\":2}]}", 0));
  ASSERT_TRUE(root);
  // The tree is parsed before counting starts, so only the allocations made while filling the
  // bundle are counted and failed.
  CVMemFailNthAllocationForTesting(0);
  {
    CVBundle b;
    b.InitWithJsonObject(root.get());
  }
  const int calls = CVMemHeapCallsForTesting();
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    CVBundle b;
    {
      CVMemFailureScopeForTesting fail(n);
      b.InitWithJsonObject(root.get());
    }
    // The tree has four members, and a failure may cost some of them. Destroying b at the end of
    // each round also releases whatever was half read.
    EXPECT_LE(b.GetSize(), 4);
  }
}

TEST_F(CVBundleJsonTest, MillisecondTimestampReadsBack) {
  CVBundle b;
  // The value needs 41 bits: too large for a 32-bit integer, but below 2^53 and thus exact as a
  // double. The text must carry all 13 digits.
  b.SetDouble(U(u"ts"), 1700000000123.0);
  EXPECT_EQ(Serialized(b), "{\"ts\":1700000000123}");
  CVString text;
  b.SerializeToString(text);
  CVBundle back;
  ASSERT_EQ(back.InitWithString(text), 1);
  EXPECT_EQ(back.GetDouble(U(u"ts")), 1700000000123.0);
}

// Random bundles of every serialisable kind, with keys and strings that
// code page 0 represents: ASCII (quotes, backslashes and control
// characters among it) and CJK ideographs.
class BundleMaker {
 public:
  // The seed fixes the random sequence, so a failing bundle can be produced again.
  explicit BundleMaker(uint32_t seed) : rng_(seed) {}

  // Draws up to five entries and adds them to b; a repeated key replaces the earlier entry, so
  // fewer may remain. The two nested kinds are drawn only while depth is below 3, which ends the
  // recursion after four levels, depth 0 to 3.
  void Fill(CVBundle& b, int depth) {
    for (int n = Pick(6); n > 0; --n) {
      // At least one unit, because the reader drops members with an empty name and the bundle
      // would not read back equal.
      CVString key = Text(1);
      switch (Pick(depth < 3 ? 8 : 6)) {
        case 0: b.SetBool(key, Pick(2)); break;
        case 1: b.SetDouble(key, Number()); break;
        case 2: b.SetInt(key, static_cast<int>(rng_())); break;
        case 3: b.SetString(key, Text(0)); break;
        case 4: {
          CVArray<double, double&> a;
          // One to four items. An empty array would be left out of the text and the round trip
          // would lose the entry.
          for (int i = 1 + Pick(4); i > 0; --i) {
            double d = Number();
            a.Add(d);
          }
          b.SetDoubleArray(key, a);
          break;
        }
        case 5: {
          CVArray<CVString, CVString&> a;
          for (int i = 1 + Pick(4); i > 0; --i) {
            CVString s = Text(0);
            a.Add(s);
          }
          b.SetStringArray(key, a);
          break;
        }
        case 6: {
          CVBundle inner;
          Fill(inner, depth + 1);
          b.SetBundle(key, inner);
          break;
        }
        default: {
          CVArray<CVBundle, CVBundle&> a;
          // Sized first, then each item is filled in place. An item that Fill leaves empty is
          // fine, since {} survives inside an array.
          a.SetSize(1 + Pick(3));
          for (int i = 0; i < a.GetSize(); ++i) Fill(a[i], depth + 1);
          b.SetBundleArray(key, a);
          break;
        }
      }
    }
  }

 private:
  // Gives 0 to n - 1, and n must be above zero. The remainder is taken unsigned, so it can't come
  // out negative.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  double Number() {
    // Two 32-bit draws form the 64 bits of a double. The cases below shape them into different
    // kinds of number.
    uint64_t bits = static_cast<uint64_t>(rng_()) << 32 | rng_();
    switch (Pick(4)) {
      // The mask keeps the sign and the 52 fraction bits and clears the 11 exponent bits.
      case 0: bits &= 0x800FFFFFFFFFFFFFull; break;  // subnormal (or zero)
      // Whole numbers below 2^53, each of which a double holds exactly.
      case 1: return static_cast<double>(static_cast<int64_t>(bits % (uint64_t{1} << 53)));
      // Amounts with two decimals from -10000 to 10000: a remainder of 1234567 becomes 234567 and
      // then 2345.67.
      case 2: return static_cast<double>(static_cast<int32_t>(rng_() % 2000001) - 1000000) / 100.0;
      default: break;
    }
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    // Infinity and NaN have no JSON form, so they are swapped for an ordinary number.
    return std::isfinite(d) ? d : 0.5;
  }

  CVString Text(int minLength) {
    std::u16string units;
    for (int n = minLength + Pick(8); n > 0; --n) {
      switch (Pick(4)) {
        // The literal has eight characters and the index stays below 8, so its terminator is not
        // picked. A zero unit would cut the text short in U, which stops at the first one.
        case 0: units += static_cast<char16_t>(u"\"\\/ \t\n\x01\x1f"[Pick(8)]); break;
        case 1: units += static_cast<char16_t>(0x4E00 + Pick(0x51A6)); break;  // U+4E00-U+9FA5
        // Covers two of the four draws, with the characters from '0' (48) to 'z' (122). The
        // backslash lies in that range as well.
        default: units += static_cast<char16_t>('0' + Pick(75)); break;
      }
    }
    return U(units.c_str());
  }

  std::mt19937 rng_;
};

bool SameNumber(double expected, double actual) {
  // Negative zero compares equal to 0.0 and is replaced by positive zero here. The bytewise
  // comparison below would otherwise tell the two apart.
  if (expected == 0.0) expected = 0.0;  // -0 reads back as 0
  return std::memcmp(&expected, &actual, sizeof(double)) == 0;
}

// Equal bundles: same keys and types, texts unit for unit, numbers bit for bit.
::testing::AssertionResult Same(const CVBundle& a, const CVBundle& b) {
  // With equal sizes, finding every key of a in b also proves that b has no extra key.
  if (a.GetSize() != b.GetSize()) return ::testing::AssertionFailure() << "sizes differ";
  CVArray<CVString, CVString&> keys;
  a.GetKeys(keys);
  for (int i = 0; i < keys.GetSize(); ++i) {
    const CVString& k = keys[i];
    const int type = a.GetType(k);
    auto fail = [&] { return ::testing::AssertionFailure() << "entry " << Bytes(k) << " of type " << type; };
    // An absent key has type 0, which no stored entry has, so this catches missing entries too.
    if (b.GetType(k) != type) return fail();
    switch (type) {
      case CVBundle::kBool:
        if (a.GetBool(k) != b.GetBool(k)) return fail();
        break;
      case CVBundle::kNumber:
        if (!SameNumber(a.GetDouble(k), b.GetDouble(k))) return fail();
        break;
      case CVBundle::kString:
        if (Units(*a.GetString(k)) != Units(*b.GetString(k))) return fail();
        break;
      case CVBundle::kBundle:
        // The inner message is dropped and a new one made at each level, so a deep mismatch is
        // reported under its outermost key.
        if (!Same(*a.GetBundle(k), *b.GetBundle(k))) return fail();
        break;
      case CVBundle::kDoubleArray: {
        const auto& x = *a.GetDoubleArray(k);
        const auto& y = *b.GetDoubleArray(k);
        if (x.GetSize() != y.GetSize()) return fail();
        for (int j = 0; j < x.GetSize(); ++j) {
          if (!SameNumber(x[j], y[j])) return fail();
        }
        break;
      }
      case CVBundle::kStringArray: {
        const auto& x = *a.GetStringArray(k);
        const auto& y = *b.GetStringArray(k);
        if (x.GetSize() != y.GetSize()) return fail();
        for (int j = 0; j < x.GetSize(); ++j) {
          if (Units(x[j]) != Units(y[j])) return fail();
        }
        break;
      }
      case CVBundle::kBundleArray: {
        const auto& x = *a.GetBundleArray(k);
        const auto& y = *b.GetBundleArray(k);
        if (x.GetSize() != y.GetSize()) return fail();
        for (int j = 0; j < x.GetSize(); ++j) {
          if (!Same(x[j], y[j])) return fail();
        }
        break;
      }
      // Handles end up here: they are written as numbers and can't read back as the same type.
      default:
        return fail();
    }
  }
  return ::testing::AssertionSuccess();
}

// Invariant: InitWithString(SerializeToString(b)) gives a bundle equal to b.
TEST_F(CVBundleJsonTest, RandomBundlesReadBackEqual) {
  BundleMaker make(20261220);
  for (int i = 0; i < 500; ++i) {
    CVBundle b;
    make.Fill(b, 0);
    CVString text;
    b.SerializeToString(text);
    SCOPED_TRACE(Bytes(text));
    CVBundle back;
    ASSERT_EQ(back.InitWithString(text), 1);
    ASSERT_TRUE(Same(b, back));
  }
}

// Serialising refuses a tree deeper than the parser reads back (1000
// levels of arrays and objects, the root Object included) rather than
// exhausting the stack or writing text no reader accepts.
TEST_F(CVBundleJsonTest, DeepBundlesSerialiseOnlyWhatReadsBack) {
  // The field levels counts bundles, the root included. Plain nesting costs one JSON level for
  // each, so 1000 fits and 1001 does not. In bundle arrays the depth is 2 * levels - 1: 500 gives
  // 999, which fits, and 501 gives 1001, which does not.
  const struct {
    int levels;
    bool asArrays;  // each level below the root adds an Array and an Object
    bool serialises;
  } cases[] = {
      {1000, false, true}, {1001, false, false}, {3000, false, false},
      {500, true, true},   {501, true, false},   {3000, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + (c.asArrays ? " in bundle arrays" : " nested"));
    CVBundle b;
    NestBundles(b, c.levels, c.asArrays);
    JsonPtr json(b.SerializeToJson());
    EXPECT_EQ(json != nullptr, c.serialises);
    CVString text = U(u"untouched");
    b.SerializeToString(text);
    if (!c.serialises) {
      // A refusal has two signs: SerializeToJson returns null, and SerializeToString leaves the
      // output string as it was.
      EXPECT_EQ(Units(text), u"untouched");
      continue;
    }
    CVBundle back;
    ASSERT_EQ(back.InitWithString(text), 1);
    EXPECT_EQ(NestedLevels(back), c.levels);
  }
}

// A cJSON tree built natively deeper than any parsed one: the reader stops
// at the parser's depth and leaves the deeper member out.
TEST_F(CVBundleJsonTest, DeepJsonTreesAreReadToTheParsersDepth) {
  cJSON* root = cJSON_CreateObject();
  cJSON* last = root;
  for (int i = 1; i < 3000; ++i) {
    cJSON* inner = cJSON_CreateObject();
    // The parent takes over the new object, so the single owner of the root below releases the
    // whole chain.
    cJSON_AddItemToObject(last, "k", inner);
    last = inner;
  }
  JsonPtr owner(root);
  CVBundle b;
  // Cutting the tree at the limit still counts as success.
  ASSERT_EQ(b.InitWithJsonObject(root), 1);
  // Of the 3000 objects the outer 1000 become bundles, and the innermost of these has no "k"
  // entry.
  EXPECT_EQ(NestedLevels(b), 1000);
}

}  // namespace
}  // namespace bundle_test
}  // namespace _mirvo_vi
