#include "vi/com/util/json/JsonNumber.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace _mirvo_vi {
namespace json_internal {
namespace {

uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof(u));
  return u;
}

// The nearest double to a number text, by the C library's strtod (exact
// integer arithmetic in glibc, on every build; the text has no locale
// dependent parts).
double Nearest(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Invariant: ReadNumber gives the correctly rounded value of every text of
// the number syntax, on its quick path (short texts) and its slow one.
TEST(JsonNumberTest, ReadsTheNearestDouble) {
  std::mt19937 rng(1234);
  auto digits = [&rng](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  for (int i = 0; i < 200000; ++i) {
    std::string text = rng() % 2 ? "-" : "";
    std::string intPart = digits(1 + static_cast<int>(rng() % 20));
    if (intPart.size() > 1 && intPart[0] == '0') intPart[0] = '1';
    text += intPart;
    if (rng() % 2) text += "." + digits(1 + static_cast<int>(rng() % 20));
    if (rng() % 2) {
      text += "e";
      text += "+-"[rng() % 2];
      text += std::to_string(rng() % (rng() % 4 == 0 ? 400 : 30));
    }
    double v = -1.0;
    const char* end = ReadNumber(text.c_str(), &v);
    ASSERT_EQ(end, text.c_str() + text.size()) << text;
    ASSERT_EQ(Bits(v), Bits(Nearest(text))) << text;
  }
}

// Invariant: the shortest text reads back as the same double.
TEST(JsonNumberTest, ShortestTextReadsBack) {
  std::mt19937_64 rng(99);
  for (int i = 0; i < 100000; ++i) {
    uint64_t bits = rng();
    if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull;  // subnormals
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    if (!std::isfinite(d)) continue;
    char text[kNumberTextBytes];
    const size_t n = WriteShortestNumber(d, text);
    ASSERT_EQ(n, std::strlen(text));
    ASSERT_TRUE(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')) << text;
    double back = -1.0;
    ReadNumber(text, &back);
    ASSERT_EQ(Bits(back), Bits(d)) << text;
  }
}

}  // namespace
}  // namespace json_internal
}  // namespace _mirvo_vi
