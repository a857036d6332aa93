// CVBundle: the engine's typed key/value bag. CVString keys map to bools,
// numbers, strings, nested bundles, arrays of doubles, strings or bundles,
// and opaque handles; it reads and writes JSON through cJSON.
//
// Ownership: a bundle owns every value it holds (handles excepted: they are
// never owned or freed) and frees it when the entry is replaced, removed or
// cleared. Copies are deep. Pointers returned by the getters point into the
// bundle and stay valid until that entry is replaced or removed.
//
// The entries live in a hash table (10 initial buckets, load factor 1.0);
// iteration order (GetKeys, serialisation, copying) is the table's own, not
// insertion order. Lookups, setters and Remove are O(1) on average; any
// setter may rehash, which reorders the iteration but never moves values.
//
// Thread-compatible: one thread at a time per bundle.
#ifndef TESSEL_VI_COM_UTIL_VBUNDLE_H
#define TESSEL_VI_COM_UTIL_VBUNDLE_H

#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {

/// The hash table behind a bundle; defined privately.
struct CVBundleTable;

class VI_EXPORT CVBundle {
 public:
  /// Value type codes, as GetType returns them.
  enum {
    kNone = 0,
    kBool = 1,
    kNumber = 2,
    kString = 3,
    kBundle = 4,
    kDoubleArray = 5,
    kStringArray = 6,
    kBundleArray = 7,
    kHandle = 8,
  };

  /// A new empty table. When even that cannot be allocated the bundle has
  /// no table and behaves as a bundle that can hold nothing.
  CVBundle();
  /// Deep copies of every entry of `o`, in `o`'s iteration order. O(size).
  CVBundle(const CVBundle& o);
  CVBundle(CVBundle& o);
  /// Clears this bundle (creating its table if it had none), then deep
  /// copies `o`. Self-assignment and a source without table change nothing.
  CVBundle& operator=(const CVBundle& o);
  /// Frees every value; nested bundles at any depth go without recursion.
  ~CVBundle();

  /// Frees every value and leaves an empty table of the initial size.
  void Clear();
  /// Exchanges the two tables. O(1).
  void Swap(CVBundle& o);
  /// Number of entries; 0 without table.
  int GetSize() const;
  /// 1 when the table exists and holds no entry, else 0.
  int IsEmptyBundle();
  /// Appends a copy of every key to `out`, in iteration order; existing
  /// elements of `out` stay. O(size).
  void GetKeys(CVArray<CVString, CVString&>& out) const;
  int ContainsKey(const CVString& key) const;
  /// The type code of the entry, kNone (0) when absent.
  int GetType(const CVString& key) const;
  /// Frees the value and removes the entry; nothing when absent.
  void Remove(const CVString& key);

  // Setters: each replaces any entry under `key`, whatever its type, with
  // the bundle's own copy of `v`. When the copy cannot be allocated the key
  // is left without entry.
  void SetBool(const CVString& key, int v);
  /// Stored as the number (double) v.
  void SetInt(const CVString& key, int v);
  /// Stored as the number (double) v.
  void SetFloat(const CVString& key, float v);
  void SetDouble(const CVString& key, double v);
  void SetString(const CVString& key, const CVString& v);
  void SetBundle(const CVString& key, const CVBundle& v);
  void SetDoubleArray(const CVString& key, const CVArray<double, double&>& v);
  void SetStringArray(const CVString& key, const CVArray<CVString, CVString&>& v);
  void SetBundleArray(const CVString& key, const CVArray<CVBundle, CVBundle&>& v);
  /// Stores the pointer only; the object behind it is never touched.
  void SetHandle(const CVString& key, void* v);

  // Getters: a missing key or an entry of another type gives the default
  // (0, 0.0 or null).
  int GetBool(const CVString& key) const;
  double GetDouble(const CVString& key) const;
  /// GetDouble truncated toward zero (INT32_MIN when out of int range).
  int GetInt(const CVString& key) const;
  float GetFloat(const CVString& key) const;
  const CVString* GetString(const CVString& key) const;
  const CVBundle* GetBundle(const CVString& key) const;
  const CVArray<double, double&>* GetDoubleArray(const CVString& key) const;
  const CVArray<CVString, CVString&>* GetStringArray(const CVString& key) const;
  const CVArray<CVBundle, CVBundle&>* GetBundleArray(const CVString& key) const;
  /// The pointer of a handle entry; for a number entry the number converted
  /// to an unsigned 32-bit integer (truncated, modulo 2^32); else null.
  void* GetHandle(const CVString& key) const;

  /// A new JSON Object of the entries (release with cJSON_Delete); keys and
  /// strings as code page 0 text. Entries whose text cannot be converted,
  /// empty arrays and bundle arrays with an item that cannot be serialised
  /// are left out. Null without table, when the root cannot be created, or
  /// when the Object would nest arrays and objects deeper than cJSON_Parse
  /// reads back (1000 levels, the root included). Recursive, at most that
  /// deep.
  cJSON* SerializeToJson() const;
  /// SerializeToJson printed compactly and read back as code page 0 text;
  /// `out` is untouched on failure. InitWithString of the result gives an
  /// equal bundle when code page 0 represents every key and string, no
  /// array is empty, no number is infinite or NaN (they print as null, so
  /// the entry is left out) and no entry is a handle (it reads back as its
  /// number); -0 reads back as 0.
  void SerializeToString(CVString& out) const;

  /// Adds the members of a JSON Object, strings read as code page 0 text;
  /// existing entries stay unless a member replaces them. Arrays are typed
  /// by their first item (String, Number or Object); an array with another
  /// item type, or of another kind, is left out, as are Null members and
  /// members with an empty name, and Objects nested deeper than 1000
  /// levels (which no parsed tree holds). 0 when `object` is null or not an
  /// Object, or without table; else 1.
  int InitWithJsonObject(cJSON* object);
  /// As InitWithJsonObject, but String members (also inside nested Objects)
  /// are read as UTF-8. Items of String arrays are still read as code
  /// page 0 text.
  int InitWithJsonUTF8Object(cJSON* object);
  /// Parses the code page 0 form of `text` (arena mode). On success the
  /// bundle is cleared and filled from the root Object (0 and left empty
  /// when the root is not an Object); 0 and unchanged when it does not parse
  /// or without table.
  int InitWithString(const CVString& text);

 private:
  // The table's own helpers release and serialise whole trees of bundles
  // without going through each nested bundle's interface.
  friend struct CVBundleTable;

  CVBundleTable* m_table;  // null only when its allocation failed
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVBundle) == 4, "CVBundle is one table pointer");
#endif

// Arrays of bundles are exported from VBundle.cpp; a bundle holds only a
// pointer to its own table, so it relocates bitwise as CVArray requires.
extern template void CVArray<CVBundle, CVBundle&>::SetAtGrow(int, CVBundle&);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_VBUNDLE_H
