// Helpers shared by the parser, printer and tree operations of cJSON.
// Hidden: not part of the library interface.
#ifndef TESSEL_VI_COM_UTIL_JSON_CJSONINTERNAL_H
#define TESSEL_VI_COM_UTIL_JSON_CJSONINTERNAL_H

#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vi/com/util/json/cJSON.h"

namespace _mirvo_vi {
namespace json_internal {

/// Allocation-site name of the module and the lines of its allocation sites.
constexpr const char* kSourceFile = "engine/dev/src/vi/com/util/json/cJSON";
constexpr int kNodeLine = 164;
constexpr int kParsedStringLine = 308;
constexpr int kCopiedTextLine = 634;
constexpr int kPrintedIntegerLine = 826;
constexpr int kPrintedRealLine = 837;
constexpr int kPrintedStringLine = 884;
constexpr int kPrintedArrayLine = 1054;
constexpr int kPrintedObjectLine = 1111;
constexpr int kFormattedObjectLine = 1183;

/// Arrays and objects nest at most this deep: the parser refuses deeper
/// text and the printers refuse deeper trees, so neither exhausts the stack.
constexpr int kMaxNesting = 1000;

/// A byte of 0x80 or more travels with the byte after it only when that
/// byte is 0x40 or more: code page 936 trail bytes never lie below 0x40, so
/// a quote, a control byte or the terminator is never taken into a pair.
inline bool IsHighByte(unsigned char c) { return c >= 0x80; }
inline bool IsPairTrail(unsigned char c) { return c >= 0x40; }

/// The first byte from `p` on that is a quote, a backslash, a high byte or
/// the terminator: where the run of bytes a string copies unchanged ends.
/// PlainRunEnd reads 16 bytes at a time with SSE2 (aligned, so never past
/// the 16-byte block of the terminator); PlainRunEndScalar byte by byte.
/// REQUIRES: `p` points into a 0-terminated text.
const char* PlainRunEnd(const char* p);
const char* PlainRunEndScalar(const char* p);

/// Length of the string whose text starts at `begin` (after its opening
/// quote) when it closes within 16 bytes and holds no byte PlainRunEnd stops
/// at; -1 otherwise, and always when the 16 bytes from `begin` would cross
/// into the next 4 KB page. ShortPlainLength reads the 16 bytes at once
/// with SSE2 and leaves them in `bytes` (-1 without SSE2);
/// ShortPlainLengthScalar gives the length by the byte loop.
/// REQUIRES: `begin` points into a 0-terminated text.
#if defined(__SSE2__)
int ShortPlainLength(const char* begin, __m128i* bytes);
#endif
int ShortPlainLengthScalar(const char* begin);

/// The first byte from `p` on that a printed string does not copy
/// unchanged: a quote, a backslash, a byte below 0x20 (the terminator
/// included) or a high byte. PrintRunEnd reads 16 bytes at a time with SSE2
/// (aligned, as PlainRunEnd); PrintRunEndScalar byte by byte.
/// REQUIRES: `p` points into a 0-terminated text.
const unsigned char* PrintRunEnd(const unsigned char* p);
const unsigned char* PrintRunEndScalar(const unsigned char* p);

/// Writes `v` as "%d" does, 0-terminated, into `out` (at least 12 bytes);
/// returns its length.
size_t WriteInt(int v, char* out);

/// A zero-filled node: from `arena` when non-null (and owned by it), else
/// from the heap. Null when out of memory.
cJSON* NewNode(JsonArena* arena);

/// Heap copy of a 0-terminated text (release with CVMem::Deallocate); null
/// for a null text or when out of memory.
char* CopyText(const char* text);

/// Releases one heap node with its children, textValue and name, leaving
/// its siblings alone. Arena nodes and null are ignored: an arena node is
/// never released on its own.
void ReleaseItem(cJSON* item);

/// `v` truncated toward zero; INT32_MIN when `v` is NaN or outside the int
/// range (the value the x86 conversion instruction gives).
int TruncateToInt(double v);

}  // namespace json_internal
}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_JSON_CJSONINTERNAL_H
