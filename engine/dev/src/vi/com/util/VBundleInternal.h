// The hash table behind CVBundle and its value records. Hidden: shared by
// VBundle.cpp (entries) and VBundleJson.cpp (JSON in and out).
#ifndef TESSEL_VI_COM_UTIL_VBUNDLEINTERNAL_H
#define TESSEL_VI_COM_UTIL_VBUNDLEINTERNAL_H

#include <unordered_map>

#include "vi/com/util/VBundle.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {
namespace bundle_internal {

using DoubleArray = CVArray<double, double&>;
using StringArray = CVArray<CVString, CVString&>;
using BundleArray = CVArray<CVBundle, CVBundle&>;

/// One entry's value: an 8-byte payload and its type code. Owned objects
/// (types 3-7) are counted blocks of one, released by FreeValue.
struct Value {
  union {
    int boolValue;
    double number;
    CVString* string;
    CVBundle* bundle;
    DoubleArray* doubles;
    StringArray* strings;
    BundleArray* bundles;
    void* handle;
  };
  int type;
};

/// Key equality of the table: the texts compared to their terminators, as
/// CVString comparison does; no text equals the empty text.
struct KeyEqual {
  bool operator()(const CVString& a, const CVString& b) const;
};

using TableBase = std::unordered_map<CVString, Value, CVStringHash, KeyEqual>;

/// Initial room of a table: 10 buckets (the next prime, 11, in practice).
constexpr size_t kInitialBuckets = 10;

/// Releases the object a value owns (nothing for types 1, 2 and 8).
void FreeValue(Value& v);

}  // namespace bundle_internal

struct CVBundleTable : bundle_internal::TableBase {
  CVBundleTable()
      : bundle_internal::TableBase(bundle_internal::kInitialBuckets, CVStringHash(), bundle_internal::KeyEqual()) {
    max_load_factor(1.0f);
  }

  /// A new table, or null when it cannot be allocated.
  static CVBundleTable* Create();

  /// Replaces any entry under `key` by `v`, which the table then owns. When
  /// the entry cannot be stored, `v` is freed and the key has no entry.
  void Put(const CVString& key, bundle_internal::Value v);

  /// The table of `b` (null when it has none).
  static CVBundleTable* Of(const CVBundle& b) { return b.m_table; }

  /// Frees `table` (null is ignored) with every value, and the tables of
  /// the bundles nested in it at any depth, in one loop: each nested table
  /// is taken from its bundle and queued before that bundle is freed, so the
  /// release needs no recursion. O(entries of the whole tree).
  static void Destroy(CVBundleTable* table);

 private:
  // Next table waiting in Destroy's queue.
  CVBundleTable* m_nextToDestroy = nullptr;
};

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_VBUNDLEINTERNAL_H
