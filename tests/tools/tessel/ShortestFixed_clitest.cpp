// FormatShortestFixed, the shortest decimal of 1 <= |v| < 2^31 from 32-bit
// words: what std::to_chars writes for every value it takes; it takes every
// non-integral value of that range that the previous 128-bit form took, with
// the same text; its SSE2 digit writer and the scalar one agree. Edge cases
// and random doubles over the whole range (fixed seeds). The previous form
// is kept verbatim below as a second reference.
#include "ShortestFixed.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Numbers.h"

namespace cli_test {
namespace {

namespace previous {

using tessel_tool::kMaxDoubleChars;

constexpr uint64_t kPow10[20] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull,
                                 10000000000000000000ull};

// The 128-bit product of a and b from 32-bit halves (the same code on the
// 32-bit build, which has no wider integer).
struct Wide {
  uint64_t hi;
  uint64_t lo;
};

inline Wide MulWide(uint64_t a, uint64_t b) {
  const uint64_t a0 = static_cast<uint32_t>(a), a1 = a >> 32;
  const uint64_t b0 = static_cast<uint32_t>(b), b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | static_cast<uint32_t>(p00)};
}

inline Wide Add(Wide a, uint64_t b) {
  const uint64_t lo = a.lo + b;
  return {a.hi + (lo < b ? 1 : 0), lo};
}

inline Wide Sub(Wide a, uint64_t b) { return {a.hi - (a.lo < b ? 1 : 0), a.lo - b}; }

// floor(a / 2^shift), which must fit 64 bits (0 < shift < 64).
inline uint64_t Quotient(Wide a, int shift) { return (a.hi << (64 - shift)) | (a.lo >> shift); }
inline uint64_t Remainder(Wide a, int shift) { return a.lo & ((uint64_t{1} << shift) - 1); }

// x / 10 and x / 10^8 by multiplication (no 64-bit division call on the
// 32-bit build): 0xCCCCCCCCCCCCCCCD = ceil(2^67 / 10) is exact for every x;
// 10^8 = 2^8 * 390625 and ceil(2^82 / 390625) exceeds 2^82 / 390625 by
// 3421 / 390625, so for x < 2^57 the error stays below one step.
inline uint64_t Div10(uint64_t x) { return MulWide(x, 0xCCCCCCCCCCCCCCCDull).hi >> 3; }

// x mod 10 from the 32-bit halves (2^32 = 6 mod 10), and x / 10 for a
// multiple of 10: half of it times the inverse of 5 modulo 2^64.
inline uint32_t Mod10(uint64_t x) {
  const uint32_t hi = static_cast<uint32_t>(x >> 32), lo = static_cast<uint32_t>(x);
  return ((hi % 10) * 6 + lo % 10) % 10;
}
inline uint64_t ExactDiv10(uint64_t x) { return (x >> 1) * 0xCCCCCCCCCCCCCCCDull; }
inline uint64_t Div1e8(uint64_t x) { return MulWide(x >> 8, 12379400392853802749ull).hi >> 18; }

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The 8 decimal digits of v < 10^8 (leading zeros kept) at p: two 4-digit
// halves, each two pairs, so the divisions do not wait on one another.
inline void Write8(uint32_t v, char* p) {
  const uint32_t a = v / 10000, b = v - a * 10000;
  const uint32_t a1 = a / 100, a2 = a - a1 * 100, b1 = b / 100, b2 = b - b1 * 100;
  std::memcpy(p, kDigitPairs + 2 * a1, 2);
  std::memcpy(p + 2, kDigitPairs + 2 * a2, 2);
  std::memcpy(p + 4, kDigitPairs + 2 * b1, 2);
  std::memcpy(p + 6, kDigitPairs + 2 * b2, 2);
}

// The shortest round-trip decimal of a non-integral v with 1 <= |v| < 2^31,
// exactly as to_chars writes it (there always in fixed form: no shorter
// scientific form exists for such a value); 0 when v is another value, or
// at a tie between two nearest candidates, which to_chars then decides.
//
// v = m / 2^k. The reals that read back as v are those within half an ulp
// of it (v is no power of two, so both halves are equal), the bounds
// included when m is even (reading rounds ties to even). No integer lies
// among them, so they all have floor(v) as integer part: with L its digits,
// q decimals mean L + q significant digits, and 17 - L decimals always
// leave a candidate. The fewest decimals that leave one, and the candidate
// nearest to v with that many, are the answer (to_chars: fewest
// characters, then nearest).
int FormatShortestFixed(double v, char* buf) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased < 1023 || biased > 1053) return 0;  // |v| < 1, |v| >= 2^31, inf, nan
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int k = 1075 - biased;  // 22 .. 52
  if ((m & ((uint64_t{1} << k) - 1)) == 0) return 0;  // integral: to_chars may write 1e+05
  const uint32_t whole = static_cast<uint32_t>(m >> k);
  int wholeDigits = 1;
  while (wholeDigits < 10 && whole >= kPow10[wholeDigits]) ++wholeDigits;
  int decimals = 17 - wholeDigits;
  // v * 10^decimals and half an ulp in units of 2^-(k + 2).
  const int shift = k + 2;
  const uint64_t halfUlp = 2 * kPow10[decimals];
  const Wide scaled = MulWide(4 * m, kPow10[decimals]);
  const bool boundsIn = (m & 1) == 0;
  const Wide lo = Sub(scaled, halfUlp), hi = Add(scaled, halfUlp);
  // The candidates with `decimals` decimals: [first, last].
  uint64_t first = Quotient(lo, shift) + (Remainder(lo, shift) != 0 || !boundsIn ? 1 : 0);
  uint64_t last = Quotient(hi, shift) - (Remainder(hi, shift) == 0 && !boundsIn ? 1 : 0);
  if (first > last) return 0;
  // One decimal fewer while a candidate remains: ceil(first / 10) and
  // floor(last / 10) bound the candidates with one decimal fewer. Ten or
  // more candidates always hold a multiple of 10; fewer hold at most one,
  // there when the last one's remainder reaches back to the first.
  bool dropped = false;
  while (decimals > 1) {
    const uint64_t width = last - first;
    if (width < 9) {
      const uint32_t r = Mod10(last);
      if (r > width) break;
      first = last = ExactDiv10(last - r);
    } else {
      first = Div10(first + 9);
      last = Div10(last);
    }
    --decimals;
    dropped = true;
  }
  const Wide near = dropped ? MulWide(4 * m, kPow10[decimals]) : scaled;
  const uint64_t rest = Remainder(near, shift), half = uint64_t{1} << (shift - 1);
  if (rest == half) return 0;
  const uint64_t digits = Quotient(near, shift) + (rest > half ? 1 : 0);
  if (digits < first || digits > last) return 0;
  // The decimals: digits less the integer part (the same for every candidate).
  const uint64_t fraction = digits - static_cast<uint64_t>(whole) * kPow10[decimals];
  if (decimals == 1 && fraction == 0) return 0;
  // Right to left into `text`, eight digits at a time (each group's
  // leading zeros are overwritten by what stands left of it), then one
  // fixed-size copy: the caller's buffer has room for kMaxDoubleChars.
  char text[40 + kMaxDoubleChars];
  char* at = text + 40;
  if (decimals > 8) {
    const uint64_t high = Div1e8(fraction);
    Write8(static_cast<uint32_t>(fraction - high * 100000000u), at - 8);
    Write8(static_cast<uint32_t>(high), at - 16);
  } else {
    Write8(static_cast<uint32_t>(fraction), at - 8);
  }
  at -= decimals;
  *--at = '.';
  if (wholeDigits > 8) {
    const uint32_t top = whole / 100000000u;
    Write8(whole - top * 100000000u, at - 8);
    Write8(top, at - 16);
  } else {
    Write8(whole, at - 8);
  }
  at -= wholeDigits;
  if (bits >> 63) *--at = '-';
  // at + kMaxDoubleChars stays within text: at least "1.5" stands before
  // text + 40.
  std::memcpy(buf, at, kMaxDoubleChars);
  return static_cast<int>(text + 40 - at);
}

}  // namespace previous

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

