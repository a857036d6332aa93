// cJSON printers: compact text, and the one-member-per-line form of an
// Object. What they print reads back through cJSON_Parse as the same tree
// (numbers bit for bit, texts byte for byte; see PrintNumber and
// PrintString for the few values JSON cannot carry). Trees nested deeper
// than the parser accepts are refused. Output grows geometrically in one
// CVMem block; every size is computed in size_t and checked against what
// CVMem can hand out, so no tree is large enough to wrap a length.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "JsonNumber.h"
#include "cJSONInternal.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VCheck.h"
#include "vi/vos/VMem.h"

namespace _mirvo_vi {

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

  // Room for `n` more bytes at the position returned, without taking them:
  // the caller writes up to `n` bytes and then hands the end to Commit.
  // Null when there is no room.
  char* Room(size_t n) { return Reserve(n) ? buf_ + len_ : nullptr; }
  // Takes the bytes written since the last Room, up to `end`.
  void Commit(const char* end) { len_ = static_cast<size_t>(end - buf_); }

  size_t Length() const { return len_; }
  // Drops everything written after the first `length` bytes.
  void Truncate(size_t length) { len_ = length; }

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

}  // namespace

namespace json_internal {

size_t WriteInt(int v, char* out) {
  // Digits from the lowest, in a scratch that the text is then moved from.
  char digits[10];
  int n = 0;
  uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  char* o = out;
  if (v < 0) *o++ = '-';
  while (n > 0) *o++ = digits[--n];
  *o = 0;
  return static_cast<size_t>(o - out);
}

const unsigned char* PrintRunEndScalar(const unsigned char* p) {
  while (*p >= 0x20 && *p != '"' && *p != '\\' && !IsHighByte(*p)) ++p;
  return p;
}

// Aligned 16-byte loads never cross into the next page, so reading past the
// terminator within its block is safe (and hidden from the address
// sanitizer, which would count those bytes as outside the text).
#if defined(__SSE2__) && (defined(__clang__) || defined(__GNUC__))
__attribute__((no_sanitize_address))
#endif
const unsigned char* PrintRunEnd(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  // Signed: the high bytes count as below 0x20 too.
  const __m128i space = _mm_set1_epi8(0x20);
  const uintptr_t skew = reinterpret_cast<uintptr_t>(p) & 15;
  const unsigned char* block = p - skew;
  unsigned int special = 0;
  for (bool first = true;; first = false, block += 16) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    special = static_cast<unsigned int>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmplt_epi8(v, space))));
    if (first) special &= 0xFFFFu << skew;
    if (special != 0) break;
  }
  return block + __builtin_ctz(special);
#else
  return PrintRunEndScalar(p);
#endif
}

}  // namespace json_internal

namespace {

// "%d" for integers (so -0 prints "0"); the shortest text that reads back
// as the same double otherwise; "null" for infinities and NaN, which JSON
// cannot carry.
bool PrintNumber(Writer& w, const cJSON* item) {
  char text[kNumberTextBytes > 21 ? kNumberTextBytes : 21];
  const double d = item->numberValue;
  if (PrintsAsInteger(item)) {
    return w.Append(text, WriteInt(item->intValue, text));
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
// A null text prints as "".  PrintString below takes the ASCII texts
// itself and hands every other one here.
bool PrintStringInForms(Writer& w, const char* text) {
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

// The common case, text without high bytes, in one pass: each plain run
// (see PrintRunEnd) copied whole, each byte ending one escaped, into room
// taken with headroom for the escape and the closing quote. At the first
// high byte the text goes to PrintStringInForms from its start instead: the
// form then depends on the whole text.
bool PrintString(Writer& w, const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text == nullptr ? "" : text);
  const size_t start = w.Length();
  char* o = w.Room(1);
  if (o == nullptr) return false;
  *o++ = '"';
  w.Commit(o);
  for (;;) {
    const unsigned char* end = PrintRunEnd(p);
    const size_t run = static_cast<size_t>(end - p);
    // The run, an escape of at most 6 bytes and the closing quote.
    o = w.Room(run + 7);
    if (o == nullptr) return false;
    std::memcpy(o, p, run);
    o += run;
    const unsigned char c = *end;
    if (c == 0) {
      *o++ = '"';
      w.Commit(o);
      return true;
    }
    if (IsHighByte(c)) {
      w.Truncate(start);
      return PrintStringInForms(w, text);
    }
    o = WriteAscii(o, c);
    w.Commit(o);
    p = end + 1;
  }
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

char* cJSON_Print(cJSON* item) {
  if (item == nullptr) return nullptr;
  Writer w(LineOf(item));
  if (!PrintValue(w, item, 0)) return nullptr;
  return w.Release();
}

char* cJSON_Print_Format(cJSON* item) {
  if (item == nullptr) return nullptr;
  if (item->type != cJSON_Object) return cJSON_Print(item);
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

}  // namespace _mirvo_vi
