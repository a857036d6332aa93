// 16-bit text primitives, a few 8-bit text helpers, and the format engine
// behind CVString::Format.
//
// The platform's own wide-character functions use 32-bit units, so the library
// brings 16-bit versions (text is `unsigned short*`, zero-terminated) under the
// familiar names at global scope. They overload, and do not replace, the libc
// wchar_t functions; an argument of type `unsigned short*` selects these.
// Nothing here allocates except V_strrev (a scratch copy, freed before it
// returns). Functions keep no state: thread-safe. Pointers returned point into
// the caller's text. "Letters" means the ASCII letters A-Z and a-z only.
//
// Null text pointers are not accepted unless a comment says so.
#ifndef TESSEL_VI_VOS_VWCHAR_H
#define TESSEL_VI_VOS_VWCHAR_H

#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "vi/vos/VDefine.h"

// --- 16-bit primitives (all stop at the first 0 unit) ---------------------

/// Units before the terminator.
VI_EXPORT int wcslen(const unsigned short* s);
/// Copies `s` with its terminator to `d`; returns `d`.
VI_EXPORT unsigned short* wcscpy(unsigned short* d, const unsigned short* s);
/// Appends `s` at `d`'s terminator; returns `d`.
VI_EXPORT unsigned short* wcscat(unsigned short* d, const unsigned short* s);
/// Compares units as unsigned values; returns -1, 0 or 1.
VI_EXPORT int wcscmp(const unsigned short* a, const unsigned short* b);
/// Compares at most `n` units: 0 for n <= 0, else the difference of the first
/// differing units (or of the units at n - 1, or where `a` ends).
VI_EXPORT int V_wcsncmp(const unsigned short* a, const unsigned short* b, int n);
/// Compares ignoring the case of letters: at the first position where either
/// unit is 0 returns a[i] - b[i]; two letters differing after folding to lower
/// case give the difference of the folded units; other differing units give
/// their plain difference.
VI_EXPORT int _wcsicmp(const unsigned short* a, const unsigned short* b);
/// Copies the units of `s` at indices 0..n inclusive, stopping at its
/// terminator; writes a terminator only when `s` ended before index `n`.
/// Returns the number of units copied, capped at `n`.
// REQUIRES: `d` has room for n + 1 units.
VI_EXPORT int V_wcsncpy(unsigned short* d, const unsigned short* s, int n);
/// Change the case of letters in place; return `s`.
VI_EXPORT unsigned short* _wcsupr(unsigned short* s);
VI_EXPORT unsigned short* _wcslwr(unsigned short* s);
/// Reverses the units in place; returns `s`.
VI_EXPORT unsigned short* _wcsrev(unsigned short* s);
/// First `ch` in `s`; searching for 0 yields the terminator's address; else null.
VI_EXPORT unsigned short* wcschr(const unsigned short* s, unsigned short ch);
/// Last `ch` in `s`, the terminator included; else null.
VI_EXPORT unsigned short* wcsrchr(const unsigned short* s, unsigned short ch);
/// First occurrence of `t` in `s`. Null when `s` is empty (even for an empty
/// `t`); an empty `t` in a non-empty `s` yields `s`.
VI_EXPORT unsigned short* wcsstr(const unsigned short* s, const unsigned short* t);
/// First unit of `s` contained in `set`; null when either is empty.
VI_EXPORT unsigned short* wcspbrk(const unsigned short* s, const unsigned short* set);
/// Non-zero only for U+0020.
VI_EXPORT int iswspace(unsigned short ch);
/// iswspace(' ') and iswspace(0x20): a `char`, `int` or other small integer
/// argument fits libc's iswspace(wint_t) and the function above equally
/// well, which compilers reject as ambiguous; this exact match takes it as a
/// 16-bit unit. `wint_t` arguments still select libc's form.
template <class T,
          class = typename std::enable_if<
              std::is_same<T, char>::value || std::is_same<T, signed char>::value ||
              std::is_same<T, unsigned char>::value || std::is_same<T, short>::value ||
              std::is_same<T, int>::value || std::is_same<T, char16_t>::value>::type>
