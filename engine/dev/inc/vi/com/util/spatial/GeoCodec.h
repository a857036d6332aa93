// The geometry-string codec and plain Base64.
//
// Geometries travel between the map servers, the Java layer and the engine as
// ASCII strings over the Base64 alphabet "A-Za-z0-9+/" (value = index):
//   point token       '=' + 6 chars x + 6 chars y: each coordinate's 32-bit
//                     two's complement in 6-bit groups, least significant
//                     first (the sixth group holds bits 30-31);
//   difference token  4 chars dx + 4 chars dy: 24-bit sign-magnitude
//                     (d, or 2^23 + |d| when negative), |d| <= 8388607;
//   body              type char ('.' point, '-' polyline, '*' polygon), then
//                     per part a point token, difference (or point) tokens
//                     and a closing ';';
//   geometry string   ".<token>;" for a point; ".<min>;|.<max>;|<body>" else.
// Coordinates are the integer units of complex points (value x 100).
// Decoding never reads past the terminating zero of its input.
// Pure functions: thread-compatible (arguments must not be shared during a
// call).
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_GEOCODEC_H
#define TESSEL_VI_COM_UTIL_SPATIAL_GEOCODEC_H

#include <cstddef>

#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VBaseType.h"
#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

class CVString;

/// 1 for '.', 2 for '-', 3 for '*' as first character; 0 otherwise or null.
VI_EXPORT int decode_type_(char* s);
/// The same for a string literal, which must not need the deprecated
/// conversion to `char*` (char arrays and pointers select the form above).
template <std::size_t N>
inline int decode_type_(const char (&s)[N]) {
  return decode_type_(const_cast<char*>(s));
}

/// Appends the 13-character point token of (x, y) to out.
VI_EXPORT void _encode_6byte_(int x, int y, CVString& out);

/// Reads the point token at s (s[0], the '=', is not examined). 0 and pt set
/// on success; -1 when s holds fewer than 13 characters; -(10 + i) when the
/// x character s[1 + i] is outside the alphabet, -(20 + i) for the y
/// character s[7 + i]. pt is written only on success.
VI_EXPORT int _decode_6byte_(const char* s, _VPoint& pt);

/// Writes the body of g into out (replacing it). Returns its length; -1 null
/// g or no work buffer (out unchanged), -2 null out, -3 type outside 1-3.
VI_EXPORT int encode_geo_diff(CComplexPt* g, CVString* out);

/// Reads a body into g, whose type must already be set and match s[0].
/// Parts are added after any g already holds; the rectangle is untouched.
/// 1 when the whole body was read (points after the last ';' are dropped),
/// 0 on a malformed body or type mismatch (completed parts stay), -1 when s
/// holds fewer than 2 characters or g is null.
VI_EXPORT int decode_geo_diff(const char* s, CComplexPt* g);

/// Standard '='-padded Base64 of the first len bytes of src (strlen(src)
/// when len <= 0), zero-terminated. Nothing happens for a null out or src.
// REQUIRES: out holds 4 * ceil(n / 3) + 1 bytes.
VI_EXPORT void encode(char* out, const char* src, int len);

/// Decodes Base64 up to the end of src, the first '=' or the first character
/// outside the alphabet. Returns the bytes written (out is not terminated);
/// -1 null out, -2 null src.
// REQUIRES: out holds 3 * ceil(strlen(src) / 4) bytes.
VI_EXPORT int decode(char* out, const char* src);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_GEOCODEC_H
