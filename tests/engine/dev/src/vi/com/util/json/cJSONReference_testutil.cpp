// The cJSON parser and printers as they were before their fast paths, kept
// verbatim (only renamed into json_reference) as the reference that the
// current code must match byte for byte and node for node.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cJSONReference.h"
#include "vi/com/util/json/JsonArena.h"
#include "vi/com/util/json/JsonNumber.h"
#include "vi/com/util/json/cJSONInternal.h"
#include "vi/vos/VCheck.h"
#include "vi/vos/VMem.h"

namespace _mirvo_vi {
namespace json_reference {

namespace print_copy {

using namespace json_internal;

namespace {

// Largest block CVMem hands out (sizes are taken as signed 32-bit).
constexpr size_t kMaxTextBytes = INT_MAX;

class Writer {
 public:
  explicit Writer(int line) : line_(line) {}
  ~Writer() { CVMem::Deallocate(buf_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool Append(const char* s, size_t n) {
    if (!Reserve(n)) return false;
    std::memcpy(buf_ + len_, s, n);
    len_ += n;
    return true;
  }
  bool Append(char c) { return Append(&c, 1); }
  bool Append(const char* s) { return Append(s, std::strlen(s)); }

  // Room for `n` more bytes and a terminator. A failure sticks: every later
  // call fails too, so a text with a hole in it is never handed out.
  bool Reserve(size_t n) {
    if (failed_) return false;
    if (n > kMaxTextBytes - 1 - len_) return Fail();
    const size_t need = len_ + n + 1;
    if (need <= cap_) return true;
    size_t cap = cap_ < 64 ? 64 : cap_;
    while (cap < need) cap = (cap > kMaxTextBytes / 2) ? kMaxTextBytes : cap * 2;
    void* grown = buf_ == nullptr
                      ? CVMem::Allocate(static_cast<unsigned int>(cap), kSourceFile, line_)
                      : CVMem::Reallocate(buf_, static_cast<unsigned int>(cap));
    if (grown == nullptr) return Fail();
    buf_ = static_cast<char*>(grown);
    cap_ = cap;
    return true;
  }

  // Room for exactly `n` more bytes, which the caller then writes at the
  // position returned; null when there is no room.
  char* Extend(size_t n) {
    if (!Reserve(n)) return nullptr;
    char* at = buf_ + len_;
    len_ += n;
    return at;
  }

  // Hands the terminated text to the caller (CVMem block).
  char* Release() {
    if (!Reserve(0)) return nullptr;
    buf_[len_] = 0;
    char* text = buf_;
    buf_ = nullptr;
    return text;
  }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }

  char* buf_ = nullptr;
  size_t len_ = 0;
  size_t cap_ = 0;
  int line_;
  bool failed_ = false;
};

// Integers print with "%d": a Number whose double equals its stored
// intValue. Every other finite number prints as its shortest exact text.
bool PrintsAsInteger(const cJSON* item) {
  return static_cast<double>(item->intValue) == item->numberValue;
}

int LineOf(const cJSON* item) {
  switch (item->type) {
    case cJSON_Number:
      return PrintsAsInteger(item) ? kPrintedIntegerLine : kPrintedRealLine;
    case cJSON_String:
      return kPrintedStringLine;
    case cJSON_Array:
      return kPrintedArrayLine;
    case cJSON_Object:
      return kPrintedObjectLine;
    default:
      return kNodeLine;
  }
}

// "%d" for integers (so -0 prints "0"); the shortest text that reads back
// as the same double otherwise; "null" for infinities and NaN, which JSON
// cannot carry.
bool PrintNumber(Writer& w, const cJSON* item) {
  char text[kNumberTextBytes > 21 ? kNumberTextBytes : 21];
  const double d = item->numberValue;
  if (PrintsAsInteger(item)) {
    const int n = std::snprintf(text, 21, "%d", item->intValue);
    return w.Append(text, static_cast<size_t>(n));
  }
  if (!std::isfinite(d)) return w.Append("null", 4);
  return w.Append(text, WriteShortestNumber(d, text));
}

// Writes the escaped form of the ASCII byte `c` at `o` and returns the end:
// the short escapes, "\u00XX" for the other control bytes, the byte itself
// otherwise ("/" included). AsciiLength(c) bytes.
char* WriteAscii(char* o, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  if (c >= 0x20 && c != '"' && c != '\\') {
    *o++ = static_cast<char>(c);
    return o;
  }
  *o++ = '\\';
  switch (c) {
    case '"': *o++ = '"'; break;
    case '\\': *o++ = '\\'; break;
    case '\b': *o++ = 'b'; break;
    case '\t': *o++ = 't'; break;
    case '\n': *o++ = 'n'; break;
    case '\f': *o++ = 'f'; break;
    case '\r': *o++ = 'r'; break;
    default:
      *o++ = 'u';
      *o++ = '0';
      *o++ = '0';
      *o++ = kHex[c >> 4];
      *o++ = kHex[c & 15];
      break;
  }
  return o;
}

size_t AsciiLength(unsigned char c) {
  if (c >= 0x20) return (c == '"' || c == '\\') ? 2 : 1;
  return (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') ? 2 : 6;
}

// Length of the double-byte form of `s` (see WriteDoubleByte).
size_t DoubleByteLength(const unsigned char* s) {
  size_t n = 0;
  while (*s != 0) {
    if (!IsHighByte(*s)) {
      n += AsciiLength(*s++);
    } else if (IsPairTrail(s[1])) {
      n += 2;
      s += 2;
    } else {
      ++n;
      ++s;
    }
  }
  return n;
}

// Double-byte form: pairs raw, ASCII escaped. Exact for text in which every
// high byte pairs; a high byte without pair is written alone, which reads
// back as itself when the next written byte is below 0x40 (the closing quote
// or plain ASCII), so callers leave out the ones before an escape.
char* WriteDoubleByte(char* o, const unsigned char* s) {
  while (*s != 0) {
    if (!IsHighByte(*s)) {
      o = WriteAscii(o, *s++);
    } else if (IsPairTrail(s[1])) {
      *o++ = static_cast<char>(*s++);
      *o++ = static_cast<char>(*s++);
    } else {
      *o++ = static_cast<char>(*s++);
    }
  }
  return o;
}

bool AppendDoubleByte(Writer& w, const unsigned char* s) {
  char* o = w.Extend(DoubleByteLength(s));
  if (o != nullptr) WriteDoubleByte(o, s);
  return o != nullptr;
}

// Length (2 to 4) of the UTF-8 sequence at `s` and its code point, or 0
// when `s` starts no such sequence. Overlong forms and values beyond
// U+10FFFF are refused; lone surrogates (U+D800-DFFF) are accepted in
// their three-byte form, as the parser's "\u" escapes produce them.
int Utf8Sequence(const unsigned char* s, unsigned int* codePoint) {
  auto trail = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  const unsigned char c = s[0];
  if (c < 0xC2 || c > 0xF4) return 0;
  if (!trail(s[1])) return 0;
  if (c < 0xE0) {
    *codePoint = ((c & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    return 2;
  }
  if (!trail(s[2])) return 0;
  if (c < 0xF0) {
    const unsigned int cp = ((c & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    if (cp < 0x800) return 0;
    *codePoint = cp;
    return 3;
  }
  if (!trail(s[3])) return 0;
  const unsigned int cp = ((c & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) |
                          ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
  if (cp < 0x10000 || cp > 0x10FFFF) return 0;
  *codePoint = cp;
  return 4;
}

bool IsUtf8(const unsigned char* s) {
  unsigned int cp;
  while (*s != 0) {
    if (!IsHighByte(*s)) {
      ++s;
    } else {
      const int n = Utf8Sequence(s, &cp);
      if (n == 0) return false;
      s += n;
    }
  }
  return true;
}

// UTF-8 form: characters up to U+FFFF as "\uXXXX" escapes, which the parser
// turns back into the same bytes; characters beyond as their four raw
// bytes, which pair evenly. REQUIRES: IsUtf8(s).
void AppendUtf8(Writer& w, const unsigned char* s) {
  VI_DCHECK(IsUtf8(s));
  static const char kHex[] = "0123456789abcdef";
  unsigned int cp = 0;
  while (*s != 0) {
    if (!IsHighByte(*s)) {
      char escaped[6];
      w.Append(escaped, static_cast<size_t>(WriteAscii(escaped, *s++) - escaped));
      continue;
    }
    const int n = Utf8Sequence(s, &cp);
    if (n == 4) {
      w.Append(reinterpret_cast<const char*>(s), 4);
    } else {
      const char escape[6] = {'\\', 'u', kHex[cp >> 12], kHex[(cp >> 8) & 15],
                              kHex[(cp >> 4) & 15], kHex[cp & 15]};
      w.Append(escape, 6);
    }
    s += n;
  }
}

// True when every high byte of `s` pairs with the byte after it.
bool PairsEvenly(const unsigned char* s) {
  while (*s != 0) {
    if (!IsHighByte(*s)) {
      ++s;
    } else if (IsPairTrail(s[1])) {
      s += 2;
    } else {
      return false;
    }
  }
  return true;
}

// A high byte that pairs with nothing and stands before a quote or a
// control byte: whatever represents that byte starts with a backslash,
// which the reader would pair with it, so no JSON text carries it.
bool IsStranded(const unsigned char* s) {
  return IsHighByte(s[0]) && s[1] != 0 && (s[1] == '"' || s[1] < 0x20);
}

// The text to print in place of `s`, which is neither form: `s` without its
// stranded bytes (a CVMem block), or null when out of memory.
unsigned char* WithoutStrandedBytes(const unsigned char* s) {
  const size_t len = std::strlen(reinterpret_cast<const char*>(s));
  auto* out = static_cast<unsigned char*>(
      CVMem::Allocate(static_cast<unsigned int>(len + 1), kSourceFile, kPrintedStringLine));
  if (out == nullptr) return nullptr;
  unsigned char* o = out;
  while (*s != 0) {
    if (IsHighByte(*s) && IsPairTrail(s[1])) {
      *o++ = *s++;
      *o++ = *s++;
    } else if (IsStranded(s)) {
      ++s;
    } else {
      *o++ = *s++;
    }
  }
  *o = 0;
  return out;
}

// A double quote, the text in one of two exact forms, a double quote:
//  - every high byte pairs with the byte after it (code page 936 text and
//    ASCII): the double-byte form, byte for byte;
//  - otherwise, valid UTF-8: the UTF-8 form;
//  - otherwise the text without its stranded bytes (see IsStranded), in the
//    first of the forms above that fits it, else in the double-byte form
//    with its lone high bytes written alone. It reads back as the text
//    without those bytes, and that prints the same again.
// A null text prints as "".
bool PrintString(Writer& w, const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text == nullptr ? "" : text);
  // The common case: the exact length of the double-byte form in one pass,
  // up to the first high byte that cannot pair, then the text written
  // straight into the output.
  size_t n = 2;
  const unsigned char* p = s;
  while (*p != 0) {
    if (!IsHighByte(*p)) {
      n += AsciiLength(*p++);
    } else if (IsPairTrail(p[1])) {
      n += 2;
      p += 2;
    } else {
      break;
    }
  }
  if (*p == 0) {
    char* o = w.Extend(n);
    if (o == nullptr) return false;
    *o++ = '"';
    o = WriteDoubleByte(o, s);
    *o = '"';
    return true;
  }
  if (IsUtf8(s)) {
    w.Append('"');
    AppendUtf8(w, s);
    return w.Append('"');
  }
  unsigned char* kept = WithoutStrandedBytes(s);
  if (kept == nullptr) return false;
  w.Append('"');
  if (!PairsEvenly(kept) && IsUtf8(kept)) {
    AppendUtf8(w, kept);
  } else {
    AppendDoubleByte(w, kept);
  }
  CVMem::Deallocate(kept);
  return w.Append('"');
}

bool PrintValue(Writer& w, const cJSON* item, int depth);

// `depth` counts the arrays and objects around `item`.
bool PrintArray(Writer& w, const cJSON* item, int depth) {
  if (depth >= kMaxNesting || !w.Append('[')) return false;
  for (const cJSON* c = item->child; c != nullptr; c = c->next) {
    if (c != item->child && !w.Append(',')) return false;
    if (!PrintValue(w, c, depth + 1)) return false;
  }
  return w.Append(']');
}

bool PrintObject(Writer& w, const cJSON* item, int depth) {
  if (depth >= kMaxNesting || !w.Append('{')) return false;
  for (const cJSON* c = item->child; c != nullptr; c = c->next) {
    if (c != item->child && !w.Append(',')) return false;
    if (!PrintString(w, c->name) || !w.Append(':') || !PrintValue(w, c, depth + 1)) return false;
  }
  return w.Append('}');
}

bool PrintValue(Writer& w, const cJSON* item, int depth) {
  switch (item->type) {
    case cJSON_False: return w.Append("false");
    case cJSON_True: return w.Append("true");
    case cJSON_NULL: return w.Append("null");
    case cJSON_Number: return PrintNumber(w, item);
    case cJSON_String: return PrintString(w, item->textValue);
    case cJSON_Array: return PrintArray(w, item, depth);
    case cJSON_Object: return PrintObject(w, item, depth);
    default: return false;  // unknown type code: the whole print fails
  }
}

}  // namespace

char* Print(cJSON* item) {
  if (item == nullptr) return nullptr;
  Writer w(LineOf(item));
  if (!PrintValue(w, item, 0)) return nullptr;
  return w.Release();
}

char* PrintFormat(cJSON* item) {
  if (item == nullptr) return nullptr;
  if (item->type != cJSON_Object) return Print(item);
  Writer w(kFormattedObjectLine);
  if (!w.Append("{\n", 2)) return nullptr;
  for (const cJSON* c = item->child; c != nullptr; c = c->next) {
    if (!w.Append('\t') || !PrintString(w, c->name) || !w.Append(":\t", 2) || !PrintValue(w, c, 1))
      return nullptr;
    if (c->next != nullptr && !w.Append(',')) return nullptr;
    if (!w.Append('\n')) return nullptr;
  }
  if (!w.Append('}')) return nullptr;
  return w.Release();
}

}  // namespace print_copy

namespace parse_copy {

using namespace json_internal;

namespace {

[[maybe_unused]] const char* PlainRunEndScalar(const char* p) {
  while (*p != 0 && *p != '"' && *p != '\\' && !IsHighByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// 16 bytes at a time by aligned loads, which never cross into the next
// page, so reading past the terminator within its 16-byte block is safe
// (and hidden from the address sanitizer, which would count those bytes as
// outside the text).
#if defined(__SSE2__) && (defined(__clang__) || defined(__GNUC__))
__attribute__((no_sanitize_address))
#endif
const char* PlainRunEnd(const char* p) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i zero = _mm_setzero_si128();
  const uintptr_t skew = reinterpret_cast<uintptr_t>(p) & 15;
  const char* block = p - skew;
  unsigned int special = 0;
  for (bool first = true;; first = false, block += 16) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    special = static_cast<unsigned int>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote),
                                                    _mm_cmpeq_epi8(v, backslash)),
                                       _mm_cmpeq_epi8(v, zero))) |
        _mm_movemask_epi8(v));
    if (first) special &= 0xFFFFu << skew;
    if (special != 0) break;
  }
  return block + __builtin_ctz(special);
#else
  return PlainRunEndScalar(p);
#endif
}

}  // namespace

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipWhiteSpace(const char* p) {
  while (*p != 0 && static_cast<signed char>(*p) <= 32) ++p;
  return p;
}

// Appends the UTF-8 form (1 to 3 bytes) of the 16-bit value `uc`.
char* EncodeUtf8(char* out, unsigned int uc) {
  if (uc < 0x80) {
    *out++ = static_cast<char>(uc);
  } else if (uc < 0x800) {
    *out++ = static_cast<char>(0xC0 | (uc >> 6));
    *out++ = static_cast<char>(0x80 | (uc & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (uc >> 12));
    *out++ = static_cast<char>(0x80 | ((uc >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (uc & 0x3F));
  }
  return out;
}

// The value of four hexadecimal digits; false when one is not such a digit.
// (What "%4x" reads from them, without its white space and sign rules.)
bool HexValue(const char* digits, unsigned int* value) {
  unsigned int v = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = digits[i];
    unsigned int d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned int>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned int>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned int>(c - 'A' + 10);
    } else {
      return false;
    }
    v = v * 16 + d;
  }
  *value = v;
  return true;
}

class Parser {
 public:
  explicit Parser(JsonArena* arena) : arena_(arena) {}

  // Each Parse* fills `item` from the text at `p` and returns the position
  // after the value, or null on a syntax or allocation error. Nodes are
  // linked into the tree as soon as they exist, so releasing the root
  // releases everything a failed parse made.
  const char* ParseValue(cJSON* item, const char* p);

 private:
  const char* ParseString(cJSON* item, const char* p);
  const char* ParseNumber(cJSON* item, const char* p);
  const char* ParseArray(cJSON* item, const char* p);
  const char* ParseObject(cJSON* item, const char* p);
  const char* ParseMember(cJSON* item, const char* p);

  char* AllocateText(size_t bytes);

  JsonArena* arena_;
  int depth_ = 0;
};

char* Parser::AllocateText(size_t bytes) {
  if (bytes > INT_MAX) return nullptr;
  const unsigned int n = static_cast<unsigned int>(bytes);
  if (arena_ != nullptr) return static_cast<char*>(arena_->Allocate(n));
  char* text = static_cast<char*>(CVMem::Allocate(n, kSourceFile, kParsedStringLine));
  if (text != nullptr) std::memset(text, 0, bytes);
  return text;
}

const char* Parser::ParseValue(cJSON* item, const char* p) {
  // The literals byte by byte (as strncmp compares them: a shorter text
  // differs at its terminator), chosen by their first byte.
  switch (*p) {
    case 'n':
      if (p[1] == 'u' && p[2] == 'l' && p[3] == 'l') {
        item->type = cJSON_NULL;
        return p + 4;
      }
      return nullptr;
    case 'f':
      if (p[1] == 'a' && p[2] == 'l' && p[3] == 's' && p[4] == 'e') {
        item->type = cJSON_False;
        return p + 5;
      }
      return nullptr;
    case 't':
      if (p[1] == 'r' && p[2] == 'u' && p[3] == 'e') {
        item->type = cJSON_True;
        item->intValue = 1;
        return p + 4;
      }
      return nullptr;
    default:
      break;
  }
  if (*p == '"') return ParseString(item, p);
  if (*p == '-' || IsDigit(*p)) return ParseNumber(item, p);
  if (*p == '[') return ParseArray(item, p);
  if (*p == '{') return ParseObject(item, p);
  return nullptr;
}

const char* Parser::ParseString(cJSON* item, const char* p) {
  if (*p != '"') return nullptr;
  const char* const begin = p + 1;

  // Find the closing quote: an escape takes the next byte with it unless
  // that is the terminator; a high byte takes it when it is a pair trail.
  // The plain run in front (bytes that stand for themselves) is skipped at
  // once; when it ends at the quote, the string is that run, copied whole.
  const char* end = PlainRunEnd(begin);
  if (*end == '"') {
    const size_t length = static_cast<size_t>(end - begin);
    char* const out = AllocateText(length + 1);
    if (out == nullptr) return nullptr;
    std::memcpy(out, begin, length);
    out[length] = 0;
    item->textValue = out;
    item->type = cJSON_String;
    return end + 1;
  }
  while (*end != 0 && *end != '"') {
    const unsigned char c = static_cast<unsigned char>(*end);
    const bool takesNext = IsHighByte(c) ? IsPairTrail(static_cast<unsigned char>(end[1]))
                                         : (c == '\\' && end[1] != 0);
    end += takesNext ? 2 : 1;
  }
  if (*end != '"') return nullptr;  // the text ended inside the string

  // No step below writes more bytes than it consumes, so the span length
  // bounds the result.
  char* const out = AllocateText(static_cast<size_t>(end - begin) + 1);
  if (out == nullptr) return nullptr;
  char* o = out;
  const char* s = begin;
  while (s < end) {
    const char c = *s;
    if (IsHighByte(static_cast<unsigned char>(c))) {
      // Same pairing as the scan above, so a pair never straddles `end`.
      *o++ = *s++;
      if (s < end && IsPairTrail(static_cast<unsigned char>(*s))) *o++ = *s++;
      continue;
    }
    if (c != '\\' || s + 1 >= end) {
      *o++ = *s++;
      continue;
    }
    switch (s[1]) {
      case '"':
      case '/':
      case '\\':
        *o++ = s[1];
        s += 2;
        break;
      case 'b':
        *o++ = '\b';
        s += 2;
        break;
      case 'f':
        *o++ = '\f';
        s += 2;
        break;
      case 'n':
        *o++ = '\n';
        s += 2;
        break;
      case 'r':
        *o++ = '\r';
        s += 2;
        break;
      case 't':
        *o++ = '\t';
        s += 2;
        break;
      case 'u': {
        // "\u" and up to four digits, read as "%4x" would; the escape
        // consumes six bytes but never runs past the closing quote.
        const char* digits = s + 2;
        const char* stop = (end - digits > 4) ? digits + 4 : end;
        unsigned int uc = 0;
        if (stop - digits == 4 && HexValue(digits, &uc)) {
          // Four hexadecimal digits, the form the printer writes.
          o = EncodeUtf8(o, uc);
        } else {
          char field[5] = {};
          std::memcpy(field, digits, static_cast<size_t>(stop - digits));
          // Invalid digits yield nothing.
          if (std::sscanf(field, "%4x", &uc) == 1) o = EncodeUtf8(o, uc & 0xFFFF);
        }
        s = stop;
        break;
      }
      default:
        // An unknown escape keeps its backslash; the next byte follows as
        // ordinary text.
        *o++ = *s++;
        break;
    }
  }
  *o = 0;
  item->textValue = out;
  item->type = cJSON_String;
  return end + 1;
}

const char* Parser::ParseNumber(cJSON* item, const char* p) {
  double n = 0.0;
  p = ReadNumber(p, &n);
  item->numberValue = n;
  item->intValue = TruncateToInt(n);
  item->type = cJSON_Number;
  return p;
}

const char* Parser::ParseArray(cJSON* item, const char* p) {
  if (*p != '[') return nullptr;
  if (++depth_ > kMaxNesting) return nullptr;
  item->type = cJSON_Array;
  p = SkipWhiteSpace(p + 1);
  if (*p == ']') {
    --depth_;
    return p + 1;
  }
  cJSON* child = NewNode(arena_);
  if (child == nullptr) return nullptr;
  item->child = child;
  p = ParseValue(child, p);
  if (p == nullptr) return nullptr;
  p = SkipWhiteSpace(p);
  while (*p == ',') {
    cJSON* next = NewNode(arena_);
    if (next == nullptr) return nullptr;
    child->next = next;
    next->prev = child;
    child = next;
    p = ParseValue(child, SkipWhiteSpace(p + 1));
    if (p == nullptr) return nullptr;
    p = SkipWhiteSpace(p);
  }
  if (*p != ']') return nullptr;
  --depth_;
  return p + 1;
}

// One "name": value member into `item`; returns the position after it.
const char* Parser::ParseMember(cJSON* item, const char* p) {
  p = ParseString(item, SkipWhiteSpace(p));
  if (p == nullptr) return nullptr;
  item->name = item->textValue;
  item->textValue = nullptr;
  p = SkipWhiteSpace(p);
  if (*p != ':') return nullptr;
  p = ParseValue(item, SkipWhiteSpace(p + 1));
  return p == nullptr ? nullptr : SkipWhiteSpace(p);
}

const char* Parser::ParseObject(cJSON* item, const char* p) {
  if (*p != '{') return nullptr;
  if (++depth_ > kMaxNesting) return nullptr;
  item->type = cJSON_Object;
  p = SkipWhiteSpace(p + 1);
  if (*p == '}') {
    --depth_;
    return p + 1;
  }
  cJSON* child = NewNode(arena_);
  if (child == nullptr) return nullptr;
  item->child = child;
  p = ParseMember(child, p);
  if (p == nullptr) return nullptr;
  while (*p == ',') {
    cJSON* next = NewNode(arena_);
    if (next == nullptr) return nullptr;
    child->next = next;
    next->prev = child;
    child = next;
    p = ParseMember(child, p + 1);
    if (p == nullptr) return nullptr;
  }
  if (*p != '}') return nullptr;
  --depth_;
  return p + 1;
}

}  // namespace

cJSON* Parse(const char* text, int useArena) {
  if (text == nullptr) return nullptr;
  JsonArena* arena = nullptr;
  if (useArena == 1) {
    arena = JsonArena::Create();
    if (arena == nullptr) return nullptr;
  }
  cJSON* root = NewNode(arena);
  if (root == nullptr) {
    JsonArena::Destroy(arena);
    return nullptr;
  }
  Parser parser(arena);
  if (parser.ParseValue(root, SkipWhiteSpace(text)) == nullptr) {
    // Releases the arena, or the partial heap tree.
    cJSON_Delete(root);
    return nullptr;
  }
  return root;
}

}  // namespace parse_copy

char* Print(cJSON* item) { return print_copy::Print(item); }
char* PrintFormat(cJSON* item) { return print_copy::PrintFormat(item); }
cJSON* Parse(const char* text, int useArena) { return parse_copy::Parse(text, useArena); }

}  // namespace json_reference
}  // namespace _mirvo_vi
