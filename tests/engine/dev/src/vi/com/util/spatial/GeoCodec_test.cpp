#include "vi/com/util/spatial/GeoCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CostRatio.h"
#include "SpatialTestUtil.h"
#include "vi/vos/VString.h"
#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

using testing_spatial::MakeGeometry;
using testing_spatial::PartPoints;
typedef std::vector<_VPoint> Pts;

// Narrow copy of a string holding ASCII only.
std::string Ascii(const CVString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out.push_back(static_cast<char>(s.GetAt(i)));
  return out;
}

// The text in a heap block of exactly its size plus terminator, so that the
// address sanitizer flags any read past the end.
class ExactText {
 public:
  explicit ExactText(const std::string& s) : buf_(new char[s.size() + 1]) {
    std::memcpy(buf_.get(), s.data(), s.size());
    buf_[s.size()] = '\0';
  }
  char* get() { return buf_.get(); }

 private:
  std::unique_ptr<char[]> buf_;
};

const char kLine[] = ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;";

TEST(GeoCodecTest, OnePartPolylineBothWays) {
  CComplexPt g = MakeGeometry(2, {{{1000, 2000}, {1010, 1990}}}, tagMBR{1000, 1990, 1010, 2000});
  CVString out;
  EXPECT_EQ(g.ComplexPtToJson(&out), 55);
  EXPECT_EQ(Ascii(out), kLine);

  CComplexPt back;
  ExactText text(kLine);
  ASSERT_EQ(back.JsonToComplexPt(text.get()), 1);
  EXPECT_EQ(back.GetType(), 2);
  EXPECT_EQ(back.GetMBR(), (tagMBR{1000, 1990, 1010, 2000}));
  ASSERT_EQ(back.GetPartSize(), 1);
  EXPECT_EQ(PartPoints(back, 0), (Pts{{1000, 2000}, {1010, 1990}}));

  CVString wide(kLine);
  CComplexPt fromWide;
  EXPECT_EQ(fromWide.JsonToComplexPt(&wide), 1);
  EXPECT_EQ(PartPoints(fromWide, 0), (Pts{{1000, 2000}, {1010, 1990}}));
}

TEST(GeoCodecTest, PointGeometryBothWays) {
  CComplexPt p(_VPoint{-5, 7});
  CVString out;
  EXPECT_EQ(p.ComplexPtToJson(&out), 15);
  EXPECT_EQ(Ascii(out), ".=7////DHAAAAA;");

  CComplexPt back = MakeGeometry(3, {{{1, 1}}});
  ExactText text(".=7////DHAAAAA;");
  ASSERT_EQ(back.JsonToComplexPt(text.get()), 1);
  EXPECT_EQ(back.GetType(), 1);
  EXPECT_EQ(PartPoints(back, 0), (Pts{{-5, 7}}));
  EXPECT_EQ(back.GetMBR(), (tagMBR{0, 0, 0, 0}));

  CVString token;
  _encode_6byte_(-5, 7, token);
  EXPECT_EQ(Ascii(token), "=7////DHAAAAA");
}

TEST(GeoCodecTest, TriangleBody) {
  CComplexPt g = MakeGeometry(3, {{{0, 0}, {100, 0}, {100, 100}, {0, 0}}});
  CVString body;
  const char kBody[] = "*=AAAAAAAAAAAAkBAAAAAAAAAAkBAAkBAgkBAg;";
  EXPECT_EQ(encode_geo_diff(&g, &body), static_cast<int>(std::strlen(kBody)));
  EXPECT_EQ(Ascii(body), kBody);

  CComplexPt back;
  back.SetType(3);
  ASSERT_EQ(decode_geo_diff(kBody, &back), 1);
  EXPECT_EQ(PartPoints(back, 0), (Pts{{0, 0}, {100, 0}, {100, 100}, {0, 0}}));
}

