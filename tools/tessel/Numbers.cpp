#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "ShortestFixed.h"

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

// The doubles 10^0 .. 10^22, all exact.
constexpr double kExactPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool IsDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

// The value of the decimal digits in [begin, end) appended to m.
inline uint64_t Accumulate(uint64_t m, const char* begin, const char* end) {
  for (const char* c = begin; c < end; ++c) m = m * 10 + static_cast<unsigned>(*c - '0');
  return m;
}

// The digits are summed in a machine word as they are checked: 64 bits
// hold any 19 of them; 32 bits, which the 32-bit build multiplies in one
// instruction, hold nine (most coordinates), and longer numbers are summed
// again in 64 bits.
#if UINTPTR_MAX > 0xFFFFFFFFu
using DigitSum = uint64_t;
#else
using DigitSum = uint32_t;
#endif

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
  DigitSum m = 0;
  const char* const intStart = c;
  for (; c < end && IsDigit(*c); ++c) m = m * 10 + static_cast<unsigned>(*c - '0');
  const char* const intEnd = c;
  if (intEnd == intStart) return false;
  const char* fracStart = c;
  if (c < end && *c == '.') {
    fracStart = ++c;
    for (; c < end && IsDigit(*c); ++c) m = m * 10 + static_cast<unsigned>(*c - '0');
    if (c == fracStart) return false;
  }
  if (c != end) return false;
  const int decimals = static_cast<int>(c - fracStart);
  const ptrdiff_t digits = (intEnd - intStart) + decimals;
  if (digits > 19 || decimals > 22) return false;
  double v = 0.0;
  if (digits <= 9) {
    v = static_cast<double>(static_cast<int32_t>(m)) / kExactPow10[decimals];
  } else {
    const uint64_t wide =
        sizeof m < sizeof(uint64_t) ? Accumulate(Accumulate(0, intStart, intEnd), fracStart, c) : m;
    if (wide > (uint64_t{1} << 53)) return false;
    v = static_cast<double>(static_cast<int64_t>(wide)) / kExactPow10[decimals];
  }
  *value = negative ? -v : v;
  return true;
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

static_assert(kShortestFixedRoom <= kMaxDoubleChars, "the fast path writes within FormatDouble's room");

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
