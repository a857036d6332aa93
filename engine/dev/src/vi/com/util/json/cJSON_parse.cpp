// cJSON parser: recursive descent over 8-bit JSON text.
//
// Byte comparisons are on signed bytes, so between tokens a byte of 0x80 or
// more counts as white space; inside strings such a byte travels with the
// byte after it when that byte is 0x40 or more (double-byte code page 936
// passes through unchanged, and UTF-8 text ends at its closing quote).
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "JsonArena.h"
#include "JsonNumber.h"
#include "cJSONInternal.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VMem.h"

namespace _mirvo_vi {

using namespace json_internal;

namespace json_internal {

const char* PlainRunEndScalar(const char* p) {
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

int ShortPlainLengthScalar(const char* begin) {
  if ((reinterpret_cast<uintptr_t>(begin) & 4095) > 4096 - 16) return -1;
  const char* end = PlainRunEndScalar(begin);
  return (*end == '"' && end - begin < 16) ? static_cast<int>(end - begin) : -1;
}

#if defined(__SSE2__)
// An unaligned load that stays inside the page of `begin`, so never faults;
// the bytes past the terminator it may read are hidden from the address
// sanitizer for the same reason as in PlainRunEnd.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize_address))
#endif
int ShortPlainLength(const char* begin, __m128i* bytes) {
  if ((reinterpret_cast<uintptr_t>(begin) & 4095) > 4096 - 16) return -1;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
  const unsigned int quotes =
      static_cast<unsigned int>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
  const unsigned int special =
      quotes | static_cast<unsigned int>(
                   _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                                                  _mm_cmpeq_epi8(v, _mm_setzero_si128()))) |
                   _mm_movemask_epi8(v));
  // The first special byte must be the closing quote.
  if ((special & quotes & (0u - special)) == 0) return -1;
  *bytes = v;
  return __builtin_ctz(special);
}
#endif

}  // namespace json_internal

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
  // ParseString from the byte after the opening quote on, for every string
  // its inline short case does not take.
  const char* ParseOtherString(cJSON* item, const char* begin);
  const char* ParseNumber(cJSON* item, const char* p);
  const char* ParseArray(cJSON* item, const char* p);
  const char* ParseObject(cJSON* item, const char* p);
  const char* ParseMember(cJSON* item, const char* p);

  // Room for a text of `bytes` bytes, terminator included, which the caller
  // writes whole (arena or heap, as the tree); null when out of memory.
  char* AllocateText(size_t bytes);
  // A node as NewNode makes it, following `prev` (when non-null) in its
  // sibling chain.
  cJSON* NewSibling(cJSON* prev);

  JsonArena* arena_;
  int depth_ = 0;
};

inline char* Parser::AllocateText(size_t bytes) {
  if (bytes > INT_MAX) return nullptr;
  const unsigned int n = static_cast<unsigned int>(bytes);
  if (arena_ != nullptr) return static_cast<char*>(arena_->AllocateUnfilled(n));
  return static_cast<char*>(CVMem::Allocate(n, kSourceFile, kParsedStringLine));
}

inline cJSON* Parser::NewSibling(cJSON* prev) {
  cJSON* node;
  if (arena_ != nullptr) {
    node = static_cast<cJSON*>(arena_->AllocateUnfilled(sizeof(cJSON)));
    if (node == nullptr) return nullptr;
    *node = cJSON();
    node->arena = arena_;
  } else {
    node = NewNode(nullptr);
    if (node == nullptr) return nullptr;
  }
  if (prev != nullptr) {
    prev->next = node;
    node->prev = prev;
  }
  return node;
}

// Copies the `n` bytes at `from` to `to`; short texts, the usual kind, in
// two overlapping moves of a fixed size instead of a call.
inline void CopyBytes(char* to, const char* from, size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(to, from, n);
      return;
    }
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n != 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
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

// The short case inline at both callers (values and member names).
inline const char* Parser::ParseString(cJSON* item, const char* p) {
  if (*p != '"') return nullptr;
#if defined(__SSE2__)
  // A short plain string into the arena in one step: its 16-byte block
  // stored whole at the text's place (the bytes past the terminator are
  // taken by the next request).
  if (arena_ != nullptr) {
    __m128i bytes;
    const int length = ShortPlainLength(p + 1, &bytes);
    if (length >= 0) {
      char* const out = arena_->AllocateUnfilledWithin(static_cast<unsigned int>(length) + 1, 16);
      if (out != nullptr) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        out[length] = 0;
        item->textValue = out;
        item->type = cJSON_String;
        return p + 1 + length + 1;
      }
    }
  }
#endif
  return ParseOtherString(item, p + 1);
}

const char* Parser::ParseOtherString(cJSON* item, const char* begin) {
  // Find the closing quote: an escape takes the next byte with it unless
  // that is the terminator; a high byte takes it when it is a pair trail.
  // The plain run in front (bytes that stand for themselves) is skipped at
  // once; when it ends at the quote, the string is that run, copied whole.
  const char* end = PlainRunEnd(begin);
  if (*end == '"') {
    const size_t length = static_cast<size_t>(end - begin);
    char* const out = AllocateText(length + 1);
    if (out == nullptr) return nullptr;
    CopyBytes(out, begin, length);
    out[length] = 0;
    item->textValue = out;
    item->type = cJSON_String;
    return end + 1;
  }
  // Plain runs (one byte each to this scan) are skipped whole.
  while (*end != 0 && *end != '"') {
    const unsigned char c = static_cast<unsigned char>(*end);
    const bool takesNext = IsHighByte(c) ? IsPairTrail(static_cast<unsigned char>(end[1]))
                                         : (c == '\\' && end[1] != 0);
    end = PlainRunEnd(end + (takesNext ? 2 : 1));
  }
  if (*end != '"') return nullptr;  // the text ended inside the string

  // No step below writes more bytes than it consumes, so the span length
  // bounds the result; the bytes after its terminator are zeroed.
  const size_t room = static_cast<size_t>(end - begin) + 1;
  char* const out = AllocateText(room);
  if (out == nullptr) return nullptr;
  char* o = out;
  const char* s = begin;
  while (s < end) {
    // A plain run copied whole: it ends at the closing quote at the latest.
    const char* const run = PlainRunEnd(s);
    if (run != s) {
      const size_t n = static_cast<size_t>(run - s);
      std::memcpy(o, s, n);
      o += n;
      s = run;
      continue;
    }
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
  std::memset(o, 0, room - static_cast<size_t>(o - out));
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
  cJSON* child = NewSibling(nullptr);
  if (child == nullptr) return nullptr;
  item->child = child;
  p = ParseValue(child, p);
  if (p == nullptr) return nullptr;
  p = SkipWhiteSpace(p);
  while (*p == ',') {
    child = NewSibling(child);
    if (child == nullptr) return nullptr;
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
  cJSON* child = NewSibling(nullptr);
  if (child == nullptr) return nullptr;
  item->child = child;
  p = ParseMember(child, p);
  if (p == nullptr) return nullptr;
  while (*p == ',') {
    child = NewSibling(child);
    if (child == nullptr) return nullptr;
    p = ParseMember(child, p + 1);
    if (p == nullptr) return nullptr;
  }
  if (*p != '}') return nullptr;
  --depth_;
  return p + 1;
}

}  // namespace

cJSON* cJSON_Parse(const char* text, int useArena) {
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

}  // namespace _mirvo_vi