TEST(GeoCodecTest, PointTokensCarryAnyInt32) {
  const struct {
    int x, y;
  } cases[] = {{2147483647, -2147483648}, {-2147483648, 2147483647}, {0, -1}, {1 << 30, -(1 << 30)}, {63, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    CVString token;
    _encode_6byte_(c.x, c.y, token);
    const std::string t = Ascii(token);
    ASSERT_EQ(t.size(), 13u);
    _VPoint pt{1, 1};
    ASSERT_EQ(_decode_6byte_(t.c_str(), pt), 0);
    EXPECT_EQ(pt, (_VPoint{c.x, c.y}));

    CComplexPt g(_VPoint{c.x, c.y});
    CVString s;
    ASSERT_EQ(g.ComplexPtToJson(&s), 15);
    CComplexPt back;
    ASSERT_EQ(back.JsonToComplexPt(ExactText(Ascii(s)).get()), 1);
    EXPECT_EQ(back.GetPartPt(0, 0), (_VPoint{c.x, c.y}));
  }
}

TEST(GeoCodecTest, DifferenceLimit) {
  const int kDiff = 1 + 13 + 8 + 1, kPoint = 1 + 13 + 13 + 1;
  const struct {
    _VPoint a, b;
    int bodyLen;
  } cases[] = {
      {{-100, 100}, {8388507, 100}, kDiff},      // dx = 8388607
      {{100, 0}, {-8388507, 0}, kDiff},          // dx = -8388607
      {{0, -100}, {0, 8388507}, kDiff},          // dy = 8388607
      {{-100, 100}, {8388508, 100}, kPoint},     // dx = 8388608
      {{0, 100}, {0, -8388508}, kPoint},         // dy = -8388608
      {{-100, -100}, {-99, 2147483547}, kPoint}, // far beyond 24 bits
      {{-2147483647 - 1, 0}, {2147483647, 0}, kPoint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b.x - static_cast<long long>(c.a.x) << ", "
                                    << c.b.y - static_cast<long long>(c.a.y));
    CComplexPt g = MakeGeometry(2, {{c.a, c.b}});
    CVString body;
    EXPECT_EQ(encode_geo_diff(&g, &body), c.bodyLen);
    CComplexPt back;
    back.SetType(2);
    ASSERT_EQ(decode_geo_diff(Ascii(body).c_str(), &back), 1);
    EXPECT_EQ(PartPoints(back, 0), PartPoints(g, 0));
  }
}

TEST(GeoCodecTest, BodyRules) {
  // The last part lacks its ';': dropped, still a success.
  CComplexPt g;
  g.SetType(2);
  EXPECT_EQ(decode_geo_diff("-=AAAAAAAAAAAA;=kBAAAAAAAAAA", &g), 1);
  ASSERT_EQ(g.GetPartSize(), 1);
  EXPECT_EQ(PartPoints(g, 0), (Pts{{0, 0}}));

  // Parts are added after existing ones; the rectangle is untouched.
  g.SetMBR(tagMBR{1, 2, 3, 4});
  EXPECT_EQ(decode_geo_diff("-;=kBAAAAAAAAAAKAAAAAAA;", &g), 1);
  ASSERT_EQ(g.GetPartSize(), 3);
  EXPECT_EQ(g.GetPartContentSize(1), 0);
  EXPECT_EQ(PartPoints(g, 2), (Pts{{100, 0}, {110, 0}}));
  EXPECT_EQ(g.GetMBR(), (tagMBR{1, 2, 3, 4}));

  // Type mismatch and types outside 1-3.
  CComplexPt line;
  line.SetType(2);
  EXPECT_EQ(decode_geo_diff("*=AAAAAAAAAAAA;", &line), 0);
  EXPECT_EQ(line.GetPartSize(), 0);
  CComplexPt none;
  EXPECT_EQ(decode_geo_diff("=AAAAAAAAAAAA;", &none), 0);

  // Completed parts stay when a later token is malformed.
  CComplexPt partial;
  partial.SetType(2);
  EXPECT_EQ(decode_geo_diff("-=AAAAAAAAAAAA;=AAAA", &partial), 0);
  EXPECT_EQ(partial.GetPartSize(), 1);

  EXPECT_EQ(decode_geo_diff("-", &line), -1);
  EXPECT_EQ(decode_geo_diff("", &line), -1);
  EXPECT_EQ(decode_geo_diff(nullptr, &line), -1);
  EXPECT_EQ(decode_geo_diff("-;", nullptr), -1);
  EXPECT_EQ(decode_geo_diff("-;", &line), 1);
}

TEST(GeoCodecTest, EncodeErrors) {
  CVString out("keep");
  EXPECT_EQ(encode_geo_diff(nullptr, &out), -1);
  CComplexPt g = MakeGeometry(2, {{{1, 1}}, {}});
  EXPECT_EQ(encode_geo_diff(&g, nullptr), -2);
  CComplexPt bad = MakeGeometry(4, {{{1, 1}}});
  EXPECT_EQ(encode_geo_diff(&bad, &out), -3);
  EXPECT_EQ(Ascii(out), "keep");
  EXPECT_EQ(encode_geo_diff(&g, &out), 1 + 13 + 1 + 1);
  EXPECT_EQ(Ascii(out), "-=BAAAAABAAAAA;;");

  EXPECT_EQ(g.ComplexPtToJson(nullptr), -1);
  CComplexPt twoPoints = MakeGeometry(1, {{{1, 1}, {2, 2}}});
  EXPECT_EQ(twoPoints.ComplexPtToJson(&out), -2);
  CComplexPt pointNoParts;
  pointNoParts.SetType(1);
  EXPECT_EQ(pointNoParts.ComplexPtToJson(&out), -2);
  CComplexPt lineNoParts;
  lineNoParts.SetType(2);
  EXPECT_EQ(lineNoParts.ComplexPtToJson(&out), -3);
  EXPECT_EQ(bad.ComplexPtToJson(&out), -5);
  CComplexPt untyped;
  EXPECT_EQ(untyped.ComplexPtToJson(&out), -5);
}

TEST(GeoCodecTest, JsonToComplexPtRejectsOtherShapes) {
  const char* const cases[] = {
      ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;",                         // two pieces
      ".=oPAAAAGfAAA;|.=yPAAAAQfAAA;|-=oPAAAAQfAAAA;",           // 14 + 14
      ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAA;|",        // four pieces
      ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|*=oPAAAAQfAAAA;",         // '*' is not... see below
      "", ".", ".=oPAAAAGfAAA", ".=oPAAAA-fAAAA;",
      "|", "||",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    CComplexPt g = MakeGeometry(2, {{{5, 5}}}, tagMBR{9, 9, 9, 9});
    ExactText text(c);
    const int r = g.JsonToComplexPt(text.get());
    if (std::strchr(c, '*') != nullptr) {
      // A polygon body is fine: the type comes from the body.
      EXPECT_EQ(r, 1);
      EXPECT_EQ(g.GetType(), 3);
      continue;
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g.GetPartSize(), 0);
    EXPECT_EQ(g.GetType(), c[0] == '\0' ? 0 : g.GetType());
  }
  CComplexPt g;
  EXPECT_EQ(g.JsonToComplexPt(static_cast<char*>(nullptr)), 0);
  EXPECT_EQ(g.JsonToComplexPt(static_cast<CVString*>(nullptr)), 0);
  CVString empty;
  EXPECT_EQ(g.JsonToComplexPt(&empty), 0);

  // Only one of the two rectangle pieces needs the exact length.
  CComplexPt loose;
  ExactText oneShort(".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA|-=oPAAAAQfAAAA;");
  EXPECT_EQ(loose.JsonToComplexPt(oneShort.get()), 1);
  EXPECT_EQ(loose.GetMBR(), (tagMBR{1000, 1990, 1010, 2000}));

  // A bad second rectangle token leaves the first half set.
  CComplexPt half;
  ExactText badMax(".=oPAAAAGfAAAA;|.=yPAA-AQfAAAA;|-=oPAAAAQfAAAA;");
  EXPECT_EQ(half.JsonToComplexPt(badMax.get()), 0);
  EXPECT_EQ(half.GetMBR(), (tagMBR{1000, 1990, 0, 0}));
}

TEST(GeoCodecTest, DecodeTypeAndPointTokenErrors) {
  char dot[] = ".", dash[] = "-x", star[] = "*", x[] = "x", empty[] = "";
  EXPECT_EQ(decode_type_(dot), 1);
  EXPECT_EQ(decode_type_(dash), 2);
  EXPECT_EQ(decode_type_(star), 3);
  EXPECT_EQ(decode_type_(x), 0);
  EXPECT_EQ(decode_type_(empty), 0);
  EXPECT_EQ(decode_type_(nullptr), 0);

  _VPoint pt{42, 42};
  EXPECT_EQ(_decode_6byte_("?AAAAAAAAAAAA", pt), 0);  // s[0] is not examined
  pt = _VPoint{42, 42};
  const struct {
    const char* s;
    int code;
  } cases[] = {
      {"=AAAAAAAAAAA", -1}, {"", -1}, {"=-AAAAAAAAAAA", -10}, {"=AAAAA=AAAAAA", -15},
      {"=AAAAAA;AAAAA", -20}, {"=AAAAAAAAAAA|", -25}, {nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s == nullptr ? "null" : c.s);
    EXPECT_EQ(_decode_6byte_(c.s, pt), c.code);
    EXPECT_EQ(pt, (_VPoint{42, 42}));
  }
}

// Literals are read in place: no conversion of the literal to char* is
// needed (the build treats that deprecated conversion as an error).
TEST(GeoCodecTest, StringLiteralsParseDirectly) {
  EXPECT_EQ(decode_type_("x"), 0);
  EXPECT_EQ(decode_type_("*"), 3);
  CComplexPt g;
  ASSERT_EQ(g.JsonToComplexPt(".=7////DHAAAAA;"), 1);
  EXPECT_EQ(g.GetType(), 1);
  EXPECT_EQ(PartPoints(g, 0), (Pts{{-5, 7}}));
  EXPECT_EQ(g.JsonToComplexPt("-x|y"), 0);
  EXPECT_EQ(g.JsonToComplexPt(static_cast<char*>(nullptr)), 0);
}

TEST(GeoCodecTest, Base64) {
  char out[64];
  const struct {
    const char* src;
    int len;
    const char* expect;
  } enc[] = {{"abcd", 0, "YWJjZA=="}, {"ab", 0, "YWI="}, {"abc", 0, "YWJj"}, {"", 0, ""},
             {"abcdef", 2, "YWI="}, {"abcdef", -1, "YWJjZGVm"}};
  for (const auto& c : enc) {
    SCOPED_TRACE(c.src);
    std::memset(out, 'X', sizeof out);
    encode(out, c.src, c.len);
    EXPECT_STREQ(out, c.expect);
  }
  const char binary[] = {'\xff', '\x00', '\x80'};
  encode(out, binary, 3);
  EXPECT_STREQ(out, "/wCA");
  encode(nullptr, "a", 1);
  std::strcpy(out, "same");
  encode(out, nullptr, 1);
  EXPECT_STREQ(out, "same");

  const struct {
    const char* src;
    const char* bytes;
    int n;
  } dec[] = {{"YWJjZA==", "abcd", 4}, {"YWI=", "ab", 2}, {"YWJj", "abc", 3}, {"YWJjZ", "abc", 3},
             {"YWJj-ZA", "abc", 3}, {"YW=Jj", "a", 1}, {"", "", 0}, {"/wCA", "\xff\x00\x80", 3}};
  for (const auto& c : dec) {
    SCOPED_TRACE(c.src);
    std::memset(out, 0, sizeof out);
    ASSERT_EQ(decode(out, c.src), c.n);
    EXPECT_EQ(std::memcmp(out, c.bytes, static_cast<size_t>(c.n)), 0);
  }
  EXPECT_EQ(decode(nullptr, "YQ=="), -1);
  EXPECT_EQ(decode(out, nullptr), -2);
}

// ---- Robustness: nothing below may read past the terminator (run in the
// sanitizer lane), and every result is one of the documented codes.

int AlphabetValue(unsigned char c) {
  const char* kAlpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (c == 0) return -1;
  const char* p = std::strchr(kAlpha, c);
  return p == nullptr ? -1 : static_cast<int>(p - kAlpha);
}

int DecodeBody(const std::string& body, int type, CComplexPt* g = nullptr) {
  CComplexPt local;
  CComplexPt* target = g != nullptr ? g : &local;
  target->SetType(type);
  ExactText text(body);
  return decode_geo_diff(text.get(), target);
}

TEST(GeoCodecRobustnessTest, TruncatedTokensAtEveryLength) {
  const std::string point = "=oPAAAAQfAAAA";
  const std::string diff = "KAAAKAAg";
  for (size_t k = 0; k <= 13; ++k) {
    SCOPED_TRACE(k);
    const std::string cut = point.substr(0, k);
    _VPoint pt{0, 0};
    EXPECT_EQ(_decode_6byte_(ExactText(cut).get(), pt), k == 13 ? 0 : -1);
    EXPECT_EQ(DecodeBody("-" + cut, 2), k == 0 ? -1 : (k == 13 ? 1 : 0));
    EXPECT_EQ(DecodeBody("-" + cut + ";", 2), k == 0 || k == 13 ? 1 : 0);
    CComplexPt g;
    EXPECT_EQ(g.JsonToComplexPt(ExactText("." + cut).get()), k == 13 ? 1 : 0);
    EXPECT_EQ(g.JsonToComplexPt(ExactText(".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-" + cut).get()),
              k == 13 ? 1 : 0);
    if (k <= 8) {
      const std::string d = diff.substr(0, k);
      EXPECT_EQ(DecodeBody("-" + point + d, 2), k == 0 || k == 8 ? 1 : 0);
      EXPECT_EQ(DecodeBody("-" + point + d + ";", 2), k == 0 || k == 8 ? 1 : 0);
    }
  }
}

TEST(GeoCodecRobustnessTest, EveryByteInEveryTokenPosition) {
  const std::string body = "-=oPAAAAQfAAAAKAAAKAAg;";
  const std::string geo = ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|" + body;
  // Positions holding token characters (not the '=' or ';' that frame them).
  auto isTokenChar = [](const std::string& s, size_t i) { return AlphabetValue(static_cast<unsigned char>(s[i])) >= 0; };
  for (int b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    const bool valid = AlphabetValue(byte) >= 0;
    for (size_t i = 0; i < body.size(); ++i) {
      std::string s = body;
      s[i] = static_cast<char>(byte);
      if (b == 0) s = s.substr(0, i);
      const int r = DecodeBody(s, 2);
      EXPECT_TRUE(r == -1 || r == 0 || r == 1) << b << " at " << i;
      // (A zero byte cuts the text; cuts are covered by the test above.)
      if (b != 0 && i > 0 && isTokenChar(body, i)) {
        EXPECT_EQ(r, valid ? 1 : 0) << b << " at " << i;
      }
    }
    for (size_t i = 0; i < geo.size(); ++i) {
      std::string s = geo;
      s[i] = static_cast<char>(byte);
      if (b == 0) s = s.substr(0, i);
      CComplexPt g;
      const int r = g.JsonToComplexPt(ExactText(s).get());
      EXPECT_TRUE(r == 0 || r == 1) << b << " at " << i;
      if (b != 0 && isTokenChar(geo, i) && geo[i - 1] != '.' && geo[i - 1] != '|') {
        EXPECT_EQ(r, valid ? 1 : 0) << b << " at " << i;
      }
    }
    for (size_t i = 1; i < 13; ++i) {
      std::string s = "=oPAAAAQfAAAA";
      s[i] = static_cast<char>(byte);
      if (b == 0) s = s.substr(0, i);
      _VPoint pt{0, 0};
      const int expect = b == 0 ? -1 : valid ? 0 : (i <= 6 ? -(10 + static_cast<int>(i) - 1) : -(20 + static_cast<int>(i) - 7));
      EXPECT_EQ(_decode_6byte_(ExactText(s).get(), pt), expect) << b << " at " << i;
    }
    std::string b64 = "YWJjZA==";
    for (size_t i = 0; i < b64.size(); ++i) {
      std::string s = b64;
      s[i] = static_cast<char>(byte);
      if (b == 0) s = s.substr(0, i);
      char out[8];
      const int n = decode(out, ExactText(s).get());
      EXPECT_TRUE(n >= 0 && n <= 6);
    }
  }
}

TEST(GeoCodecRobustnessTest, RandomStrings) {
  std::mt19937 rng(20261220);
  const std::string biased = "=;|.-*ABgkK/+09";
  for (int round = 0; round < 3000; ++round) {
    const size_t len = rng() % 80;
    std::string s;
    for (size_t i = 0; i < len; ++i) {
      const unsigned v = rng();
      s.push_back(round % 2 == 0 ? static_cast<char>(1 + v % 255) : biased[v % biased.size()]);
    }
    SCOPED_TRACE(round);
    for (int type = 0; type <= 4; ++type) {
      const int r = DecodeBody(s, type);
      EXPECT_TRUE(r >= -1 && r <= 1);
    }
    CComplexPt g;
    const int r = g.JsonToComplexPt(ExactText(s).get());
    EXPECT_TRUE(r == 0 || r == 1);
    _VPoint pt;
    const int t = _decode_6byte_(ExactText(s).get(), pt);
    EXPECT_TRUE(t == 0 || t == -1 || (t <= -10 && t >= -25));
    std::vector<char> out(len * 3 / 4 + 1);
    const int n = decode(out.data(), ExactText(s).get());
    EXPECT_LE(n, static_cast<int>(len * 3 / 4));
    ExactText copy(s);
    EXPECT_EQ(decode_type_(copy.get()), s.empty() ? 0 : (s[0] == '.' ? 1 : s[0] == '-' ? 2 : s[0] == '*' ? 3 : 0));
  }
}

TEST(GeoCodecRobustnessTest, OneMegabyteOfGarbage) {
  std::mt19937 rng(7);
  std::string garbage(1 << 20, 'A');
  for (char& c : garbage) c = static_cast<char>(1 + rng() % 255);
  garbage[0] = '-';
  EXPECT_EQ(DecodeBody(garbage, 2), 0);
  CComplexPt g;
  EXPECT_EQ(g.JsonToComplexPt(ExactText(garbage).get()), 0);

  // A megabyte of well-formed difference tokens without the closing ';'
  // decodes to nothing; with it, to one long part.
  std::string tokens = "-=AAAAAAAAAAAA";
  while (tokens.size() < (1u << 20)) tokens += "BAAAAAAA";
  EXPECT_EQ(DecodeBody(tokens, 2), 1);
  CComplexPt line;
  EXPECT_EQ(DecodeBody(tokens + ";", 2, &line), 1);
  ASSERT_EQ(line.GetPartSize(), 1);
  const int n = line.GetPartContentSize(0);
  EXPECT_EQ(line.GetPartPt(0, n - 1), (_VPoint{n - 1, 0}));
}

// A rectangle header followed by 2 million ';': every ';' closes an empty
// part. Each string form is timed against the same parse of a run 32 times
// shorter, done 32 times; growing the part list by its automatic step (1024
// more past 8 192 entries) makes the ratio exceed 10.
TEST(GeoCodecRobustnessTest, ManyPartsCostLinearTime) {
  const std::string header = ".=AAAAAAAAAAAA;|.=AAAAAAAAAAAA;|-";
  const int n = 1 << 21, k = 32;
  const std::string big = header + std::string(n, ';');
  const std::string small = header + std::string(n / k, ';');
  CComplexPt g;
  ASSERT_EQ(g.JsonToComplexPt(ExactText(big).get()), 1);
  EXPECT_EQ(g.GetPartSize(), n);
  EXPECT_EQ(g.GetType(), 2);
  EXPECT_EQ(g.GetPartContentSize(n - 1), 0);
  CVString bigText(big.c_str()), smallText(small.c_str());
  const struct {
    const char* form;
    std::function<int(const std::string&, CVString&)> parse;
  } cases[] = {
      {"char*", [](const std::string& s, CVString&) {
         CComplexPt p;
         return p.JsonToComplexPt(ExactText(s).get());
       }},
      {"CVString*", [](const std::string&, CVString& t) {
         CComplexPt p;
         return p.JsonToComplexPt(&t);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const double ratio = testsupport::CostRatio([&] { c.parse(big, bigText); },
                                                [&] { c.parse(small, smallText); }, k);
    EXPECT_LT(ratio, 5.0);  // linear: 1-2 (the large input misses the caches)
  }
}

// Every heap call of each codec operation is made to fail in turn: the
// operation must then report a failure code (never a success with less
// data) or succeed with the complete result.
TEST(GeoCodecTest, AllocationFailuresAreReported) {
  CComplexPt g = MakeGeometry(2, {{{1000, 2000}, {1010, 1990}}, {{5, 5}, {6, 6}, {900000000, 6}}},
                              tagMBR{1000, 1990, 1010, 2000});
  CVString expected;
  ASSERT_GT(g.ComplexPtToJson(&expected), 0);
  const std::string text = Ascii(expected);
  const std::string body = text.substr(32);

  auto countCalls = [](auto&& op) {
    CVMemFailNthAllocationForTesting(0);
    op();
    return CVMemHeapCallsForTesting();
  };
  const int jsonCalls = countCalls([&] {
    CVString o;
    g.ComplexPtToJson(&o);
  });
  for (int k = 1; k <= jsonCalls + 1; ++k) {
    SCOPED_TRACE(k);
    CVString o;
    int r;
    {
      CVMemFailureScopeForTesting fail(k);
      r = g.ComplexPtToJson(&o);
    }
    if (r >= 0) {
      EXPECT_EQ(Ascii(o), text);
    } else {
      EXPECT_EQ(r, -4);
    }
  }
  const int encodeCalls = countCalls([&] {
    CVString o;
    encode_geo_diff(&g, &o);
  });
  for (int k = 1; k <= encodeCalls + 1; ++k) {
    SCOPED_TRACE(k);
    CVString o("keep");
    int r;
    {
      CVMemFailureScopeForTesting fail(k);
      r = encode_geo_diff(&g, &o);
    }
    EXPECT_EQ(Ascii(o), r >= 0 ? body : std::string("keep"));
    EXPECT_TRUE(r == -1 || r == static_cast<int>(body.size()));
  }
  const int parseCalls = countCalls([&] {
    CComplexPt back;
    back.JsonToComplexPt(ExactText(text).get());
  });
  for (int k = 1; k <= parseCalls + 1; ++k) {
    SCOPED_TRACE(k);
    ExactText t(text);
    CComplexPt back;
    int r;
    {
      CVMemFailureScopeForTesting fail(k);
      r = back.JsonToComplexPt(t.get());
    }
    if (r == 1) {
      ASSERT_EQ(back.GetPartSize(), 2);
      EXPECT_EQ(PartPoints(back, 0), PartPoints(g, 0));
      EXPECT_EQ(PartPoints(back, 1), PartPoints(g, 1));
    } else {
      EXPECT_EQ(r, 0);
    }
  }
}

TEST(GeoCodecTest, RandomGeometriesRoundTrip) {
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    CComplexPt g;
    const int parts = 1 + static_cast<int>(rng() % 4);
    for (int p = 0; p < parts; ++p) {
      CVArray<_VPoint, _VPoint> part;
      const int n = static_cast<int>(rng() % 20);
      int32_t x = static_cast<int32_t>(rng()), y = static_cast<int32_t>(rng());
      for (int i = 0; i < n; ++i) {
        const uint32_t kind = rng() % 3;
        const int32_t step = kind == 0 ? 8388607 : kind == 1 ? 8388608 : 1000;
        x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(static_cast<int32_t>(rng() % (2 * step + 1)) - step));
        y = static_cast<int32_t>(rng());
        part.Add(_VPoint{x, y});
      }
      g.AddPart(&part);
    }
    g.SetType(2 + static_cast<int>(rng() % 2));
    g.SetMBR(tagMBR{static_cast<int32_t>(rng()), -1, 2, static_cast<int32_t>(rng())});
    CVString s;
    ASSERT_GT(g.ComplexPtToJson(&s), 0);
    CComplexPt back;
    ASSERT_EQ(back.JsonToComplexPt(ExactText(Ascii(s)).get()), 1);
    EXPECT_EQ(back.GetType(), g.GetType());
    EXPECT_EQ(back.GetMBR(), g.GetMBR());
    ASSERT_EQ(back.GetPartSize(), g.GetPartSize());
    for (int p = 0; p < parts; ++p) EXPECT_EQ(PartPoints(back, p), PartPoints(g, p));
  }
}


// ---- Against the previous decoder: the body reader takes runs of
// difference tokens in bulk and the text is searched for two '|' only; every
// result and every object state, also on malformed text, stays that of the
// previous code, kept here verbatim as the reference.

constexpr char kPrevAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kPointTokenLen = 13;
constexpr int kDiffTokenLen = 8;
constexpr uint32_t kSignBit = 8388608;  // 2^23
constexpr char kTypeChars[] = "=.-*";

inline int ValueOf(unsigned char c) {
  const char* p = c == 0 ? nullptr : std::strchr(kPrevAlphabet, c);
  return p == nullptr ? -1 : static_cast<int>(p - kPrevAlphabet);
}

inline size_t BoundedLen(const char* s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n] != '\0') ++n;
  return n;
}

