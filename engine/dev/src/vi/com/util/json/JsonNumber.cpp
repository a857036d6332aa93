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
#include <cmath>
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

namespace {

// From the smallest normal double on, doubles lie at most 2^-52 of their
// size apart, far closer than a seventh significant digit: a text of at
// most seven significant digits that reads back as a double is the nearest
// such text to it, the one "%e" writes. (Subnormals lie farther apart.)
constexpr double kSmallestNormal = 2.2250738585072014e-308;

// Below 2^32 doubles lie at most 2^-21 apart, so a text of at most six
// decimals that reads back as a double lies within 2^-22 of it, less than
// half a millionth: the nearest six-decimal text, the one "%f" writes.
constexpr double kFixedExactBelow = 4294967296.0;

// The "%f" or "%e" text of `v` by the C library, when it reads back as
// exactly `v`; 0 (and `out` undefined) otherwise.
size_t FormattedIfExact(double v, bool fixed, char* out) {
  const int n = std::snprintf(out, kNumberTextBytes, fixed ? "%f" : "%e", v);
  if (n <= 0 || static_cast<size_t>(n) >= kNumberTextBytes) return 0;
  double back = 0.0;
  ReadNumber(out, &back);
  return back == v ? static_cast<size_t>(n) : 0;
}

#if defined(__cpp_lib_to_chars)
// Appends zeros to the fraction of the number text out[0, n) (its digits
// before any exponent) until it has six, and returns the new length.
size_t PadFraction(char* out, size_t n, size_t fractionDigits) {
  if (fractionDigits == 0 && (n == 0 || out[n - 1] != '.')) out[n++] = '.';
  for (; fractionDigits < 6; ++fractionDigits) out[n++] = '0';
  return n;
}
#endif

}  // namespace

size_t WritePrintedNumber(double v, char* out) {
  const double a = std::fabs(v);
  const bool fixed = a >= 1e-6 && a <= 1e12;
#if defined(__cpp_lib_to_chars)
  // The shortest text of the same form: when it has at most six decimals
  // (seven significant digits for "%e"), the printf text reads back too.
  char shortest[kNumberTextBytes];
  const std::to_chars_result r = std::to_chars(
      shortest, shortest + kNumberTextBytes - 1, v,
      fixed ? std::chars_format::fixed : std::chars_format::scientific);
  if (r.ec == std::errc()) {
    const size_t n = static_cast<size_t>(r.ptr - shortest);
    const char* const exponent =
        fixed ? r.ptr : static_cast<const char*>(std::memchr(shortest, 'e', n));
    const char* const point = static_cast<const char*>(
        std::memchr(shortest, '.', static_cast<size_t>(exponent - shortest)));
    const size_t fraction = point == nullptr ? 0 : static_cast<size_t>(exponent - point - 1);
    if (fraction <= 6) {
      if (fixed ? a < kFixedExactBelow : a >= kSmallestNormal) {
        // The exact text is the shortest one with its fraction padded.
        const size_t digits = static_cast<size_t>(exponent - shortest);
        std::memcpy(out, shortest, digits);
        size_t len = PadFraction(out, digits, fraction);
        const size_t tail = n - digits;  // "e-07" and the like
        std::memcpy(out + len, exponent, tail);
        len += tail;
        out[len] = 0;
        return len;
      }
      const size_t len = FormattedIfExact(v, fixed, out);
      if (len != 0) return len;
    }
  }
#else
  const size_t len = FormattedIfExact(v, fixed, out);
  if (len != 0) return len;
#endif
  return WriteShortestNumber(v, out);
}

}  // namespace json_internal
}  // namespace _mirvo_vi
