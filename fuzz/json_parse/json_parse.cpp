// Fuzz target: cJSON_Parse in both modes, the two printers and the lookups.
//
// The input is the JSON text, handed over as a heap copy ending in its 0
// byte (nothing readable after it). Invariants:
//  - arena and heap parses accept the same texts and build equal trees;
//  - a parsed tree prints (compact and formatted), and each printed text
//    parses again to an equal tree (numbers equal up to the printers' six
//    decimals), provided its numbers are finite and no String or name ends
//    in an unpaired byte of 0x80 or more (such text has no printable form:
//    the reader always pairs that byte with the next one, the closing quote);
//  - cJSON_GetObjectItem finds the first member of each name, ignoring
//    ASCII case; GetArraySize/GetArrayItem agree with the child chain;
//  - any byte string made into a String node prints as a quoted text.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "FuzzCommon.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VMem.h"

using namespace _mirvo_vi;
using fuzzsupport::TerminatedBytes;

namespace {

bool SameNumber(double a, double b, bool exact) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (exact) return a == b;
  return std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fabs(a));
}

bool SameText(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Expected text after one print and parse: the printer drops control bytes
// without a short escape, walking with the double-byte pairing.
bool SameAfterPrint(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  const unsigned char* s = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* t = reinterpret_cast<const unsigned char*>(b);
  while (*s != 0) {
    if (*s >= 0x80) {
      if (*t++ != *s++) return false;
      if (*s == 0) break;
      if (*t++ != *s++) return false;
      continue;
    }
    const unsigned char c = *s++;
    if (c < 0x20 && c != 0x08 && c != 0x09 && c != 0x0A && c != 0x0C && c != 0x0D) continue;
    if (*t++ != c) return false;
  }
  return *t == 0;
}

bool Equal(const cJSON* a, const cJSON* b, bool exact) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->type != b->type) return false;
    if (exact ? !SameText(a->name, b->name) : !SameAfterPrint(a->name, b->name)) return false;
    switch (a->type) {
      case cJSON_Number:
        if (!SameNumber(a->numberValue, b->numberValue, exact)) return false;
        if (exact && a->intValue != b->intValue) return false;
        break;
      case cJSON_String:
        if (exact ? !SameText(a->textValue, b->textValue)
                  : !SameAfterPrint(a->textValue, b->textValue)) {
          return false;
        }
        break;
      case cJSON_True:
        if (exact && a->intValue != b->intValue) return false;
        break;
      case cJSON_Array:
      case cJSON_Object:
        if (!Equal(a->child, b->child, exact)) return false;
        break;
      default:
        break;
    }
  }
  return a == nullptr && b == nullptr;
}

bool EndsUnpaired(const char* s) {
  if (s == nullptr) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  while (*p != 0) {
    if (*p >= 0x80) {
      if (p[1] == 0) return true;
      p += 2;
    } else {
      ++p;
    }
  }
  return false;
}

// True when every number is finite and no text ends in an unpaired byte.
bool Printable(const cJSON* n) {
  for (; n != nullptr; n = n->next) {
    if (EndsUnpaired(n->name)) return false;
    if (n->type == cJSON_Number && !std::isfinite(n->numberValue)) return false;
    if (n->type == cJSON_String && EndsUnpaired(n->textValue)) return false;
    if (!Printable(n->child)) return false;
  }
  return true;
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

void RoundTrip(cJSON* tree, char* (*print)(cJSON*), const char* what) {
  char* text = print(tree);
  FUZZ_CHECK(text != nullptr, "%s failed on a parsed tree", what);
  cJSON* again = cJSON_Parse(text, 0);
  if (Printable(tree)) {
    FUZZ_CHECK(again != nullptr, "%s output does not parse: %s", what, text);
    FUZZ_CHECK(Equal(tree, again, false), "%s output parses to another tree: %s", what, text);
  }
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
    FUZZ_CHECK(Equal(heap, arena, true), "arena and heap trees differ");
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

  // Any bytes as a String node, on the heap: the printer must stay inside
  // the text, also when it ends in a lead byte.
  cJSON* s = cJSON_CreateString(text.get());
  FUZZ_CHECK(s != nullptr, "CreateString");
  char* printed = cJSON_Print(s);
  FUZZ_CHECK(printed != nullptr, "printing a String");
  const size_t n = std::strlen(printed);
  FUZZ_CHECK(n >= 2 && printed[0] == '"', "String printed as %s", printed);
  CVMem::Deallocate(printed);
  cJSON* obj = cJSON_CreateObject();
  cJSON_AddItemToObject(obj, text.get(), s);
  printed = cJSON_Print_Format(obj);
  FUZZ_CHECK(printed != nullptr, "printing an Object");
  CVMem::Deallocate(printed);
  cJSON_Delete(obj);
  return 0;
}
