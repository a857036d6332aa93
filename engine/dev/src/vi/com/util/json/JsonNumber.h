// Number text of cJSON: the parser's number syntax read to the nearest
// double, and the shortest text that reads back as the same double.
// Both are locale-independent. Hidden: not part of the library interface.
//
// Thread-safe: pure functions.
#ifndef TESSEL_VI_COM_UTIL_JSON_JSONNUMBER_H
#define TESSEL_VI_COM_UTIL_JSON_JSONNUMBER_H

#include <cstddef>

namespace _mirvo_vi {
namespace json_internal {

/// Reads the number at `p` (which starts with "-" or a digit): an optional
/// "-", digits (one leading "0" skipped), optionally "." and at least one
/// digit, optionally "e"/"E", an optional sign and digits. Stores the
/// correctly rounded value in `*value` (±infinity beyond the double range,
/// ±0 below it; ±0 when there are no digits at all, as for a lone "-") and
/// returns the position after the number.
const char* ReadNumber(const char* p, double* value);

/// Room for the longest text WriteShortestNumber writes, terminator included.
constexpr size_t kNumberTextBytes = 32;

/// Writes the shortest decimal text that reads back as exactly `v`, which
/// must be finite, 0-terminated, into `out` (kNumberTextBytes); returns its
/// length. Fixed or exponent form, whichever is shorter ("0.5", "1e-07",
/// "1700000000123"); never a leading "+" or ".".
size_t WriteShortestNumber(double v, char* out);

}  // namespace json_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_JSON_JSONNUMBER_H
