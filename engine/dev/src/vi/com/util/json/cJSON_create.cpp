// cJSON tree operations: node creation, linking, lookup and release.
#include <climits>
#include <cstring>

#include "JsonArena.h"
#include "cJSONInternal.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VMem.h"
#include "vi/vos/vbase/VTruncate.h"

namespace _mirvo_vi {

namespace json_internal {

cJSON* NewNode(JsonArena* arena) {
  if (arena != nullptr) {
    // Every field written at once: zero, and the owning arena.
    cJSON* node = static_cast<cJSON*>(arena->AllocateUnfilled(sizeof(cJSON)));
    if (node != nullptr) {
      *node = cJSON();
      node->arena = arena;
    }
    return node;
  }
  cJSON* node = static_cast<cJSON*>(CVMem::Allocate(sizeof(cJSON), kSourceFile, kNodeLine));
  if (node != nullptr) std::memset(node, 0, sizeof(cJSON));
  return node;
}

char* CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t len = std::strlen(text);
  if (len >= INT_MAX) return nullptr;
  char* copy = static_cast<char*>(
      CVMem::Allocate(static_cast<unsigned int>(len + 1), kSourceFile, kCopiedTextLine));
  if (copy != nullptr) std::memcpy(copy, text, len + 1);
  return copy;
}

void ReleaseItem(cJSON* item) {
  if (item == nullptr || item->arena != nullptr) return;
  item->next = nullptr;  // the siblings stay; the node itself goes
  cJSON_Delete(item);
}

int TruncateToInt(double v) { return vbase_internal::TruncToInt32(v); }

}  // namespace json_internal

using namespace json_internal;

namespace {

cJSON* NewTypedNode(int type) {
  cJSON* node = NewNode(nullptr);
  if (node != nullptr) node->type = type;
  return node;
}

// Links `item` after `last` (or as the first child of `array` when `last`
// is null) and returns it as the new last child. O(1).
cJSON* LinkAfter(cJSON* array, cJSON* last, cJSON* item) {
  if (last == nullptr) {
    array->child = item;
  } else {
    last->next = item;
    item->prev = last;
  }
  return item;
}

// Builds an Array of `n` children made by `make(i)`; null (and nothing left
// behind) when any node cannot be made.
template <class Make>
cJSON* CreateArrayOf(int n, bool haveValues, Make make) {
  cJSON* array = cJSON_CreateArray();
  if (array == nullptr || !haveValues) return array;
  cJSON* last = nullptr;
  for (int i = 0; i < n; ++i) {
    cJSON* item = make(i);
    if (item == nullptr) {
      cJSON_Delete(array);
      return nullptr;
    }
    last = LinkAfter(array, last, item);
  }
  return array;
}

// ASCII-only case folding: member names are matched the same way in every
// process locale.
int CompareIgnoringAsciiCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb || ca == 0) return ca - cb;
  }
}

}  // namespace

// Without recursion, so that no depth of a tree built with the creation
// functions can exhaust the stack: on the way down each heap node with
// children is kept on a stack threaded through its own `prev` field (the
// node is going anyway) and released once its children are gone. Each node
// is visited at most twice, so the release is O(nodes).
void cJSON_Delete(cJSON* item) {
  cJSON* pending = nullptr;  // nodes whose children are being released
  for (;;) {
    while (item != nullptr) {
      if (item->arena != nullptr) {
        // One release takes every node of the arena tree with it.
        cJSON* next = item->next;
        JsonArena::Destroy(item->arena);
        item = next;
      } else if (item->child != nullptr) {
        cJSON* child = item->child;
        item->child = nullptr;
        item->prev = pending;
        pending = item;
        item = child;
      } else {
        cJSON* next = item->next;
        CVMem::Deallocate(item->textValue);
        CVMem::Deallocate(item->name);
        CVMem::Deallocate(item);
        item = next;
      }
    }
    if (pending == nullptr) return;
    // The children of `pending` are gone: release it, then its siblings.
    item = pending;
    pending = item->prev;
  }
}

