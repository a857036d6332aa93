// CVCMMap: conversion between the library's 16-bit text (UTF-16 units, the
// text of CVString) and 8-bit text in one of two encodings chosen by a code
// page number: 0 is the double-byte Chinese code page 936 (GBK), driven by
// tables that GlobalInit unpacks into the heap; any other number (callers
// pass 65001) is UTF-8, computed without tables. On top of the raw
// conversions sit the CVString forms, URL escaping and vswprintf.
//
// Ownership: pointers passed in are borrowed; the one block handed out
// (Utf8ToAnsic) is a counted block the caller frees. No terminator is written
// unless a function says so; no conversion writes past the room it is given.
// A conversion reads its source up to the count it is given or to the 0 unit
// (or 0 byte where a character starts) that ends the text, whichever comes
// first: only that much must be readable, so a count larger than the buffer
// (its capacity, say) is fine for a text terminated inside it.
// Thread contract: the conversions are thread-compatible (they only read the
// process-wide tables); GlobalInit/GlobalUnInit are thread-hostile and run
// at start-up and shut-down, never while code page 0 is being converted.
#ifndef TESSEL_VI_VOS_VCMMAP_H
#define TESSEL_VI_VOS_VCMMAP_H

#include <cstdarg>
#include <cstddef>
#include <string>

#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {

class VI_EXPORT CVCMMap {
 public:
  /// Empties and then fills the code page 936 tables from the compiled-in
  /// data. Returns 1, also when a table could not be unpacked (it then stays
  /// empty). Until it has run, code page 0 converts ASCII (and 0x80) only.
  static int GlobalInit();
  /// Frees both tables; code page 0 falls back to ASCII only.
  static void GlobalUnInit();

  /// Converts up to `srcUnits` units of `src` (a negative count: up to its
  /// terminator; a 0 unit always ends the text) to `codePage`. Returns the
  /// bytes written into `dst`, or with a null `dst` the bytes the conversion
  /// produces. Code page 0 drops characters without a mapping; a character
  /// that no longer fits ends the conversion. `defaultChar`/`usedDefault`
  /// are accepted and ignored. No terminator is written.
  static int WideCharToMultiByte(unsigned codePage, const unsigned short* src, int srcUnits,
                                 char* dst, int dstBytes, const char* defaultChar = nullptr,
                                 int* usedDefault = nullptr);
  /// Converts up to `srcBytes` bytes of `src` (a 0 byte ends the text) to at
  /// most `dstUnits` units. Returns the units written, or with a null `dst`
  /// an upper bound of the units produced. A character whose bytes run past
  /// `srcBytes` ends the conversion. No terminator is written.
  static int MultiByteToWideChar(unsigned codePage, const char* src, int srcBytes,
                                 unsigned short* dst, int dstUnits);

  /// UTF-8 form of `units` units of `src`. Returns the byte count needed
  /// when `dst` is null or `dstBytes <= 0`; 0 (and `dst` untouched) when
  /// `dstBytes` is too small; otherwise the bytes written. No terminator.
  static int UnicodeToUtf8(unsigned short* src, unsigned int units, char* dst, int dstBytes);
  /// Decodes `bytes` bytes of UTF-8. Returns the units needed when `dst` is
  /// null or `dstUnits` is 0; otherwise zeroes all `dstUnits` units, writes
  /// at most `dstUnits - 1` (a terminator always fits) and returns the count.
  static int Utf8ToUnicode(char* src, unsigned int bytes, unsigned short* dst,
                           unsigned int dstUnits);
  /// UTF-8 to code page 0. Returns a counted block (count word = `outBytes`)
  /// of `outBytes` bytes: the text and a terminating 0; `outBytes` is the
  /// text's byte count + 1. Null (and `outBytes` 0) for a null `src`,
  /// `bytes == 0` or an allocation failure. Free the block with
  /// CVMem::Deallocate on its start, 4 bytes before the returned pointer
  /// (DeleteCounted<char>).
  static char* Utf8ToAnsic(char* src, unsigned int bytes, unsigned int& outBytes);

  // String-literal forms of the three functions above and ToCVString below
  // that take `char* src`: they only read the text, and a literal passed
  // to them must not need the deprecated conversion to `char*`. Arrays and
  // pointers of type `char` still select the functions themselves.
  template <std::size_t N>
  static int Utf8ToUnicode(const char (&src)[N], unsigned int bytes, unsigned short* dst,
                           unsigned int dstUnits) {
    return Utf8ToUnicode(const_cast<char*>(src), bytes, dst, dstUnits);
  }
  template <std::size_t N>
  static char* Utf8ToAnsic(const char (&src)[N], unsigned int bytes, unsigned int& outBytes) {
    return Utf8ToAnsic(const_cast<char*>(src), bytes, outBytes);
  }

  // --- CVString forms. Allocation failures give empty results.

  /// UnicodeToUtf8 of the string's units and length.
  static int UnicodeToUtf8(const CVString& s, char* dst, int dstBytes);
  /// Decodes `bytes` bytes of UTF-8 (a 0 byte ends the text).
  static CVString Utf8ToUnicode(const char* src, unsigned int bytes);
  /// The string converted to `codePage`; empty when nothing converts.
  static std::string ToString(unsigned codePage, const CVString& s);
  /// Non-zero `codePage`: `bytes` bytes of UTF-8. Code page 0: `src` up to
  /// its terminator (`bytes` is not used).
  static CVString ToCVString(unsigned codePage, char* src, int bytes);
  template <std::size_t N>
  static CVString ToCVString(unsigned codePage, const char (&src)[N], int bytes) {
    return ToCVString(codePage, const_cast<char*>(src), bytes);
  }

  /// Percent-encodes the UTF-8 form of `s`: letters, digits and "-._~" stay,
  /// every other byte becomes "%" and two upper-case hexadecimal digits.
  static CVString UrlEncode(const CVString& s);
  /// Decodes the code page 0 form of `s`: "+" is a space, "%" and two
  /// hexadecimal digits one byte; the bytes are then read as UTF-8. A "%"
  /// with fewer than two bytes after it stays; a "%" followed by two bytes
  /// that are not both hexadecimal digits becomes one "?".
  static CVString UrlDecode(const CVString& s);

  /// printf through the platform's 8-bit formatter: `fmt` is converted to
  /// code page 0, formatted with `args` and the result converted back into
  /// `out`, always terminated. A format whose code page 0 form needs 512
  /// bytes or more gives 0 and writes nothing; a result longer than 511
  /// bytes is cut to 511 bytes (whole characters). When the format holds
  /// "%s" only %%, %d, %i, %u, %x, %e, %f, %g and %s (16-bit text) work,
  /// without flags, width or precision. Returns the units written, without
  /// the terminator.
  // REQUIRES: `out` has room for 512 units.
  static int vswprintf(unsigned short* out, const unsigned short* fmt, va_list args);
};

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VCMMAP_H