std::string ToChars(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, static_cast<size_t>(r.ptr - buf));
}

// The fast path's text through a heap block of exactly the room it may
// use, so that ASan sees any write past it; empty when it declines.
std::string Written(int (*format)(double, char*), double v) {
  const std::unique_ptr<char[]> buf(new char[tessel_tool::kShortestFixedRoom]);
  const int n = format(v, buf.get());
  return std::string(buf.get(), static_cast<size_t>(n));
}

std::string Fast(double v) { return Written(tessel_tool::FormatShortestFixed, v); }

std::string Previous(double v) {
  char buf[tessel_tool::kMaxDoubleChars];
  return std::string(buf, static_cast<size_t>(previous::FormatShortestFixed(v, buf)));
}

bool InRange(double v) {
  const double a = std::fabs(v);
  return a >= 1.0 && a < 2147483648.0 && a != std::floor(a);
}

void ExpectSame(double v) {
  const std::string fast = Fast(v);
  // The digits written with SSE2 and without it.
  ASSERT_EQ(fast, Written(tessel_tool::FormatShortestFixedScalarForTesting, v))
      << "bits 0x" << std::hex << Bits(v);
  if (!InRange(v)) {
    ASSERT_EQ(fast, "") << "bits 0x" << std::hex << Bits(v);
    return;
  }
  const std::string before = Previous(v);
  if (fast.empty()) {
    // Declined only where v lies halfway between its two nearest shortest
    // candidates, which to_chars decides, as the previous form did.
    ASSERT_EQ(before, "") << "bits 0x" << std::hex << Bits(v);
    return;
  }
  ASSERT_EQ(fast, ToChars(v)) << "bits 0x" << std::hex << Bits(v);
  if (!before.empty()) {
    ASSERT_EQ(fast, before) << "bits 0x" << std::hex << Bits(v);
  }
}