// Reads four difference characters (all present); false on a character
// outside the alphabet.
bool ReadDiff24(const char* p, uint32_t& d) {
  const int c0 = ValueOf(static_cast<unsigned char>(p[0]));
  const int c1 = ValueOf(static_cast<unsigned char>(p[1]));
  const int c2 = ValueOf(static_cast<unsigned char>(p[2]));
  const int c3 = ValueOf(static_cast<unsigned char>(p[3]));
  if ((c0 | c1 | c2 | c3) < 0) return false;  // one of them is outside the alphabet
  const uint32_t v = static_cast<uint32_t>(c0) | static_cast<uint32_t>(c1) << 6 |
                     static_cast<uint32_t>(c2) << 12 | static_cast<uint32_t>(c3) << 18;
  // Magnitudes above 2^23 carry the sign bit; 2^23 itself reads as +2^23.
  d = v <= kSignBit ? v : kSignBit - v;  // modulo 2^32, i.e. -(v - 2^23)
  return true;
}

// Number of ';' in text[0, len).
size_t CountPartEnds(const char* text, size_t len) {
  size_t ends = 0;
  const char* const end = text + len;
  for (const char* p = text; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, ';', static_cast<size_t>(end - p)));
    if (p == nullptr) break;
    ++ends;
  }
  return ends;
}

