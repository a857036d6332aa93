// The tool's number text: the exact fast paths of ParseDouble (short plain
// decimals) and FormatDouble (shortest fixed form of 1 <= |v| < 2^31) give
// what the standard calls they stand in front of give, on edge cases and on
// random inputs (fixed seeds). The reference is a verbatim copy of the code
// before the fast paths.
#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

namespace cli_test {
namespace {

namespace reference {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view SkipPlus(std::string_view s) {
  if (s.size() >= 2 && s[0] == '+' && (s[1] == '.' || (s[1] >= '0' && s[1] <= '9'))) {
    s.remove_prefix(1);
  }
  return s;
}

bool ParseDouble(std::string_view text, double* value) {
  std::string_view s = SkipPlus(Trim(text));
  if (s.empty()) return false;
  const char c = s[0] == '-' && s.size() > 1 ? s[1] : s[0];
  if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    const std::string copy(s);
    v = std::strtod(copy.c_str(), nullptr);
    if (!(std::fabs(v) < 1.0)) return false;
  } else if (r.ec != std::errc() || !std::isfinite(v)) {
    return false;
  }
  *value = v;
  return true;
}

std::string FormatDouble(double v) {
  char buf[tessel_tool::kMaxDoubleChars];
  const auto r = std::to_chars(buf, buf + tessel_tool::kMaxDoubleChars, v);
  return std::string(buf, static_cast<size_t>(r.ptr - buf));
}

}  // namespace reference

// Through a heap block of exactly the promised size, so that ASan sees any
// write past it.
std::string Formatted(double v) {
  const std::unique_ptr<char[]> buf(new char[tessel_tool::kMaxDoubleChars]);
  return std::string(buf.get(), static_cast<size_t>(tessel_tool::FormatDouble(v, buf.get())));
}

uint64_t Bits(double v) {
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double FromBits(uint64_t b) {
  double v = 0.0;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Same verdict and, when read, the same double bit for bit (-0 included).
void ExpectSameParse(const std::string& text) {
  double ours = 1.25, theirs = 1.25;
  // An exact-size heap copy, so that ASan sees any read past the text.
  const std::unique_ptr<char[]> copy(new char[text.size()]);
  std::memcpy(copy.get(), text.data(), text.size());
  const bool a = tessel_tool::ParseDouble(std::string_view(copy.get(), text.size()), &ours);
  const bool b = reference::ParseDouble(text, &theirs);
  ASSERT_EQ(a, b) << "'" << text << "'";
  if (a) {
    ASSERT_EQ(Bits(ours), Bits(theirs)) << "'" << text << "'";
  }
}

void ExpectSameFormat(double v) {
  ASSERT_EQ(Formatted(v), reference::FormatDouble(v)) << "bits 0x" << std::hex << Bits(v);
}

TEST(Numbers, ParseEdgeCases) {
  const char* const cases[] = {
      "", "-", "+", ".", "-.", "+.", "5.", "-5.", ".5", "-.5", "+.5", "+5", "+-5", "-+5", "--5",
      "0", "-0", "-0.000", "00012.5", "1.5 ", " \t1.5\t ", "1 .5", "1..5", "1.5.", "1e5", "1E-5",
      "0x10", "inf", "-nan", "12a", "9007199254740992", "9007199254740993", "-9007199254740993",
      "1234567890123456789", "12345678901234567890", "0.1234567890123456789",
      "0.00000000000000000000001", "1.0000000000000000000000", "116.413389", "-33.868820",
      "123456789.123456", "1e-400", "1e400", "4.9406564584124654e-324",
      "0.30000000000000004", "179769313486231570000000000000000000000000000000000000000000.0",
      // Nine digits and ten: the end of the 32-bit digit sum.
      "999999999", "-999999999", "99999.9999", "0.00000009", "9999999999", "99999.99999",
      "2147483647", "2147483648", "-2147483648", "4294967295", "4294967296", "4294967.296",
      "0.000000001", "0.0000000001", "-0.999999999",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    ExpectSameParse(text);
  }
}

// Invariant: for any text, ParseDouble accepts exactly what the reference
// accepts, with the same double.
TEST(Numbers, ParseMatchesTheStandardReaderOnRandomText) {
  std::mt19937_64 rng(20261220);
  const char alphabet[] = "0123456789000000000.-+ \te";
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (i % 2 == 0) {
      // Shaped like coordinates: sign, up to 12 integer digits, up to 24 decimals.
      if (rng() % 4 == 0) text += rng() % 2 ? '-' : '+';
      for (int n = static_cast<int>(rng() % 13); n > 0; --n) text += static_cast<char>('0' + rng() % 10);
      if (rng() % 8 != 0) text += '.';
      for (int n = static_cast<int>(rng() % 25); n > 0; --n) text += static_cast<char>('0' + rng() % 10);
      if (rng() % 16 == 0) text += ' ';
    } else {
      for (int n = static_cast<int>(rng() % 24); n > 0; --n) text += alphabet[rng() % (sizeof alphabet - 1)];
    }
    ExpectSameParse(text);
  }
}

TEST(Numbers, FormatEdgeCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[] = {
      0.0, -0.0, 1.0, -1.0, 1.5, 0.5, 0.999999999999, 100000.0, 123456.0, 1e9, 2147483648.0,
      2147483647.5, 2147483648.5, -2147483647.5, 1e-300, 5e-324, 1.7976931348623157e308, inf,
      -inf, std::numeric_limits<double>::quiet_NaN(), 116.413389, 39.91234, 12958012.345678912,
      0.1 + 0.2, 9.999999999999998, 99.99999999999999, 1000000000.0000001,
      std::nextafter(1.0, 2.0), std::nextafter(2.0, 1.0), std::nextafter(2.0, 3.0),
      std::nextafter(2147483648.0, 0.0), std::nextafter(1.0, 0.0),
  };
  for (double v : cases) {
    SCOPED_TRACE(v);
    ExpectSameFormat(v);
    ExpectSameFormat(-v);
  }
}

constexpr double kShortScale[4] = {1.0, 10.0, 1000.0, 1e6};

uint64_t Pow10(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Invariant: FormatDouble writes what to_chars writes for every double; the
// draws cover the fast path's range and both sides of its limits.
TEST(Numbers, FormatMatchesToCharsOnRandomDoubles) {
  std::mt19937_64 rng(4096);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 300000; ++i) {
    double v = 0.0;
    switch (i % 6) {
      case 0: {  // any bits with a biased exponent from 1019 to 1057
        const uint64_t exponent = 1019 + rng() % 39;
        v = FromBits((rng() & ((uint64_t{1} << 52) - 1)) | (exponent << 52) | (rng() << 63));
        break;
      }
      case 1:  // whole GCJ-02 units, as the shift writes them
        v = static_cast<double>(static_cast<uint32_t>(rng() % (137u * 3686400u))) / 3686400.0;
        break;
      case 2:  // six decimals, as GPS logs carry them, read in
        v = static_cast<double>(static_cast<int64_t>(rng() % 400000000000ull) - 200000000000ll) / 1e6;
        break;
      case 3:  // Mercator metres
        v = 2e7 * unit(rng) * (rng() % 2 ? 1.0 : -1.0);
        break;
      case 4: {  // a few ulps from a whole number or a short decimal
        const double base = static_cast<double>(rng() % 100000) / kShortScale[rng() % 4];
        v = FromBits(Bits(base) + (rng() % 9) - 4);
        break;
      }
      default:  // decimals with 1 to 17 significant digits, read in
        v = static_cast<double>(rng() % Pow10(1 + static_cast<int>(rng() % 17))) /
            static_cast<double>(Pow10(static_cast<int>(rng() % 17)));
        break;
    }
    ExpectSameFormat(v);
  }
}

}  // namespace
}  // namespace cli_test