// Each value and its neighbours one and two ulps away, both signs.
void ExpectSameAround(double v) {
  const uint64_t b = Bits(v);
  for (int d = -2; d <= 2; ++d) {
    const double w = FromBits(b + static_cast<uint64_t>(static_cast<int64_t>(d)));
    ExpectSame(w);
    ExpectSame(-w);
  }
}

TEST(ShortestFixed, Boundaries) {
  // Powers of two and ten with their neighbours: the ends of the range, the
  // steps of the exponent and of the digit count of the integer part.
  for (int e = 0; e <= 31; ++e) {
    SCOPED_TRACE(e);
    ExpectSameAround(std::ldexp(1.0, e));
  }
  for (double p = 1.0; p < 4e9; p *= 10.0) {
    SCOPED_TRACE(p);
    ExpectSameAround(p);
  }
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {1.5, "1.5"},
      {std::nextafter(1.0, 2.0), "1.0000000000000002"},
      {std::nextafter(2.0, 1.0), "1.9999999999999998"},
      {std::nextafter(2147483648.0, 0.0), "2147483647.9999998"},
      {2147483647.5, "2147483647.5"},
      {1073741823.75, "1073741823.75"},
      {99999999.5, "99999999.5"},
      {100000000.5, "100000000.5"},
      {0.1 + 0.2 + 1.0, "1.3"},
      {9.999999999999998, "9.999999999999998"},
      {99.99999999999999, "99.99999999999999"},
      {116.413389, "116.413389"},
      {-39.91234, "-39.91234"},
      {12958012.345678912, "12958012.345678912"},
      {1000000000.0000001, "1000000000.0000001"},
      {1.0000000000000004, "1.0000000000000004"},
      {1.25, "1.25"},
      {1.0625, "1.0625"},
      {3.0000000000000004, "3.0000000000000004"},
      {1.0, ""},
      {0.5, ""},
      {2147483648.5, ""},
      {-0.0, ""},
      {1e-300, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Fast(c.v), c.text);
    ExpectSame(c.v);
  }
  EXPECT_EQ(Fast(std::nan("")), "");
  EXPECT_EQ(Fast(HUGE_VAL), "");
}

uint64_t Pow10(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Invariant: in its range the fast path writes what to_chars writes, for
// any double; outside it declines.
TEST(ShortestFixed, MatchesToCharsOnRandomDoubles) {
  std::mt19937_64 rng(20261221);
  for (int i = 0; i < 400000; ++i) {
    double v = 0.0;
    switch (i % 4) {
      case 0: {  // any bits with a biased exponent from 1021 to 1055
        const uint64_t exponent = 1021 + rng() % 35;
        v = FromBits((rng() & ((uint64_t{1} << 52) - 1)) | (exponent << 52) | (rng() << 63));
        break;
      }
      case 1: {  // short decimals (1 to 17 significant digits) and their neighbours
        const int digits = 1 + static_cast<int>(rng() % 17);
        const int whole = 1 + static_cast<int>(rng() % 10);
        const uint64_t n = Pow10(digits - 1) + rng() % (Pow10(digits) - Pow10(digits - 1));
        v = static_cast<double>(n) / static_cast<double>(Pow10(digits > whole ? digits - whole : 0));
        v = FromBits(Bits(v) + (rng() % 5) - 2);
        break;
      }
      case 2:  // whole GCJ-02 units, as the shift writes them
        v = static_cast<double>(static_cast<uint32_t>(rng() % (180u * 3686400u))) / 3686400.0;
        break;
      default:  // binary fractions with few bits, halfway cases of short decimals
        v = std::ldexp(static_cast<double>(rng() % (uint64_t{1} << 40)), -static_cast<int>(rng() % 40));
        break;
    }
    ExpectSame(v);
  }
}

}  // namespace
}  // namespace cli_test