// Gives a part list a fixed growth step for the length of a scope and puts
// its own step back at the end, so that a list about to receive `count`
// parts grows at most twice instead of by 1024 entries at a time.
class PartListStep {
 public:
  PartListStep(CVArray<CComplexPt::Part*, CComplexPt::Part*>& parts, size_t count)
      : parts_(parts), saved_(parts.growBy) {
    if (count > 1024) parts_.growBy = count < 0x10000000 ? static_cast<int>(count) : 0x10000000;
  }
  ~PartListStep() { parts_.growBy = saved_; }
  PartListStep(const PartListStep&) = delete;
  PartListStep& operator=(const PartListStep&) = delete;

 private:
  CVArray<CComplexPt::Part*, CComplexPt::Part*>& parts_;
  const int saved_;
};

int PreviousDecodeGeoDiff(const char* s, CComplexPt* g) {
  if (g == nullptr || s == nullptr || BoundedLen(s, 2) < 2) return -1;
  const int type = g->GetType();
  if (type < 1 || type > 3 || s[0] != kTypeChars[type]) return 0;

  const size_t len = std::strlen(s);
  // Every part ends with a ';', so their count bounds the parts this body
  // adds. The part list grows by that many at once: with its automatic step
  // it would copy itself every 1024 parts past 8 192, quadratic in a body
  // of millions of ';'.
  const PartListStep step(g->parts, CountPartEnds(s + 1, len - 1));
  // The working part is sized before its first point for all of it (every
  // token holds at least 8 characters and none holds a ';', so the distance
  // to the part's ';' bounds its point count); points are written into it
  // directly and the size set when the part is complete.
  CComplexPt::Part work;
  int count = 0;
  // False when the point cannot be stored.
  auto append = [&](uint32_t px, uint32_t py, size_t from) -> bool {
    if (count >= work.GetSize()) {
      int room = count * 2 + 8;
      if (count == 0) {
        const void* end = std::memchr(s + from, ';', len - from);
        const size_t chars = (end != nullptr ? static_cast<const char*>(end) : s + len) - (s + from);
        const size_t bound = chars / kDiffTokenLen + 1;
        room = bound < 0x1000000 ? static_cast<int>(bound) : 0x1000000;
      }
      if (!work.SetSize(room)) return false;
    }
    _VPoint& slot = work.GetData()[count++];
    slot.x = static_cast<int32_t>(px);
    slot.y = static_cast<int32_t>(py);
    return true;
  };
  // Running point kept modulo 2^32: garbage differences wrap instead of
  // overflowing.
  uint32_t x = 0, y = 0;
  size_t i = 1;
  while (i < len) {
    const char c = s[i];
    if (c == ';') {
      work.SetSize(count);
      // A part or point that cannot be stored is a failure, not a shorter
      // geometry reported as read.
      const int before = g->GetPartSize();
      if (g->AddPart(&work) == 0 || g->GetPartSize() != before + 1 ||
          g->GetPartContentSize(before) != count) {
        return 0;
      }
      work.RemoveAll();
      count = 0;
      ++i;
    } else if (c == '=') {
      _VPoint pt;
      if (len - i < static_cast<size_t>(kPointTokenLen) || _decode_6byte_(s + i, pt) != 0) return 0;
      x = static_cast<uint32_t>(pt.x);
      y = static_cast<uint32_t>(pt.y);
      if (!append(x, y, i)) return 0;
      i += kPointTokenLen;
    } else {
      uint32_t dx, dy;
      if (len - i < static_cast<size_t>(kDiffTokenLen) || !ReadDiff24(s + i, dx) || !ReadDiff24(s + i + 4, dy)) {
        return 0;
      }
      x += dx;
      y += dy;
      if (!append(x, y, i)) return 0;
      i += kDiffTokenLen;
    }
  }
  return 1;
}

