// Number text of the tool: strict decimal reading and the shortest decimal
// that reads back to the same double (std::from_chars / std::to_chars, no
// locale, no allocation).
#ifndef TESSEL_TOOL_NUMBERS_H
#define TESSEL_TOOL_NUMBERS_H

#include <string>
#include <string_view>

namespace tessel_tool {

/// Longest text FormatDouble writes (sign, 17 digits, point, exponent).
constexpr int kMaxDoubleChars = 32;

/// Reads a finite decimal number that makes up the whole of `text` apart
/// from surrounding spaces and tabs; a leading '+' is accepted. Hexadecimal,
/// "inf", "nan" and out-of-range values are rejected. True on success.
bool ParseDouble(std::string_view text, double* value);

/// Reads a decimal integer (whole text, surrounding blanks allowed).
bool ParseInt(std::string_view text, long long* value);

/// Writes the shortest round-trip decimal of `v` into `buf` (room for
/// kMaxDoubleChars) and returns the number of characters.
int FormatDouble(double v, char* buf);

/// Appends the shortest round-trip decimal of `v` to `out`.
void AppendDouble(std::string& out, double v);

/// Splits "a,b,c,d" into exactly `count` numbers; false when the text holds
/// another number of fields or a field is not a number.
bool ParseNumberList(std::string_view text, int count, double* values);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_NUMBERS_H
