// Fuzz target: cJSON_Parse in both modes, the two printers and the lookups.
//
// The input is the JSON text, handed over as a heap copy ending in its 0
// byte (nothing readable after it). Invariants:
//  - arena and heap parses accept the same texts and build equal trees;
//  - every tree prints (compact and formatted) to text that parses again,
//    to the same tree up to what JSON cannot carry: infinities and NaN
//    become Null, -0 becomes 0, and a text that is not valid UTF-8 loses
//    its stranded bytes (a byte of 0x80 or more that pairs with nothing
//    and stands before a quote or a control byte); everything else comes
//    back bit for bit and byte for byte;
//  - printing is a fixed point: print, parse and print again gives the
//    same text;
//  - cJSON_GetObjectItem finds the first member of each name, ignoring
//    ASCII case; GetArraySize/GetArrayItem agree with the child chain;
//  - any byte string made into a String node or a member name obeys the
//    same round trip.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>

#include "FuzzCommon.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VMem.h"

using namespace _mirvo_vi;
using fuzzsupport::TerminatedBytes;

namespace {

bool SameText(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Valid UTF-8 as the printer takes it: no overlong forms, nothing beyond
// U+10FFFF, lone surrogates allowed (the parser's "\u" escapes make them).
bool IsUtf8(const unsigned char* s) {
  while (*s != 0) {
    const unsigned char c = *s;
    int n;
    unsigned int cp;
    if (c < 0x80) {
      ++s;
      continue;
    } else if (c >= 0xC2 && c < 0xE0) {
      n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c < 0xF0) {
      n = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c < 0xF5) {
      n = 4, cp = c & 0x07;
    } else {
      return false;
    }
    for (int i = 1; i < n; ++i) {
      if ((s[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i] & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    s += n;
  }
  return true;
}

// The text a printed string reads back as.
std::string AfterPrint(const char* text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text == nullptr ? "" : text);
  if (IsUtf8(s)) return reinterpret_cast<const char*>(s);
  std::string out;
  while (*s != 0) {
    if (*s >= 0x80 && s[1] >= 0x40) {
      out += static_cast<char>(*s++);
      out += static_cast<char>(*s++);
    } else if (*s >= 0x80 && s[1] != 0 && (s[1] == '"' || s[1] < 0x20)) {
      ++s;  // stranded
    } else {
      out += static_cast<char>(*s++);
    }
  }
  return out;
}

// `b` equals `a` exactly, or (when `printed`) equals what `a` reads back as
// after printing.
bool Equal(const cJSON* a, const cJSON* b, bool printed) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    const bool lostNumber =
        printed && a->type == cJSON_Number && !std::isfinite(a->numberValue);
    if (b->type != (lostNumber ? cJSON_NULL : a->type)) return false;
    if (printed ? (a->name != nullptr) != (b->name != nullptr) ||
                      (a->name != nullptr && AfterPrint(a->name) != b->name)
                : !SameText(a->name, b->name)) {
      return false;
    }
    switch (lostNumber ? cJSON_NULL : a->type) {
      case cJSON_Number: {
        const double expected = printed && a->numberValue == 0.0 ? 0.0 : a->numberValue;
        if (std::isnan(expected)) {
          if (!std::isnan(b->numberValue)) return false;
        } else if (std::memcmp(&expected, &b->numberValue, sizeof(double)) != 0) {
          return false;
        }
        if (a->intValue != b->intValue) return false;
        break;
      }
      case cJSON_String:
        if (printed ? AfterPrint(a->textValue) != (b->textValue ? b->textValue : "")
                    : !SameText(a->textValue, b->textValue)) {
          return false;
        }
        break;
      case cJSON_True:
        if (a->intValue != b->intValue) return false;
        break;
      case cJSON_Array:
      case cJSON_Object:
        if (!Equal(a->child, b->child, printed)) return false;
        break;
      default:
        break;
    }
  }
  return a == nullptr && b == nullptr;
}

void CheckLookups(cJSON* node) {
  for (; node != nullptr; node = node->next) {
    if (node->type != cJSON_Array && node->type != cJSON_Object) continue;
    int count = 0;
    for (cJSON* c = node->child; c != nullptr; c = c->next, ++count) {
      if (count < 64) {
        FUZZ_CHECK(cJSON_GetArrayItem(node, count) == c, "GetArrayItem(%d)", count);
        if (node->type == cJSON_Object && c->name != nullptr) {
          cJSON* found = cJSON_GetObjectItem(node, c->name);
          FUZZ_CHECK(found != nullptr && strcasecmp(found->name, c->name) == 0,
                     "GetObjectItem missed a member");
          for (cJSON* e = node->child; e != found; e = e->next) {
            FUZZ_CHECK(e->name == nullptr || strcasecmp(e->name, c->name) != 0,
                       "GetObjectItem did not return the first match");
          }
        }
      }
    }
    FUZZ_CHECK(cJSON_GetArraySize(node) == count, "GetArraySize %d, chain %d",
               cJSON_GetArraySize(node), count);
    FUZZ_CHECK(cJSON_GetArrayItem(node, count) == nullptr, "item past the end");
    CheckLookups(node->child);
  }
}

// Prints `tree`, parses the text, checks the tree read back and that
// printing it again gives the same text.
void RoundTrip(cJSON* tree, char* (*print)(cJSON*), const char* what) {
  char* text = print(tree);
  FUZZ_CHECK(text != nullptr, "%s failed on a tree of the parser's depth", what);
  cJSON* again = cJSON_Parse(text, 0);
  FUZZ_CHECK(again != nullptr, "%s output does not parse: %s", what, text);
  FUZZ_CHECK(Equal(tree, again, true), "%s output parses to another tree: %s", what, text);
  char* second = print(again);
  FUZZ_CHECK(second != nullptr && std::strcmp(text, second) == 0,
             "%s is not a fixed point: %s then %s", what, text, second ? second : "(null)");
  CVMem::Deallocate(second);
  cJSON_Delete(again);
  CVMem::Deallocate(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TerminatedBytes text(data, size);
  cJSON* heap = cJSON_Parse(text.get(), 0);
  cJSON* arena = cJSON_Parse(text.get(), 1);
  FUZZ_CHECK((heap == nullptr) == (arena == nullptr), "modes disagree: heap %p arena %p",
             static_cast<void*>(heap), static_cast<void*>(arena));
  if (heap != nullptr) {
    FUZZ_CHECK(heap->arena == nullptr && arena->arena != nullptr, "arena ownership");
    FUZZ_CHECK(Equal(heap, arena, false), "arena and heap trees differ");
    CheckLookups(heap);
    CheckLookups(arena);
    RoundTrip(heap, cJSON_Print, "cJSON_Print");
    RoundTrip(heap, cJSON_Print_Format, "cJSON_Print_Format");
    // The arena tree prints alike (its texts sit inside shared blocks).
    char* a = cJSON_Print(arena);
    char* h = cJSON_Print(heap);
    FUZZ_CHECK(a != nullptr && h != nullptr && std::strcmp(a, h) == 0, "arena prints differently");
    CVMem::Deallocate(a);
    CVMem::Deallocate(h);
    // Adding to an arena tree is refused; the heap item is released.
    cJSON_AddItemToArray(arena, cJSON_CreateNull());
    cJSON_AddItemToObject(arena, "k", cJSON_CreateTrue());
  }
  cJSON_Delete(heap);
  cJSON_Delete(arena);

  // Any bytes as a String node and as a member name, on the heap.
  cJSON* obj = cJSON_CreateObject();
  cJSON* s = cJSON_CreateString(text.get());
  FUZZ_CHECK(obj != nullptr && s != nullptr, "CreateString");
  cJSON_AddItemToObject(obj, text.get(), s);
  RoundTrip(obj, cJSON_Print, "cJSON_Print of a String");
  RoundTrip(obj, cJSON_Print_Format, "cJSON_Print_Format of a member");
  cJSON_Delete(obj);
  return 0;
}