int PreviousJsonToComplexPt(CComplexPt& g, char* s) {
  if (s == nullptr) return 0;
  g.Clean();
  if (s[0] == '\0') return 0;

  // Split at '|': only the first three piece starts matter.
  const char* piece[3] = {s, nullptr, nullptr};
  int count = 1;
  for (const char* p = std::strchr(s, '|'); p != nullptr; p = std::strchr(p + 1, '|')) {
    if (count < 3) piece[count] = p + 1;
    ++count;
  }

  _VPoint pt;
  if (count == 1) {
    // The token follows the first character; the rest is not examined.
    if (_decode_6byte_(s + 1, pt) != 0) return 0;
    CComplexPt::Part* part = NewCounted<CComplexPt::Part>(1);
    if (part == nullptr) return 0;
    part->Add(pt);
    const int before = g.parts.GetSize();
    g.parts.Add(part);
    if (g.parts.GetSize() != before + 1) {
      DeleteCounted(part);
      return 0;
    }
    g.type = 1;
    return 1;
  }
  if (count != 3) return 0;
  // Each rectangle piece is 15 characters plus its '|'. The first two piece
  // starts are each followed by at least a '|', so piece + 1 stays inside
  // the text; the token reads themselves stop at the terminator.
  if (piece[1] - piece[0] != 16 && piece[2] - piece[1] != 16) return 0;
  if (_decode_6byte_(piece[0] + 1, pt) != 0) return 0;
  g.mbr.xmin = pt.x;
  g.mbr.ymin = pt.y;
  if (_decode_6byte_(piece[1] + 1, pt) != 0) return 0;
  g.mbr.xmax = pt.x;
  g.mbr.ymax = pt.y;
  char* body = const_cast<char*>(piece[2]);
  g.type = decode_type_(body);
  return PreviousDecodeGeoDiff(body, &g) == 1 ? 1 : 0;
}

