#include "jni/VUrlUtility.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CostRatio.h"

#include "tessel_secrets.h"
#include "vi/com/util/MD5.h"
#include "vi/com/util/VBundle.h"

namespace _mirvo_vi {
namespace {

std::string Narrow(const CVString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += static_cast<char>(s.GetAt(i));
  return out;
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char hex[33] = {0};
  MD5 md5;
  md5.MD5Check(hex, reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
               static_cast<unsigned int>(bytes.size()));
  return reinterpret_cast<char*>(hex);
}

TEST(CVUrlUtilityTest, SortParameters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"b=2&a=1&c=3", "a=1&b=2&c=3"},
      {"rg_x=9&a=1", "a=1"},
      {"a=1", "a=1"},
      {"", ""},
      {"no pairs here", ""},
      {"a=2&B=1", "B=1&a=2"},                // code-unit order: upper case first
      {"a=b=c", "a=b=c&b=c"},                // '=' in the last value yields one more pair
      {"rg=1&rg_=2&r=3", "r=3&rg=1"},        // only a key starting "rg_" is dropped
      {"b=&a=", "a=&b="},
      {"k=1&k=0", "k=1&k=0"},                // equal keys keep their order
      {"z=1&y=2&x=3&w=4", "w=4&x=3&y=2&z=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    CVString in(c.in), out("stale");
    CVUrlUtility::SortParameters(in, out);
    EXPECT_EQ(Narrow(out), c.out);
  }
}

// Hostile parameter strings: without '&' every value is the rest of the
// text, so n pairs carry values of total length O(n^2). The result must
// still come out (one block, no per-piece or per-exchange copies).
TEST(CVUrlUtilityTest, SortParametersOfManyPairsWithLongValues) {
  const int kPairs = 2000;
  std::string repeated;
  for (int i = 0; i < kPairs; ++i) repeated += "a=";
  std::string expected;
  for (int i = 0; i < kPairs; ++i) {
    if (i > 0) expected += "&";
    expected += "a=" + repeated.substr(2 * (i + 1));
  }
  CVString in(repeated.c_str()), out;
  CVUrlUtility::SortParameters(in, out);
  EXPECT_EQ(Narrow(out), expected);

  // Descending three-letter keys: the exchange sort swaps almost every pair.
  auto key = [](int v) {
    return std::string{static_cast<char>('a' + v / 676), static_cast<char>('a' + v / 26 % 26),
                       static_cast<char>('a' + v % 26)};
  };
  std::string text;
  for (int i = kPairs - 1; i >= 0; --i) text += key(i) + "=";
  std::vector<std::string> pairs;
  for (size_t at = 0; at < text.size(); at += 4) {
    pairs.push_back(text.substr(at, 3) + "=" + text.substr(at + 4));
  }
  std::string sorted;  // distinct keys: ascending, the reverse of the input
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    sorted += (sorted.empty() ? "" : "&") + *it;
  }
  CVString in2(text.c_str());
  CVUrlUtility::SortParameters(in2, out);
  EXPECT_EQ(Narrow(out), sorted);
}

// A copy of the canonical form exactly as the servers define it: the split
// on a shrinking copy of the text and the exchange sort with
// CVString::Compare (by value, as specified).
CVString ReferenceSortParameters(const CVString& in) {
  CVArray<CVString, CVString&> keys, values;
  CVString r(in);
  while (r.Find('=') >= 0) {
    const int eq = r.Find('=');
    CVString key = r.Left(eq);
    r = r.Mid(eq + 1);
    CVString value;
    const int amp = r.Find('&');
    if (amp >= 0) {
      value = r.Left(amp);
      r = r.Mid(amp + 1);
    } else {
      value = r;
    }
    keys.Add(key);
    values.Add(value);
    if (key.Left(3).Compare("rg_") == 0) {
      keys.RemoveAt(keys.GetSize() - 1);
      values.RemoveAt(values.GetSize() - 1);
    }
  }
  const int n = keys.GetSize();
  for (int i = 0; i <= n - 2; ++i) {
    for (int j = i + 1; j <= n - 1; ++j) {
      if (keys[j].Compare(keys[i]) < 0) {
        CVString k = keys[i], v = values[i];
        keys[i] = keys[j];
        values[i] = values[j];
        keys[j] = k;
        values[j] = v;
      }
    }
  }
  CVString out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += "&";
    out += keys[i];
    out += "=";
    out += values[i];
  }
  return out;
}