inline int iswspace(T ch) {
  return iswspace(static_cast<unsigned short>(ch));
}
/// Optional leading '-', then decimal digits up to the first non-digit; no
/// white space or '+' accepted; wraps around in 32 bits.
VI_EXPORT int _wtoi(const unsigned short* s);
/// As _wtoi; when `end` is non-null it receives the index of the first unit
/// not consumed (a lone '-' counts as consumed).
VI_EXPORT long _wtol(const unsigned short* s, int* end);
/// Base 10: as _wtol. Base 16: hexadecimal digits 0-9, A-F, a-f (no sign, no
/// prefix) up to the first non-digit, 32-bit wrap-around. `*end` (when `end`
/// is non-null) receives the address of the first unit not consumed. Any
/// other base returns 0 and leaves `*end` unchanged.
VI_EXPORT long _vcstol(const unsigned short* s, unsigned short** end, int base);

// --- 8-bit helpers (code page 0 text) --------------------------------------

/// Change the case of letters in place; return `s`.
VI_EXPORT char* V_strupr(char* s);
VI_EXPORT char* V_strlwr(char* s);
/// Compares byte by byte ignoring the case of letters. 0 only when both texts
/// end together; otherwise the difference of the first mismatching (folded)
/// bytes taken as signed values; when `a` ends first, the negated byte of `b`.
VI_EXPORT int V_stricmp(const char* a, const char* b);
/// Compares at most `n` bytes ignoring the case of letters, stopping at a 0
/// byte: 0 when they match, otherwise a value whose sign follows the first
/// mismatching (folded) byte pair. 0 for n <= 0.
VI_EXPORT int _strnicmp(const unsigned char* a, const unsigned char* b, int n);
/// Reverses `s` in place, keeping each double-byte character (a byte >= 0x80
/// and the byte after it) in its byte order. Returns `s` as an integer, or 0
/// (with `s` unchanged) when the scratch copy cannot be allocated. The return
/// type is the pointer-sized integer: `int` on the 32-bit target.
VI_EXPORT intptr_t V_strrev(char* s);

// --- format engine ----------------------------------------------------------

/// Flags of FormatNumber (the directive flags of FormatText map onto them).
enum : int {
  VFMT_ZEROPAD = 1,  // "0": pad with zeros
  VFMT_SIGN = 2,     // signed conversion: the value may be negative
  VFMT_PLUS = 4,     // "+": "+" before non-negative signed values
  VFMT_SPACE = 8,    // " ": " " before non-negative signed values
  VFMT_LEFT = 16,    // "-": left-justify (cancels VFMT_ZEROPAD)
  VFMT_SPECIAL = 32  // "#": "0" before octal, "0x" before hexadecimal
};

/// Units FormatText writes at most, terminator included: the buffer
/// CVString::Format provides.
#define VFORMAT_TEXT_UNITS 512

/// Formats `fmt` with the arguments `args` into `out` and returns the number of
/// units written, not counting the terminator it appends.
///
/// Directives: "%" [flags "-+ #0"] [width: digits or "*"] ["." precision:
/// digits or "*"] [qualifier "h", "l", "L"; "lld" for a 64-bit signed value]
/// conversion: d i u o x X (hexadecimal is always lower case) c (low 8 bits of
/// the int) s (16-bit text, null = empty, precision ignored) p (as "%#x", width
/// 8 zero-filled unless given) n (stores the count so far in an int*) f
/// (through the platform's sprintf, at most 63 characters) %. Any other unit
/// is written as "%" and that unit; a format ending in "%" ends with "%".
///
/// Bound: writes at most VFORMAT_TEXT_UNITS (512) units including the
/// terminator; longer results are cut at 511 units. Callers needing the whole
/// text of any length use FormatTextBounded (private to the library), which
/// reports the full length. A null `fmt` gives an empty text.
// REQUIRES: `out` has room for min(result + 1, 512) units.
VI_EXPORT int FormatText(unsigned short* out, const unsigned short* fmt, va_list args);

/// Writes `value` in `base` (2..16; other bases write nothing) at `out`,
/// without terminator, and returns the address after the last unit written.
/// With VFMT_SIGN a negative value is written as "-" and its magnitude; without
/// it the value is taken as unsigned 64-bit. `width`/`precision` of -1 mean
/// absent. Layout: padding spaces (unless left-justified or zero-filled), sign,
/// prefix, zero fill or spaces (unless left-justified), zeros up to the
/// precision, digits, trailing spaces when left-justified.
// REQUIRES: `out` has room for max(width, precision + 3, 67) units.
VI_EXPORT unsigned short* FormatNumber(unsigned short* out, long long value, int base, int width,
                                       int precision, int flags);

#endif  // TESSEL_VI_VOS_VWCHAR_H
