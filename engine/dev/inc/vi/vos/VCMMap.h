// CVCMMap: conversion between the library's 16-bit text (UTF-16 units, the
// text of CVString) and 8-bit text in one of two encodings chosen by a code
// page number: 0 is the double-byte Chinese code page 936 (GBK), driven by
// tables that GlobalInit unpacks into the heap; any other number (callers
// pass 65001) is UTF-8, computed without tables.
//
// Ownership: pointers passed in are borrowed; the one block handed out
// (Utf8ToAnsic) is a counted block the caller frees. No terminator is written
// unless a function says so; no conversion reads past the source count it is
// given or writes past the room it is given.
// Thread contract: the conversions are thread-compatible (they only read the
// process-wide tables); GlobalInit/GlobalUnInit are thread-hostile and run
// at start-up and shut-down, never while code page 0 is being converted.
#ifndef TESSEL_VI_VOS_VCMMAP_H
#define TESSEL_VI_VOS_VCMMAP_H

#include "vi/vos/VDefine.h"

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
};

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VCMMAP_H
