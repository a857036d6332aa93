// Number text of the tool: strict decimal reading and the shortest decimal
// that reads back to the same double (std::from_chars / std::to_chars, no
// locale, no allocation).
#ifndef TESSEL_TOOL_NUMBERS_H
#define TESSEL_TOOL_NUMBERS_H

#include <string>
#include <string_view>

namespace tessel_tool {

/// Longest text FormatDouble writes (sign, 17 digits, point, exponent; or
/// a fixed form up to kMaxPrecision decimals of a value below 1e9).
constexpr int kMaxDoubleChars = 32;

/// Largest --precision (decimal places) the tool takes.
constexpr int kMaxPrecision = 15;

/// Reads a finite decimal number that makes up the whole of `text` apart
/// from surrounding spaces and tabs; a leading '+' is accepted. Hexadecimal,
/// "inf", "nan" and values beyond the double range are rejected; values too
/// small for it ("1e-400") read as the nearest double, 0 or subnormal, as in
/// JSON. True on success.
bool ParseDouble(std::string_view text, double* value);

/// Reads a decimal integer (whole text, surrounding blanks allowed).
bool ParseInt(std::string_view text, long long* value);

/// Writes the shortest round-trip decimal of `v` into `buf` (room for
/// kMaxDoubleChars, all of which it may overwrite) and returns the number
/// of characters.
int FormatDouble(double v, char* buf);

/// Appends the shortest round-trip decimal of `v` to `out`.
void AppendDouble(std::string& out, double v);

/// FormatFixed, and FormatDouble with `precision` >= 0: `v` rounded to that many decimal places, trailing
/// zeros dropped ("116.41025" at 6); values too wide for the buffer, and
/// every value with `precision` < 0, as the shortest round-trip decimal.
int FormatFixed(double v, int precision, char* buf);
inline int FormatDouble(double v, int precision, char* buf) {
  return precision < 0 ? FormatDouble(v, buf) : FormatFixed(v, precision, buf);
}
void AppendDouble(std::string& out, double v, int precision);

/// The double nearest to `v` rounded to `precision` decimal places (whose
/// shortest decimal has at most that many); `v` itself for `precision` < 0.
double RoundToDecimals(double v, int precision);

/// Splits "a,b,c,d" into exactly `count` numbers; false when the text holds
/// another number of fields or a field is not a number.
bool ParseNumberList(std::string_view text, int count, double* values);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_NUMBERS_H
