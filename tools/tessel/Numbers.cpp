#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace tessel_tool {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// from_chars takes no '+'; accept one in front of a digit or a point only,
// so that "+-1" and a lone "+" stay malformed.
std::string_view SkipPlus(std::string_view s) {
  if (s.size() >= 2 && s[0] == '+' && (s[1] == '.' || (s[1] >= '0' && s[1] <= '9'))) {
    s.remove_prefix(1);
  }
  return s;
}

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

// The doubles 10^0 .. 10^22, all exact.
constexpr double kExactPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "[-]digits[.digits]" with at most 19 digits whose value as an integer m
// is at most 2^53 and with at most 22 decimals: m and 10^decimals are exact
// doubles, so their one IEEE quotient is the correctly rounded value, the
// same double from_chars gives. False (nothing stored) for every other
// text, which the general reader then takes.
bool ParseShortDecimal(std::string_view s, double* value) {
  const char* c = s.data();
  const char* const end = c + s.size();
  const bool negative = c < end && *c == '-';
  if (negative) ++c;
  uint64_t m = 0;
  int digits = 0;
  const char* const intStart = c;
  for (; c < end && static_cast<unsigned>(*c - '0') < 10u; ++c, ++digits) {
    m = m * 10 + static_cast<unsigned>(*c - '0');
    if (digits == 19) return false;
  }
  if (c == intStart) return false;
  int decimals = 0;
  if (c < end && *c == '.') {
    ++c;
    const char* const fracStart = c;
    for (; c < end && static_cast<unsigned>(*c - '0') < 10u; ++c, ++digits) {
      m = m * 10 + static_cast<unsigned>(*c - '0');
      if (digits == 19) return false;
    }
    decimals = static_cast<int>(c - fracStart);
    if (decimals == 0 || decimals > 22) return false;
  }
  if (c != end || m > (uint64_t{1} << 53)) return false;
  const double v = static_cast<double>(m) / kExactPow10[decimals];
  *value = negative ? -v : v;
  return true;
}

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

}  // namespace

bool ParseDouble(std::string_view text, double* value) {
  // Text of the short plain form has no blanks or '+' to strip.
  if (ParseShortDecimal(text, value)) return true;
  std::string_view s = SkipPlus(Trim(text));
  if (s.empty()) return false;
  if (ParseShortDecimal(s, value)) return true;
  // from_chars also reads "inf" and "nan"; only plain decimals are numbers here.
  const char c = s[0] == '-' && s.size() > 1 ? s[1] : s[0];
  if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a normal double ("1e-400"): read as the nearest double
    // (0 or a subnormal), as JSON parsers, strtod and the peers do; too large
    // stays malformed. strtod is only asked once from_chars has checked the
    // text, and this tool never changes the C locale.
    const std::string copy(s);
    v = std::strtod(copy.c_str(), nullptr);
    if (!(std::fabs(v) < 1.0)) return false;
  } else if (r.ec != std::errc() || !std::isfinite(v)) {
    return false;
  }
  *value = v;
  return true;
}

bool ParseInt(std::string_view text, long long* value) {
  std::string_view s = SkipPlus(Trim(text));
  if (s.empty()) return false;
  long long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  *value = v;
  return true;
}

int FormatDouble(double v, char* buf) {
  const int n = FormatShortestFixed(v, buf);
  if (n > 0) return n;
  const auto r = std::to_chars(buf, buf + kMaxDoubleChars, v);
  return static_cast<int>(r.ptr - buf);
}

int FormatFixed(double v, int precision, char* buf) {
  const auto r = std::to_chars(buf, buf + kMaxDoubleChars, v, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return FormatDouble(v, buf);  // wider than the buffer
  char* end = r.ptr;
  // At most `precision` decimals: trailing zeros and a bare point go.
  if (precision > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  int n = static_cast<int>(end - buf);
  if (n == 2 && buf[0] == '-' && buf[1] == '0') {  // "-0.0001" at 2 decimals
    buf[0] = '0';
    n = 1;
  }
  return n;
}

double RoundToDecimals(double v, int precision) {
  if (precision < 0) return v;
  char buf[kMaxDoubleChars];
  const int n = FormatDouble(v, precision, buf);
  double r = v;
  std::from_chars(buf, buf + n, r);
  return r;
}

void AppendDouble(std::string& out, double v, int precision) {
  char buf[kMaxDoubleChars];
  out.append(buf, static_cast<size_t>(FormatDouble(v, precision, buf)));
}

void AppendDouble(std::string& out, double v) {
  char buf[kMaxDoubleChars];
  out.append(buf, static_cast<size_t>(FormatDouble(v, buf)));
}

bool ParseNumberList(std::string_view text, int count, double* values) {
  for (int i = 0; i < count; ++i) {
    const size_t comma = text.find(',');
    const bool last = i == count - 1;
    if (last != (comma == std::string_view::npos)) return false;
    if (!ParseDouble(text.substr(0, comma), &values[i])) return false;
    if (!last) text.remove_prefix(comma + 1);
  }
  return true;
}

}  // namespace tessel_tool