// Type, rectangle and every point of g, for comparing two objects whole.
std::string StateOf(const CComplexPt& g) {
  std::string out = std::to_string(g.GetType());
  const tagMBR m = g.GetMBR();
  for (int32_t v : {m.xmin, m.ymin, m.xmax, m.ymax}) out += "," + std::to_string(v);
  for (int p = 0; p < g.GetPartSize(); ++p) {
    out += ";";
    for (const _VPoint& pt : PartPoints(g, p)) out += " " + std::to_string(pt.x) + "," + std::to_string(pt.y);
  }
  return out;
}

// A geometry string of random parts: mostly small steps (difference
// tokens), some jumps beyond 2^23 (point tokens), some empty parts.
std::string RandomGeometryString(std::mt19937& rng) {
  CComplexPt g;
  const int parts = 1 + static_cast<int>(rng() % 5);
  for (int p = 0; p < parts; ++p) {
    CVArray<_VPoint, _VPoint> part;
    const int n = rng() % 8 == 0 ? 0 : static_cast<int>(rng() % 60);
    uint32_t x = rng(), y = rng();
    for (int i = 0; i < n; ++i) {
      const bool jump = rng() % 16 == 0;
      x += jump ? rng() : static_cast<uint32_t>(static_cast<int32_t>(rng() % 20001) - 10000);
      y += jump ? rng() : static_cast<uint32_t>(static_cast<int32_t>(rng() % 16777215) - 8388607);
      part.Add(_VPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
    g.AddPart(&part);
  }
  g.SetType(2 + static_cast<int>(rng() % 2));
  g.SetMBR(tagMBR{static_cast<int32_t>(rng()), -1, 2, static_cast<int32_t>(rng())});
  CVString s;
  EXPECT_GT(g.ComplexPtToJson(&s), 0);
  return Ascii(s);
}

// A few random edits: a byte replaced (often by one of the codec's own
// characters), removed or inserted, or the text cut short.
std::string Mutate(std::string s, std::mt19937& rng) {
  const std::string special = "=;|.-*AgK/+\x80\xff ";
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int e = 0; e < edits && !s.empty(); ++e) {
    const size_t at = rng() % s.size();
    const char c = rng() % 2 == 0 ? special[rng() % special.size()] : static_cast<char>(1 + rng() % 255);
    switch (rng() % 4) {
      case 0: s[at] = c; break;
      case 1: s.erase(at, 1); break;
      case 2: s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), c); break;
      default: s.resize(at); break;
    }
  }
  return s;
}