// Invariant: SortParameters gives exactly the reference's text, in
// particular the exchange sort's own order of equal keys (which is not that
// of a stable sort). Random texts of pairs drawn from a few keys, so that
// almost every key repeats, with distinct values that make the order
// visible; some texts also use distinct keys or the irregular forms.
TEST(CVUrlUtilityTest, SortParametersKeepsTheExchangeOrderOfEqualKeys) {
  std::mt19937 rng(6502);
  const char* const keyPool[] = {"a", "b", "c", "ab", "B", "", "rg_x", "a b", "\xe4\xb8\xad"};
  for (int trial = 0; trial < 1500; ++trial) {
    const int pairs = trial < 1450 ? static_cast<int>(rng() % 40) : 400 + static_cast<int>(rng() % 400);
    const bool distinct = trial % 10 == 9;
    const int pool = 1 + static_cast<int>(rng() % 9);
    std::string text;
    for (int i = 0; i < pairs; ++i) {
      if (i > 0) text += rng() % 25 == 0 ? "" : "&";
      text += distinct ? "k" + std::to_string(rng() % 100000) : keyPool[rng() % pool];
      text += rng() % 30 == 0 ? "==" : "=";
      text += "v" + std::to_string(i);
    }
    if (rng() % 8 == 0) text += "&tail";
    SCOPED_TRACE(text);
    CVString in(text.c_str()), out("stale");
    CVUrlUtility::SortParameters(in, out);
    const CVString expected = ReferenceSortParameters(in);
    ASSERT_EQ(out.GetLength(), expected.GetLength());
    EXPECT_EQ(out.Compare(expected), 0);
  }
}

