#include "vi/com/util/json/JsonNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

double FromBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof(d));
  return d;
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


// Invariant: the printed text of a finite number reads back as the same
// double, and it is the C library's "%f" text (magnitudes from 1e-6 to
// 1e12) or "%e" text (beyond) exactly when that text reads back too.
TEST(JsonNumberTest, PrintedTextIsThePrintfTextWhenThatReadsBack) {
  std::mt19937_64 rng(17);
  for (int i = 0; i < 300000; ++i) {
    const uint64_t bits = rng();
    double d;
    switch (i % 5) {
      case 0:  // any double
      case 1:  // subnormals
        d = FromBits(i % 5 == 0 ? bits : bits & 0x800FFFFFFFFFFFFFull);
        break;
      case 2:  // few decimals, as in coordinates and prices
        d = static_cast<double>(static_cast<int64_t>(bits % 2000000001) - 1000000000) /
            std::pow(10.0, static_cast<double>(rng() % 9));
        break;
      case 3:  // few significant digits at any scale
        d = static_cast<double>(bits % 10000000) * std::pow(10.0, static_cast<double>(static_cast<int>(rng() % 80) - 40));
        break;
      default:  // up to 1e11 with three decimals, across the 2^32 boundary
        d = static_cast<double>(bits % 100000000000000ull) / 1000.0;
        break;
    }
    if (!std::isfinite(d)) continue;
    char text[kNumberTextBytes];
    const size_t n = WritePrintedNumber(d, text);
    ASSERT_EQ(n, std::strlen(text));
    double back = -1.0;
    ReadNumber(text, &back);
    ASSERT_EQ(Bits(back), Bits(d)) << text;
    const double a = std::fabs(d);
    char printfText[400];
    std::snprintf(printfText, sizeof(printfText), a >= 1e-6 && a <= 1e12 ? "%f" : "%e", d);
    const bool printfExact = Bits(Nearest(printfText)) == Bits(d);
    EXPECT_EQ(std::string(text) == printfText, printfExact) << text << " / " << printfText;
  }
}

}  // namespace
}  // namespace json_internal
}  // namespace _mirvo_vi
