// cJSON: a tree of JSON nodes, a recursive-descent parser for 8-bit JSON
// text and a compact and a formatted printer.
//
// Strings are double-byte-aware 8-bit text: a byte of 0x80 or more travels
// with the byte after it when that byte is 0x40 or more, so code-page-936
// text passes unchanged and a quote or control byte is never swallowed.
// What the printers write parses back to the same tree (see cJSON_Print).
// Member names match ignoring ASCII case.
//
// Ownership: a node owns its child chain, its textValue and its name. A tree
// parsed in arena mode lives in one JsonArena owned by its root; cJSON_Delete
// of that root releases everything at once. Every text the printers return
// is a CVMem block the caller releases with CVMem::Deallocate.
//
// Thread-compatible: no global state; one thread at a time per tree.
#ifndef TESSEL_VI_COM_UTIL_JSON_CJSON_H
#define TESSEL_VI_COM_UTIL_JSON_CJSON_H

#include <cstddef>

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

/// Bump allocator holding every node and string of an arena-mode parse.
/// Opaque to callers; created by cJSON_Parse and released by cJSON_Delete.
struct JsonArena;

/// Node type codes (cJSON::type).
enum {
  cJSON_False = 0,
  cJSON_True = 1,
  cJSON_NULL = 2,
  cJSON_Number = 3,
  cJSON_String = 4,
  cJSON_Array = 5,
  cJSON_Object = 6,
};

/// One JSON value. Fields in ABI order.
struct cJSON {
  double numberValue;  ///< value of a Number node
  cJSON* next;         ///< next sibling, or null
  cJSON* prev;         ///< previous sibling, or null
  cJSON* child;        ///< first child of an Array or Object, or null
  int type;            ///< one of the type codes above
  char* textValue;     ///< 0-terminated text of a String node, or null
  /// Number nodes: numberValue truncated toward zero (INT32_MIN when it is
  /// out of range or NaN, as the x86 conversion gives). True nodes parsed
  /// from text: 1.
  int intValue;
  char* name;          ///< member name inside an Object, or null
  JsonArena* arena;    ///< arena owning this node, or null for a heap node
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(cJSON) == 40, "cJSON node is 40 bytes in the ABI");
static_assert(offsetof(cJSON, next) == 8 && offsetof(cJSON, prev) == 12 &&
                  offsetof(cJSON, child) == 16 && offsetof(cJSON, type) == 20 &&
                  offsetof(cJSON, textValue) == 24 && offsetof(cJSON, intValue) == 28 &&
                  offsetof(cJSON, name) == 32 && offsetof(cJSON, arena) == 36,
              "cJSON field offsets of the ABI");
#endif

/// Parses one JSON value; text after it is ignored. `useArena == 1` places
/// the whole tree in a new JsonArena, anything else allocates each node and
/// string on the heap. Nesting deeper than 1000 arrays/objects is refused.
/// Returns the root (release with cJSON_Delete), or null for a null text,
/// only white space, a syntax error or an allocation failure (everything
/// already allocated is released).
VI_EXPORT cJSON* cJSON_Parse(const char* text, int useArena);

/// Compact text of `item` and everything below it, or null when `item` is
/// null, a type code is outside 0-6, arrays and objects nest deeper than
/// cJSON_Parse reads (1000 levels) or allocation fails. Release the text
/// with CVMem::Deallocate.
///
/// The text parses back to an equal tree. Numbers: "%d" when the double
/// equals intValue (so -0 prints "0"), else the shortest text that reads
/// back as the same double ("0.5", "1e-07"); infinities and NaN print as
/// null. Strings: control bytes without a short escape as `\u00XX`;
/// text in which every byte of 0x80 or more pairs with a next byte of 0x40
/// or more (code page 936) byte for byte; other valid UTF-8 with its
/// characters up to U+FFFF as `\uXXXX` escapes and beyond as raw bytes; any
/// other text without the bytes of 0x80 or more that pair with nothing and
/// stand before a quote or a control byte (no JSON text can carry them).
VI_EXPORT char* cJSON_Print(cJSON* item);

/// As cJSON_Print, but an Object prints one member per line: "{" and a line
/// feed; per member a tab, the quoted name, ":", a tab, the compact value, a
/// "," when another member follows, and a line feed; finally "}".
VI_EXPORT char* cJSON_Print_Format(cJSON* item);

/// Null is ignored. An arena node releases its whole arena (pass only the
/// root of an arena tree). A heap node is released with all its following
/// siblings, each with its children, textValue and name; any depth, without
/// recursion. O(nodes).
VI_EXPORT void cJSON_Delete(cJSON* item);

/// Number of children; 0 for null. O(children).
VI_EXPORT int cJSON_GetArraySize(cJSON* array);

/// Child at 0-based `index`, or null when the chain is shorter (and for a
/// null array or a negative index). O(index).
VI_EXPORT cJSON* cJSON_GetArrayItem(cJSON* array, int index);

/// First child whose name equals `name` ignoring ASCII case; children
/// without a name are passed over. Null when either argument is null or
/// nothing matches. O(children).
VI_EXPORT cJSON* cJSON_GetObjectItem(cJSON* object, const char* name);

/// Appends `item` (ownership passes to `array`). An arena array is never
/// modified: the heap `item` is released instead. Null arguments do nothing.
/// O(children).
VI_EXPORT void cJSON_AddItemToArray(cJSON* array, cJSON* item);

/// Gives `item` a heap copy of `name` (releasing its old name) and appends
/// it. A null `object` does nothing; an arena object releases the heap
/// `item` instead; a null `item` or `name` does nothing (the caller keeps
/// `item`). When the name cannot be copied, `item` is released and the
/// object stays unchanged. O(children).
VI_EXPORT void cJSON_AddItemToObject(cJSON* object, const char* name, cJSON* item);

/// Zero-filled heap nodes of each type; null when allocation fails.
VI_EXPORT cJSON* cJSON_CreateNull();
VI_EXPORT cJSON* cJSON_CreateTrue();
VI_EXPORT cJSON* cJSON_CreateFalse();
VI_EXPORT cJSON* cJSON_CreateArray();
VI_EXPORT cJSON* cJSON_CreateObject();
/// Number node: numberValue = v, intValue = v truncated toward zero.
VI_EXPORT cJSON* cJSON_CreateNumber(double v);
/// String node holding a heap copy of `s`; textValue stays null when `s` is
/// null or the copy cannot be allocated.
VI_EXPORT cJSON* cJSON_CreateString(const char* s);

/// Arrays of `n` Number or String children made from the first `n`
/// elements of `v`. An empty Array when `n` is 0 or negative or `v` is null;
/// null when any node cannot be allocated (nothing is left behind).
VI_EXPORT cJSON* cJSON_CreateIntArray(int* v, int n);
VI_EXPORT cJSON* cJSON_CreateFloatArray(float* v, int n);
VI_EXPORT cJSON* cJSON_CreateDoubleArray(double* v, int n);
VI_EXPORT cJSON* cJSON_CreateStringArray(const char** v, int n);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_JSON_CJSON_H