TEST(GeoCodecTest, DecodingMatchesThePreviousDecoder) {
  std::mt19937 rng(20261220);
  for (int round = 0; round < 3000; ++round) {
    const std::string valid = RandomGeometryString(rng);
    const std::string text = round % 4 == 0 ? valid : Mutate(valid, rng);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << text);
    CComplexPt ours, previous;
    if (round % 8 == 1) {  // both start from a geometry read before
      ours.JsonToComplexPt(ExactText(valid).get());
      PreviousJsonToComplexPt(previous, ExactText(valid).get());
    }
    ASSERT_EQ(ours.JsonToComplexPt(ExactText(text).get()), PreviousJsonToComplexPt(previous, ExactText(text).get()));
    ASSERT_EQ(StateOf(ours), StateOf(previous));
    // The body alone, read as every type.
    const size_t bar = text.rfind('|');
    const std::string body = bar == std::string::npos ? text : text.substr(bar + 1);
    for (int type = 0; type <= 4; ++type) {
      CComplexPt a, b;
      a.SetType(type);
      b.SetType(type);
      ASSERT_EQ(decode_geo_diff(ExactText(body).get(), &a), PreviousDecodeGeoDiff(ExactText(body).get(), &b)) << type;
      ASSERT_EQ(StateOf(a), StateOf(b)) << type;
    }
  }
}

}  // namespace
}  // namespace _mirvo_vi
