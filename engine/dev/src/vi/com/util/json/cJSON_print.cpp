// cJSON printers: compact text, and the one-member-per-line form of an
// Object. Output grows geometrically in one CVMem block; every size is
// computed in size_t and checked against what CVMem can hand out, so no
// tree is large enough to wrap a length.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cJSONInternal.h"
#include "vi/com/util/json/cJSON.h"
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

  // Room for `n` more bytes and a terminator.
  bool Reserve(size_t n) {
    if (n > kMaxTextBytes - 1 - len_) return false;
    const size_t need = len_ + n + 1;
    if (need <= cap_) return true;
    size_t cap = cap_ < 64 ? 64 : cap_;
    while (cap < need) cap = (cap > kMaxTextBytes / 2) ? kMaxTextBytes : cap * 2;
    void* grown = buf_ == nullptr
                      ? CVMem::Allocate(static_cast<unsigned int>(cap), kSourceFile, line_)
                      : CVMem::Reallocate(buf_, static_cast<unsigned int>(cap));
    if (grown == nullptr) return false;
    buf_ = static_cast<char*>(grown);
    cap_ = cap;
    return true;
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
  char* buf_ = nullptr;
  size_t len_ = 0;
  size_t cap_ = 0;
  int line_;
};

int LineOf(const cJSON* item) {
  switch (item->type) {
    case cJSON_Number:
      return std::fabs(static_cast<double>(item->intValue) - item->numberValue) <= DBL_EPSILON
                 ? kPrintedIntegerLine
                 : kPrintedRealLine;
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

bool PrintNumber(Writer& w, const cJSON* item) {
  char text[64];
  const double d = item->numberValue;
  if (std::fabs(static_cast<double>(item->intValue) - d) <= DBL_EPSILON) {
    std::snprintf(text, 21, "%d", item->intValue);
  } else if (std::fabs(d) < 1.0e-6 || std::fabs(d) > 1.0e12) {
    std::snprintf(text, sizeof(text), "%e", d);
  } else {
    std::snprintf(text, sizeof(text), "%f", d);
  }
  return w.Append(text);
}

// A double quote, the escaped text, a double quote. Lead bytes of 0x80 or
// more carry their next byte unchanged; control bytes without a short
// escape are dropped. A null text prints as "".
bool PrintString(Writer& w, const char* text) {
  if (text == nullptr) text = "";
  // First pass: the exact escaped length, so the buffer grows once.
  size_t n = 2;
  for (const char* s = text; *s != 0; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c >= 0x80) {
      ++n;
      if (s[1] != 0) {
        ++s;
        ++n;
      }
    } else if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' ||
               c == '\r') {
      n += 2;
    } else if (c >= 0x20) {
      ++n;
    }
  }
  if (!w.Reserve(n)) return false;
  w.Append('"');
  for (const char* s = text; *s != 0; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c >= 0x80) {
      w.Append(*s);
      if (s[1] != 0) w.Append(*++s);
      continue;
    }
    switch (c) {
      case '"': w.Append("\\\"", 2); break;
      case '\\': w.Append("\\\\", 2); break;
      case '\b': w.Append("\\b", 2); break;
      case '\t': w.Append("\\t", 2); break;
      case '\n': w.Append("\\n", 2); break;
      case '\f': w.Append("\\f", 2); break;
      case '\r': w.Append("\\r", 2); break;
      default:
        if (c >= 0x20) w.Append(*s);
        break;
    }
  }
  return w.Append('"');
}

bool PrintValue(Writer& w, const cJSON* item);

bool PrintArray(Writer& w, const cJSON* item) {
  if (!w.Append('[')) return false;
  for (const cJSON* c = item->child; c != nullptr; c = c->next) {
    if (c != item->child && !w.Append(',')) return false;
    if (!PrintValue(w, c)) return false;
  }
  return w.Append(']');
}

bool PrintObject(Writer& w, const cJSON* item) {
  if (!w.Append('{')) return false;
  for (const cJSON* c = item->child; c != nullptr; c = c->next) {
    if (c != item->child && !w.Append(',')) return false;
    if (!PrintString(w, c->name) || !w.Append(':') || !PrintValue(w, c)) return false;
  }
  return w.Append('}');
}

bool PrintValue(Writer& w, const cJSON* item) {
  switch (item->type) {
    case cJSON_False: return w.Append("false");
    case cJSON_True: return w.Append("true");
    case cJSON_NULL: return w.Append("null");
    case cJSON_Number: return PrintNumber(w, item);
    case cJSON_String: return PrintString(w, item->textValue);
    case cJSON_Array: return PrintArray(w, item);
    case cJSON_Object: return PrintObject(w, item);
    default: return false;  // unknown type code: the whole print fails
  }
}

}  // namespace

char* cJSON_Print(cJSON* item) {
  if (item == nullptr) return nullptr;
  Writer w(LineOf(item));
  if (!PrintValue(w, item)) return nullptr;
  return w.Release();
}

char* cJSON_Print_Format(cJSON* item) {
  if (item == nullptr) return nullptr;
  if (item->type != cJSON_Object) return cJSON_Print(item);
  Writer w(kFormattedObjectLine);
  if (!w.Append("{\n", 2)) return nullptr;
  for (const cJSON* c = item->child; c != nullptr; c = c->next) {
    if (!w.Append('\t') || !PrintString(w, c->name) || !w.Append(":\t", 2) || !PrintValue(w, c))
      return nullptr;
    if (c->next != nullptr && !w.Append(',')) return nullptr;
    if (!w.Append('\n')) return nullptr;
  }
  if (!w.Append('}')) return nullptr;
  return w.Release();
}

}  // namespace _mirvo_vi