int cJSON_GetArraySize(cJSON* array) {
  if (array == nullptr) return 0;
  int n = 0;
  for (cJSON* c = array->child; c != nullptr; c = c->next) ++n;
  return n;
}

cJSON* cJSON_GetArrayItem(cJSON* array, int index) {
  if (array == nullptr || index < 0) return nullptr;
  cJSON* c = array->child;
  while (c != nullptr && index > 0) {
    c = c->next;
    --index;
  }
  return c;
}

cJSON* cJSON_GetObjectItem(cJSON* object, const char* name) {
  if (object == nullptr || name == nullptr) return nullptr;
  for (cJSON* c = object->child; c != nullptr; c = c->next) {
    if (c->name != nullptr && CompareIgnoringAsciiCase(c->name, name) == 0) return c;
  }
  return nullptr;
}

void cJSON_AddItemToArray(cJSON* array, cJSON* item) {
  if (array == nullptr || item == nullptr) return;
  if (array->arena != nullptr) {
    // Arena trees are read-only; the handed-over item is consumed.
    ReleaseItem(item);
    return;
  }
  cJSON* last = array->child;
  if (last == nullptr) {
    array->child = item;
    return;
  }
  while (last->next != nullptr) last = last->next;
  last->next = item;
  item->prev = last;
}

void cJSON_AddItemToObject(cJSON* object, const char* name, cJSON* item) {
  if (object == nullptr) return;
  if (object->arena != nullptr) {
    ReleaseItem(item);
    return;
  }
  if (item == nullptr || name == nullptr) return;
  char* copy = CopyText(name);
  if (copy == nullptr) {
    // A member without its name would print wrongly; drop it whole.
    ReleaseItem(item);
    return;
  }
  CVMem::Deallocate(item->name);
  item->name = copy;
  cJSON_AddItemToArray(object, item);
}

cJSON* cJSON_CreateNull() { return NewTypedNode(cJSON_NULL); }
cJSON* cJSON_CreateTrue() { return NewTypedNode(cJSON_True); }
cJSON* cJSON_CreateFalse() { return NewTypedNode(cJSON_False); }
cJSON* cJSON_CreateArray() { return NewTypedNode(cJSON_Array); }
cJSON* cJSON_CreateObject() { return NewTypedNode(cJSON_Object); }

cJSON* cJSON_CreateNumber(double v) {
  cJSON* node = NewTypedNode(cJSON_Number);
  if (node != nullptr) {
    node->numberValue = v;
    node->intValue = TruncateToInt(v);
  }
  return node;
}

cJSON* cJSON_CreateString(const char* s) {
  cJSON* node = NewTypedNode(cJSON_String);
  if (node != nullptr) node->textValue = CopyText(s);
  return node;
}

cJSON* cJSON_CreateIntArray(int* v, int n) {
  return CreateArrayOf(n, v != nullptr, [v](int i) { return cJSON_CreateNumber(v[i]); });
}

cJSON* cJSON_CreateFloatArray(float* v, int n) {
  return CreateArrayOf(n, v != nullptr, [v](int i) { return cJSON_CreateNumber(v[i]); });
}

cJSON* cJSON_CreateDoubleArray(double* v, int n) {
  return CreateArrayOf(n, v != nullptr, [v](int i) { return cJSON_CreateNumber(v[i]); });
}

cJSON* cJSON_CreateStringArray(const char** v, int n) {
  return CreateArrayOf(n, v != nullptr, [v](int i) -> cJSON* {
    cJSON* item = cJSON_CreateString(v[i]);
    if (item != nullptr && v[i] != nullptr && item->textValue == nullptr) {
      // The copy failed: an item without its text would be silently wrong.
      ReleaseItem(item);
      return nullptr;
    }
    return item;
  });
}

}  // namespace _mirvo_vi