// Text from outside may hold tens of thousands of pairs. With distinct keys
// the cost is O(n log n): timed against the same call on texts 32 times
// shorter, done 32 times, where the exchange sort's O(n^2) comparisons
// (each copying a key) would give a ratio near 32. The bound leaves room
// for the log factor and for the large input missing the caches.
TEST(CVUrlUtilityTest, ManyDistinctKeysCostNLogN) {
  auto text = [](int n) {
    std::vector<int> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ids[static_cast<size_t>(i)] = i;
    std::shuffle(ids.begin(), ids.end(), std::mt19937(n));
    std::string t;
    for (int id : ids) t += (t.empty() ? "k" : "&k") + std::to_string(id) + "=" + std::to_string(id % 97);
    return CVString(t.c_str());
  };
  const int n = 32000, k = 32;
  CVString big = text(n), small = text(n / k);
  const struct {
    const char* path;
    std::function<void(CVString&)> run;
  } cases[] = {
      {"SortParameters", [](CVString& in) {
         CVString out;
         CVUrlUtility::SortParameters(in, out);
       }},
      {"Sign", [](CVString& in) {
         CVString out;
         CVUrlUtility::Sign(in, out, CVString());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const double ratio = testsupport::CostRatio([&] { c.run(big); }, [&] { c.run(small); }, k);
    EXPECT_LT(ratio, 10.0);
  }
}

// Parameter text with a U+0000 unit: the code page conversion would end
// there and drop the sign key after it. Every signer refuses it as text that
// cannot be signed: 0 and `out` unchanged.
TEST(CVUrlUtilityTest, SignersRefuseTextHoldingAZeroUnit) {
  auto units = [](const std::u16string& u) {
    CVString s;
    unsigned short* w = s.GetBufferSetLength(static_cast<int>(u.size()));
    for (size_t i = 0; i < u.size(); ++i) w[i] = u[i];
    return s;
  };
  using Signer = int (*)(CVString&, CVString&, CVString);
  const struct {
    const char* name;
    Signer sign;
  } signers[] = {
      {"Sign", &CVUrlUtility::Sign},
      {"SignNew", &CVUrlUtility::SignNew},
      {"SignOpra", &CVUrlUtility::SignOpra},
  };
  const struct {
    std::u16string params;
    std::u16string key;
  } refused[] = {
      {std::u16string(u"a=1\0", 4), u""},
      {std::u16string(u"\0", 1), u""},
      {std::u16string(u"a=1\0&b=2", 8), u""},
      {std::u16string(u"b=2&a=\0x", 8), u"k"},
      {std::u16string(u"x\0=1&a=1", 8), u""},  // outside any pair
  };
  for (const auto& signer : signers) {
    SCOPED_TRACE(signer.name);
    for (const auto& c : refused) {
      SCOPED_TRACE(c.params.size());
      CVString params = units(c.params), out("stale");
      EXPECT_EQ(signer.sign(params, out, units(c.key)), 0);
      EXPECT_EQ(Narrow(out), "stale");
    }
    CVString plain("a=1"), out;
    EXPECT_EQ(signer.sign(plain, out, CVString()), 1);
  }
  // A sign key holding U+0000 cannot sign either.
  CVString params("a=1"), out("stale");
  EXPECT_EQ(CVUrlUtility::Sign(params, out, units(std::u16string(u"k\0y", 3))), 0);
  EXPECT_EQ(CVUrlUtility::SignNew(params, out, units(std::u16string(u"k\0y", 3))), 0);
  EXPECT_EQ(Narrow(out), "stale");
}

TEST(CVUrlUtilityTest, SignIsTheDigestOfSortedParametersAndKey) {
  CVString params("b=2&a=1"), out;
  ASSERT_EQ(CVUrlUtility::Sign(params, out, CVString("k3y")), 1);
  EXPECT_EQ(Narrow(out), Md5Hex("a=1&b=2k3y"));

  ASSERT_EQ(CVUrlUtility::Sign(params, out, CVString()), 1);
  EXPECT_EQ(Narrow(out), Md5Hex(std::string("a=1&b=2") + TESSEL_SIGN_KEY));
  EXPECT_EQ(out.GetLength(), 32);
}

TEST(CVUrlUtilityTest, SignOpraAppendsTheOperationsKey) {
  CVString params("a=1"), out, out2;
  ASSERT_EQ(CVUrlUtility::SignOpra(params, out, CVString("ignored")), 1);
  ASSERT_EQ(CVUrlUtility::SignOpra(params, out2, CVString()), 1);
  EXPECT_EQ(Narrow(out), Md5Hex(std::string("a=1&") + TESSEL_OPRA_SIGN_KEY));
  EXPECT_EQ(Narrow(out), Narrow(out2));
}

TEST(CVUrlUtilityTest, StringToHex) {
  char src[] = {0x00, 0x1f, static_cast<char>(0xAB), static_cast<char>(0xFF)};
  char dst[9];
  std::memset(dst, 'x', sizeof dst);
  CVUrlUtility::string_to_hex(src, dst, 4);
  EXPECT_STREQ(dst, "001FABFF");
  CVUrlUtility::string_to_hex(src, dst, 0);
  EXPECT_STREQ(dst, "");
}

TEST(CVUrlUtilityTest, Base64DecodingOfStrings) {
  CVString out("stale");
  EXPECT_EQ(CVUrlUtility::BSFD(CVString(), out), 0);
  EXPECT_EQ(Narrow(out), "stale");
  ASSERT_EQ(CVUrlUtility::BSFD(CVString("aGVsbG8gd29ybGQ="), out), 1);
  EXPECT_EQ(Narrow(out), "hello world");
  // The built-in secret decodes from its three fragments.
  CVString secret;
  EXPECT_EQ(CVUrlUtility::GetUrlNeedInfo(secret), 1);
  EXPECT_EQ(CVUrlUtility::m_strTianKuiXing.GetLength(), 7);
  EXPECT_EQ(CVUrlUtility::m_strTianGangXing.GetLength(), 8);
  EXPECT_EQ(CVUrlUtility::m_strTianJiXing.GetLength(), 9);
}

TEST(CVUrlUtilityTest, StdUriJoinsTheBundleAndEscapesOnRequest) {
  CVBundle b;
  b.SetString(CVString("q"), CVString("a b&c"));
  CVString out;
  ASSERT_EQ(CVUrlUtility::STDUri(b, out, 0), 1);
  EXPECT_EQ(Narrow(out), "q=a b&c");
  ASSERT_EQ(CVUrlUtility::STDUri(b, out, 1), 1);
  EXPECT_EQ(Narrow(out), "q=a%20b%26c");
  EXPECT_EQ(Narrow(*b.GetString(CVString("q"))), "a%20b%26c");  // escaped in the bundle

  CVBundle two;
  two.SetString(CVString("x"), CVString("1"));
  two.SetInt(CVString("n"), 5);
  ASSERT_EQ(CVUrlUtility::STDUri(two, out, 0), 1);
  const std::string text = Narrow(out);
  EXPECT_TRUE(text == "x=1&n=" || text == "n=&x=1") << text;

  CVBundle empty;
  out = "stale";
  EXPECT_EQ(CVUrlUtility::STDUri(empty, out, 1), 1);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(CVUrlUtility::STDLUrl(two, 0), 1);
}

TEST(CVUrlUtilityTest, StdUriKeepsTheKeyOrderFromBeforeEncoding) {
  // Escaping replaces each entry, which can move it in the table's
  // iteration order; the text follows the order the keys had at the call.
  CVBundle b;
  const char* const names[] = {"a", "b", "c", "d", "e", "f"};
  for (const char* name : names) b.SetString(CVString(name), CVString("v w"));
  b.SetInt(CVString("n"), 1);
  CVArray<CVString, CVString&> keys;
  b.GetKeys(keys);
  std::string expected;
  for (int i = 0; i < keys.GetSize(); ++i) {
    if (i > 0) expected += "&";
    const std::string key = Narrow(keys[i]);
    expected += key + "=" + (key == "n" ? "" : "v%20w");
  }
  CVString out;
  ASSERT_EQ(CVUrlUtility::STDUri(b, out, 1), 1);
  EXPECT_EQ(Narrow(out), expected);
}

// Salt tests share the process-wide statics, so they run as one ordered
// scenario in a scratch directory.
class SelfSaltTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tessel_salt_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    icon_.resize(64);
    for (size_t i = 0; i < icon_.size(); ++i) icon_[i] = static_cast<unsigned char>(i * 7 + 1);
    WriteFile("icon.jpg", icon_);
  }
  void TearDown() override {
    std::remove((dir_ + "icon.jpg").c_str());
    std::remove((dir_ + "icond.dat").c_str());
    rmdir(dir_.c_str());
  }
  void WriteFile(const char* name, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen((dir_ + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<unsigned char> ReadFile(const char* name) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen((dir_ + name).c_str(), "rb");
    if (f == nullptr) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
  }
  std::string dir_;
  std::vector<unsigned char> icon_;
};

TEST_F(SelfSaltTest, PathSaltAndSignNew) {
  CVString params("a=1"), before, after;
  // No icon yet: no salt can be set, SignNew uses the default key.
  EXPECT_EQ(CVUrlUtility::SetSelfSalt(0, 4), 0);
  ASSERT_EQ(CVUrlUtility::SignNew(params, before, CVString()), 1);
  EXPECT_EQ(Narrow(before), Md5Hex(std::string("a=1") + TESSEL_SIGN_KEY));

  CVString empty, dir(dir_.c_str()), missing("/nonexistent/dir/");
  EXPECT_EQ(CVUrlUtility::SetPath(empty, dir), 0);
  EXPECT_EQ(CVUrlUtility::SetPath(dir, empty), 0);
  EXPECT_EQ(CVUrlUtility::SetPath(missing, dir), 0);  // no icon.jpg there
  EXPECT_EQ(CVUrlUtility::g_pIconBuf, nullptr);
  WriteFile("icon.jpg", {});  // an empty icon is no icon
  EXPECT_EQ(CVUrlUtility::SetPath(dir, dir), 0);
  EXPECT_EQ(CVUrlUtility::g_pIconBuf, nullptr);
  EXPECT_EQ(CVUrlUtility::g_nIconLen, 0);
  WriteFile("icon.jpg", icon_);

  // A short icond.dat leaves the position unset.
  WriteFile("icond.dat", {1, 0, 0, 0});
  ASSERT_EQ(CVUrlUtility::SetPath(dir, dir), 1);
  EXPECT_EQ(CVUrlUtility::g_nIconLen, 64);
  EXPECT_TRUE(CVUrlUtility::g_strSalt.IsEmpty());

  // A stored offset of 0 is not applied, whatever the stored length.
  WriteFile("icond.dat", {0, 0, 0, 0, 4, 0, 0, 0});
  ASSERT_EQ(CVUrlUtility::SetPath(dir, dir), 1);
  EXPECT_TRUE(CVUrlUtility::g_strSalt.IsEmpty());
  EXPECT_EQ(CVUrlUtility::g_nLen, 0);

  ASSERT_EQ(CVUrlUtility::SetSelfSalt(0, 4), 1);
  EXPECT_EQ(Narrow(CVUrlUtility::g_strSalt), "01080F16");
  EXPECT_EQ(CVUrlUtility::SetSelfSalt(60, 5), 0);  // runs past the icon
  EXPECT_EQ(CVUrlUtility::SetSelfSalt(-1, 2), 0);
  EXPECT_EQ(CVUrlUtility::SetSelfSalt(0, 4), 1);   // same range: unchanged

  ASSERT_EQ(CVUrlUtility::SetSelfSalt(16, 8), 1);
  const std::vector<unsigned char> expected = {0x10, 0, 0, 0, 0x08, 0, 0, 0};
  EXPECT_EQ(ReadFile("icond.dat"), expected);
  EXPECT_EQ(CVUrlUtility::g_strSalt.GetLength(), 16);

  ASSERT_EQ(CVUrlUtility::SignNew(params, after, CVString()), 1);
  EXPECT_EQ(Narrow(after), Md5Hex("a=1" + Narrow(CVUrlUtility::g_strSalt)));
  CVString withKey;
  ASSERT_EQ(CVUrlUtility::SignNew(params, withKey, CVString("k")), 1);
  EXPECT_EQ(Narrow(withKey), Md5Hex("a=1k"));

  // A later SetPath reads the stored position; the icon is not reread.
  WriteFile("icond.dat", {2, 0, 0, 0, 3, 0, 0, 0, 9, 9});
  WriteFile("icon.jpg", {1, 2, 3});
  ASSERT_EQ(CVUrlUtility::SetPath(dir, dir), 1);
  EXPECT_EQ(CVUrlUtility::g_nIconLen, 64);
  EXPECT_EQ(CVUrlUtility::g_nOffset, 2);
  EXPECT_EQ(CVUrlUtility::g_nLen, 3);
  EXPECT_EQ(Narrow(CVUrlUtility::g_strSalt), "0F161D");
}

}  // namespace
}  // namespace _mirvo_vi
