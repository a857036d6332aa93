/*
 * Walks a geometry string from left to right, first the pieces at fixed offsets, then the body
 * token by token, and stops at the first byte that breaks the shape. Each helper returns true
 * without touching the problem, or fills it and returns false, so the && chains report the
 * leftmost fault. Only the shape is checked; no token is decoded.
 */
#include "GeoStringCheck.h"

namespace tessel_tool {
namespace {

bool IsTokenChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

std::string Shown(char c) {
  if (c == '\0') return "a NUL byte";
  // Unsigned, so that bytes from 0x80 up give hex digit indexes 0 to 15 even where char is signed.
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x20 || u >= 0x7F) {
    static const char kHex[] = "0123456789abcdef";
    return std::string("byte 0x") + kHex[u >> 4] + kHex[u & 15];
  }
  return std::string("'") + c + "'";
}

bool Fail(size_t at, std::string what, GeoStringProblem* p) {
  p->offset = at;
  p->what = std::move(what);
  return false;
}

// `n` token characters from `at`.
bool Chars(std::string_view s, size_t at, size_t n, GeoStringProblem* p) {
  for (size_t i = 0; i < n; ++i) {
    if (at + i >= s.size()) return Fail(s.size(), "the text ends inside a token", p);
    if (!IsTokenChar(s[at + i])) return Fail(at + i, Shown(s[at + i]) + " is not a token character", p);
  }
  return true;
}

bool Expect(std::string_view s, size_t at, char c, GeoStringProblem* p) {
  if (at >= s.size()) return Fail(s.size(), std::string("the text ends where '") + c + "' belongs", p);
  if (s[at] != c) return Fail(at, std::string("expected '") + c + "', found " + Shown(s[at]), p);
  return true;
}

// ".=<12>;" at `at`.
bool PointPiece(std::string_view s, size_t at, GeoStringProblem* p) {
  return Expect(s, at, '.', p) && Expect(s, at + 1, '=', p) && Chars(s, at + 2, 12, p) &&
         Expect(s, at + 14, ';', p);
}

}  // namespace

bool CheckGeometryString(std::string_view s, GeoStringProblem* p) {
  if (s.empty()) return Fail(0, "the text is empty", p);
  if (!PointPiece(s, 0, p)) return false;
  // One piece takes bytes 0 to 14: '.', '=', 12 characters, ';'.
  if (s.size() == 15) return true;  // a point
  // The second piece fills bytes 16 to 30 between the bars at 15 and 31, which puts the type at
  // 32.
  if (!Expect(s, 15, '|', p) || !PointPiece(s, 16, p) || !Expect(s, 31, '|', p)) return false;
  size_t at = 32;
  if (at >= s.size()) return Fail(at, "the body is missing", p);
  const char type = s[at];
  if (type != '.' && type != '-' && type != '*') {
    return Fail(at, "expected the type '.', '-' or '*', found " + Shown(type), p);
  }
  ++at;
  bool open = false;  // points since the last ';'
  bool parts = false;
  while (at < s.size()) {
    const char c = s[at];
    // A ';' with no token before it also counts as a part.
    if (c == ';') {
      open = false;
      parts = true;
      ++at;
    } else if (c == '=') {
      if (!Chars(s, at + 1, 12, p)) return false;
      open = true;
      at += 13;
    } else if (IsTokenChar(c)) {
      // A difference token may open a part; the order of token kinds is not checked.
      if (!Chars(s, at, 8, p)) return false;
      open = true;
      at += 8;
    } else {
      return Fail(at, Shown(c) + " is not a token character", p);
    }
  }
  if (open) return Fail(s.size(), "the last part has no closing ';'", p);
  if (!parts) return Fail(s.size(), "the body holds no part", p);
  return true;
}

}  // namespace tessel_tool
