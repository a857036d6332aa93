// The shortest round-trip decimal of a double with 1 <= |v| < 2^31 and a
// fractional part, from exact integer arithmetic whose products are 32 x 32
// -> 64 bits (one instruction on the 32-bit build, which has no wider
// multiply), the digits written with SSE2 where the target has it.
// Stateless and thread-safe.
#ifndef TESSEL_TOOL_SHORTESTFIXED_H
#define TESSEL_TOOL_SHORTESTFIXED_H

namespace tessel_tool {

/// Room FormatShortestFixed may overwrite at `buf`: sign, 17 digits and
/// point (the text itself, and the zeros it cuts off its end).
constexpr int kShortestFixedRoom = 19;

/// Writes the shortest round-trip decimal of `v` at `buf`, exactly as
/// std::to_chars(v) writes it (always in fixed form for these values), and
/// returns its length; returns 0 (nothing promised at `buf`) when `v` is
/// not a non-integral value with 1 <= |v| < 2^31, or when two candidates
/// are equally near `v`, which the caller leaves to std::to_chars.
/// REQUIRES: `buf` has room for kShortestFixedRoom characters.
int FormatShortestFixed(double v, char* buf);

/// The same with the digits written without SSE2 (the path of targets
/// without it), so that tests compare both on one machine.
int FormatShortestFixedScalarForTesting(double v, char* buf);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_SHORTESTFIXED_H
