// Number text of cJSON. Short numbers (at most 19 digits, up to 2^53, with
// a decimal scale within 10^±22) are read with one exact double operation;
// std::from_chars / std::to_chars give correctly rounded, shortest,
// locale-independent conversions for the rest and for printing. Standard libraries
// without them for doubles (the libc++ of older NDKs) fall back to strtod
// and "%.17g" trimmed to the shortest precision that reads back; Android's
// C library formats and reads numbers the same in every locale.
#include "JsonNumber.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "cJSONInternal.h"
#include "vi/vos/VMem.h"

namespace _mirvo_vi {
namespace json_internal {

namespace {

// Exponent digits stop counting here: far beyond the range of a double,
// yet far from overflowing an int when combined with a digit count.
constexpr long kExponentCap = 100000000;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Every integer up to 2^53 is a double.
constexpr uint64_t kExactIntegers = uint64_t{1} << 53;

// The powers of ten that are exact doubles.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether a number text whose conversion fell outside the double range was
// too large (true) or too small: the decimal position of its first
// non-zero digit (plus the exponent) is far from 0 either way.
[[maybe_unused]] bool Overflows(const char* mantissa, const char* mantissaEnd, long exponent) {
  long position = 0;
  const char* p = mantissa;
  while (p < mantissaEnd && (*p == '0')) ++p;
  if (p < mantissaEnd && IsDigit(*p)) {
    while (p < mantissaEnd && IsDigit(*p) && position < kExponentCap) ++position, ++p;
  } else if (p < mantissaEnd && *p == '.') {
    for (++p; p < mantissaEnd && *p == '0' && position > -kExponentCap; ++p) --position;
  }
  return position + exponent > 0;
}

#if defined(__cpp_lib_to_chars)

double Convert(const char* begin, const char* end, bool* outOfRange) {
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(begin, end, v, std::chars_format::general);
  *outOfRange = r.ec == std::errc::result_out_of_range;
  return v;
}

#else

double Convert(const char* begin, const char* end, bool* outOfRange) {
  // strtod would read past the number ("1.e5", "0x1p3"): convert a copy.
  const size_t n = static_cast<size_t>(end - begin);
  char local[64];
  char* copy = local;
  if (n >= sizeof(local)) {
    if (n >= INT_MAX) return 0.0;
    copy = static_cast<char*>(CVMem::Allocate(static_cast<unsigned int>(n + 1), kSourceFile, kParsedStringLine));
    if (copy == nullptr) return 0.0;
  }
  std::memcpy(copy, begin, n);
  copy[n] = 0;
  const double v = std::strtod(copy, nullptr);
  if (copy != local) CVMem::Deallocate(copy);
  *outOfRange = false;  // strtod already gives ±infinity and ±0
  return v;
}

#endif

// The value of `digits` × 10^`scale` when both factors are exact doubles
// (integers up to 2^53, powers of ten up to 10^22; a larger power lends
// its excess to the integer while that stays exact), so that one
// multiplication or division rounds correctly; false otherwise. (Done here
// rather than left to std::from_chars: the i386 build of libstdc++ runs
// that same shortcut on the x87 unit, whose double rounding is off by an
// ulp for texts such as "1491122e22".)
bool QuickValue(uint64_t digits, long scale, double* v) {
  if (digits == 0) {
    *v = 0.0;
    return true;
  }
  if (digits > kExactIntegers || scale < -22 || scale > 22 + 15) return false;
  for (; scale > 22; --scale) {
    if (digits > kExactIntegers / 10) return false;
    digits *= 10;
  }
  const double d = static_cast<double>(digits);
  *v = scale >= 0 ? d * kPowersOfTen[scale] : d / kPowersOfTen[-scale];
  return true;
}

}  // namespace

const char* ReadNumber(const char* p, double* value) {
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* const mantissa = p;
  // The digits as an integer while they fit (19 digits always do), and how
  // many of them follow the point.
  // (Both counts stop at kExponentCap: such numbers take the slow path.)
  uint64_t digits = 0;
  long digitCount = 0;
  long fractionDigits = 0;
  if (*p == '0') ++p;
  for (; IsDigit(*p); ++p) {
    digits = digits * 10 + static_cast<unsigned>(*p - '0');
    if (digitCount < kExponentCap) ++digitCount;
  }
  if (*p == '.' && IsDigit(p[1])) {
    for (++p; IsDigit(*p); ++p) {
      digits = digits * 10 + static_cast<unsigned>(*p - '0');
      if (digitCount < kExponentCap) ++digitCount;
      if (fractionDigits < kExponentCap) ++fractionDigits;
    }
  }
  const char* const mantissaEnd = p;
  long exponent = 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    const bool negativeExponent = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; IsDigit(*p); ++p) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  double v = 0.0;
  if (mantissa == mantissaEnd) {
    // No digits at all (a lone "-"): zero.
  } else if (digitCount > 19 || !QuickValue(digits, exponent - fractionDigits, &v)) {
    // The converter reads the same syntax; it stops by itself before an
    // exponent marker without digits ("1e", "1e+").
    bool outOfRange = false;
    v = Convert(mantissa, p, &outOfRange);
    if (outOfRange) {
      v = Overflows(mantissa, mantissaEnd, exponent) ? std::numeric_limits<double>::infinity()
                                                     : 0.0;
    }
  }
  *value = negative ? -v : v;
  return p;
}

size_t WriteShortestNumber(double v, char* out) {
#if defined(__cpp_lib_to_chars)
  const std::to_chars_result r = std::to_chars(out, out + kNumberTextBytes - 1, v);
  *r.ptr = 0;
  return static_cast<size_t>(r.ptr - out);
#else
  for (int precision = 15; precision < 17; ++precision) {
    const int n = std::snprintf(out, kNumberTextBytes, "%.*g", precision, v);
    if (std::strtod(out, nullptr) == v) return static_cast<size_t>(n);
  }
  return static_cast<size_t>(std::snprintf(out, kNumberTextBytes, "%.17g", v));
#endif
}

}  // namespace json_internal
}  // namespace _mirvo_vi
