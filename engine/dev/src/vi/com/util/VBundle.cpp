// CVBundle entries: construction, copying, setters and getters.
//
// The standard table allocates through operator new and so may throw; every
// call that can allocate is fenced here, so that no exception leaves the
// library and an allocation failure only leaves an entry out.
#include "vi/com/util/VBundle.h"

#include <climits>
#include <cstdint>
#include <new>
#include <utility>

#include "VBundleInternal.h"
#include "vi/vos/VMem.h"
#include "vi/vos/vbase/VTruncate.h"

namespace _mirvo_vi {

// Keeps typed values under string keys: each bundle owns one heap-allocated hash table, and the
// table's entries own their payloads through a type tag and a raw pointer. The object setters deep
// copy their argument and hand the copy to Put, which from then on owns it; getters look up key
// and type and return a plain value or a pointer the bundle still owns. Erasing an entry does not
// release its payload, so FreeValue has to run first. A bundle whose table could not be allocated
// stays usable: it reads as empty and its setters do nothing.
template VI_EXPORT void CVArray<CVBundle, CVBundle&>::SetAtGrow(int, CVBundle&);

using namespace bundle_internal;

namespace bundle_internal {

// A null string equals an empty one, so both name the same entry. The hash has to agree, since a
// hash table needs equal keys to have equal hashes.
bool KeyEqual::operator()(const CVString& a, const CVString& b) const {
  const unsigned short* pa = a;
  const unsigned short* pb = b;
  if (pa == nullptr || pb == nullptr) {
    const unsigned short* other = pa != nullptr ? pa : pb;
    return other == nullptr || other[0] == 0;
  }
  // Stops at the first difference or at the end of `a`. The units reached then decide: "ab"
  // against "abc" stops at 0 and 'c', which differ.
  for (; *pa != 0 && *pa == *pb; ++pa, ++pb) {
  }
  return *pa == *pb;
}

// Releases the payload the tag names; bools, numbers and handles own nothing. Resetting the tag
// makes a second call on the same value harmless, although the pointer itself is not cleared.
void FreeValue(Value& v) {
  switch (v.type) {
    case CVBundle::kString: DeleteCounted(v.string); break;
    case CVBundle::kBundle: DeleteCounted(v.bundle); break;
    case CVBundle::kDoubleArray: DeleteCounted(v.doubles); break;
    case CVBundle::kStringArray: DeleteCounted(v.strings); break;
    case CVBundle::kBundleArray: DeleteCounted(v.bundles); break;
    default: break;
  }
  v.type = CVBundle::kNone;
}

}  // namespace bundle_internal

CVBundleTable* CVBundleTable::Create() {
  try {
    // nothrow covers only the table object itself; its constructor can still throw, hence the
    // surrounding try.
    return new (std::nothrow) CVBundleTable();
  } catch (...) {
    return nullptr;  // the bucket array could not be allocated
  }
}

// Takes ownership of `v` on every path, so callers must not free it afterwards. An old entry is
// released before the new one goes in; if the insertion then fails, the key is absent rather than
// back at its old value.
void CVBundleTable::Put(const CVString& key, Value v) {
  auto it = find(key);
  if (it != end()) {
    FreeValue(it->second);
    erase(it);
  }
  CVString copy(key);
  // A failed string copy shows only as a shorter length.
  if (copy.GetLength() != key.GetLength()) {
    FreeValue(v);  // the key itself could not be copied
    return;
  }
  try {
    // `v` is passed by value semantics, so after a throw this function still holds the payload and
    // must release it.
    emplace(std::move(copy), v);
  } catch (...) {
    FreeValue(v);
  }
}

// Tears down nested bundles with a loop instead of recursion, so deep nesting cannot exhaust the
// stack. The pending tables are linked through their own m_nextToDestroy, which means no
// allocation is needed. For A holding B holding C, A's walk detaches and queues B's table, A is
// deleted, then B's walk queues C's.
void CVBundleTable::Destroy(CVBundleTable* table) {
  CVBundleTable* queue = table;
  if (queue != nullptr) queue->m_nextToDestroy = nullptr;
  auto take = [&queue](CVBundle& b) {
    CVBundleTable* nested = b.m_table;
    if (nested == nullptr) return;
    b.m_table = nullptr;  // its destructor, run by FreeValue below, frees nothing
    nested->m_nextToDestroy = queue;
    queue = nested;
  };
  while (queue != nullptr) {
    CVBundleTable* t = queue;
    // Unlinked before the walk, because `take` pushes nested tables onto the same head.
    queue = t->m_nextToDestroy;
    for (auto& entry : *t) {
      Value& v = entry.second;
      if (v.type == CVBundle::kBundle) {
        take(*v.bundle);
      } else if (v.type == CVBundle::kBundleArray) {
        for (int i = 0; i < v.bundles->GetSize(); ++i) take((*v.bundles)[i]);
      }
      // Must follow `take`: otherwise the nested bundle's destructor would call Destroy again and
      // recurse.
      FreeValue(v);
    }
    delete t;
  }
}

namespace {

Value MakeValue(int type) {
  Value v;
  v.number = 0.0;
  v.type = type;
  return v;
}

// The entry under `key` when it has `type`, else null.
const Value* Find(const CVBundleTable* table, const CVString& key, int type) {
  if (table == nullptr) return nullptr;
  auto it = table->find(key);
  if (it == table->end() || it->second.type != type) return nullptr;
  return &it->second;
}

// Deep copies `src` into `dst`; false (and `dst` owning nothing) when an
// allocation fails.
bool CopyValue(const Value& src, Value& dst) {
  // For object types `dst` now shares the pointer of `src`. Each case below must overwrite it
  // before any break, or the FreeValue at the end would release the source's payload.
  dst = src;  // bools, numbers and handles are plain payloads
  switch (src.type) {
    case CVBundle::kString: {
      dst.string = NewCounted<CVString>(1);
      if (dst.string == nullptr) break;
      *dst.string = *src.string;
      if (dst.string->GetLength() != src.string->GetLength()) break;
      return true;
    }
    case CVBundle::kBundle: {
      dst.bundle = NewCounted<CVBundle>(1);
      if (dst.bundle == nullptr) break;
      *dst.bundle = *src.bundle;
      // Assignment reports no failure, so the entry counts are compared. An entry that fails deep
      // down leaves its bundle one short, which fails that copy and in turn the one enclosing it.
      if (dst.bundle->GetSize() != src.bundle->GetSize()) break;
      return true;
    }
    case CVBundle::kDoubleArray: {
      dst.doubles = NewCounted<DoubleArray>(1);
      if (dst.doubles == nullptr) break;
      dst.doubles->Copy(*src.doubles);
      if (dst.doubles->GetSize() != src.doubles->GetSize()) break;
      return true;
    }
    case CVBundle::kStringArray: {
      dst.strings = NewCounted<StringArray>(1);
      if (dst.strings == nullptr) break;
      dst.strings->Copy(*src.strings);
      if (dst.strings->GetSize() != src.strings->GetSize()) break;
      bool complete = true;
      // The array can have its full size while single strings failed to copy, so each length is
      // checked as well.
      for (int i = 0; i < src.strings->GetSize(); ++i) {
        complete = complete && (*dst.strings)[i].GetLength() == (*src.strings)[i].GetLength();
      }
      if (!complete) break;
      return true;
    }
    case CVBundle::kBundleArray: {
      dst.bundles = NewCounted<BundleArray>(1);
      if (dst.bundles == nullptr) break;
      dst.bundles->Copy(*src.bundles);
      if (dst.bundles->GetSize() != src.bundles->GetSize()) break;
      bool complete = true;
      for (int i = 0; i < src.bundles->GetSize(); ++i) {
        complete = complete && (*dst.bundles)[i].GetSize() == (*src.bundles)[i].GetSize();
      }
      if (!complete) break;
      return true;
    }
    default:
      return true;
  }
  FreeValue(dst);  // frees whatever was made (null pointers are ignored)
  return false;
}

// Copies every entry of `from` into `to` (which is empty).
void CopyEntries(const CVBundleTable& from, CVBundleTable& to) {
  // An entry that cannot be copied is skipped and the others still go in. Keys in `from` are
  // unique and `to` starts empty, so Put replaces nothing here.
  for (const auto& entry : from) {
    Value v;
    if (CopyValue(entry.second, v)) to.Put(entry.first, v);
  }
}

// The x86 conversion result for values outside the int range.
int TruncateToInt(double v) { return vbase_internal::TruncToInt32(v); }

}  // namespace

CVBundle::CVBundle() : m_table(CVBundleTable::Create()) {}

CVBundle::CVBundle(const CVBundle& o) : m_table(CVBundleTable::Create()) {
  if (m_table != nullptr && o.m_table != nullptr) CopyEntries(*o.m_table, *m_table);
}

// The cast selects the const overload; without it this constructor would delegate to itself.
CVBundle::CVBundle(CVBundle& o) : CVBundle(static_cast<const CVBundle&>(o)) {}

CVBundle& CVBundle::operator=(const CVBundle& o) {
  // Self-assignment must stop here, since Clear would drop the entries before they are copied. A
  // source without a table leaves this bundle unchanged.
  if (this == &o || o.m_table == nullptr) return *this;
  if (m_table == nullptr) {
    m_table = CVBundleTable::Create();
    if (m_table == nullptr) return *this;
  } else {
    Clear();
  }
  CopyEntries(*o.m_table, *m_table);
  return *this;
}

CVBundle::~CVBundle() { CVBundleTable::Destroy(m_table); }

void CVBundle::Clear() {
  if (m_table == nullptr) return;
  // clear() drops only the raw pointers, so the payloads go first.
  for (auto& entry : *m_table) FreeValue(entry.second);
  m_table->clear();
  // Back to the initial bucket count, so that a cleared bundle iterates as
  // a new one; when the fresh bucket array cannot be had, the old one stays.
  CVBundleTable* fresh = CVBundleTable::Create();
  if (fresh != nullptr) {
    delete m_table;
    m_table = fresh;
  }
}

// Only the table pointers change hands, so pointers obtained from getters stay valid but now
// belong to the other bundle.
void CVBundle::Swap(CVBundle& o) { std::swap(m_table, o.m_table); }

int CVBundle::GetSize() const {
  return m_table == nullptr ? 0 : static_cast<int>(m_table->size());
}

// Without a table the answer is 0, although GetSize also gives 0.
int CVBundle::IsEmptyBundle() { return m_table != nullptr && m_table->empty() ? 1 : 0; }

void CVBundle::GetKeys(CVArray<CVString, CVString&>& out) const {
  if (m_table == nullptr) return;
  for (const auto& entry : *m_table) {
    // Add takes a non-const reference and the stored key is const, hence the local copy. Keys come
    // in the table's iteration order, not in insertion order.
    CVString key(entry.first);
    out.Add(key);
  }
}

int CVBundle::ContainsKey(const CVString& key) const {
  return m_table != nullptr && m_table->find(key) != m_table->end() ? 1 : 0;
}

int CVBundle::GetType(const CVString& key) const {
  if (m_table == nullptr) return kNone;
  auto it = m_table->find(key);
  return it == m_table->end() ? kNone : it->second.type;
}

void CVBundle::Remove(const CVString& key) {
  if (m_table == nullptr) return;
  auto it = m_table->find(key);
  if (it == m_table->end()) return;
  FreeValue(it->second);
  m_table->erase(it);
}

void CVBundle::SetBool(const CVString& key, int v) {
  if (m_table == nullptr) return;
  Value value = MakeValue(kBool);
  value.boolValue = v;
  m_table->Put(key, value);
}

// Stored as a number: a double holds each 32-bit int exactly, and GetType reports kNumber.
void CVBundle::SetInt(const CVString& key, int v) { SetDouble(key, static_cast<double>(v)); }

void CVBundle::SetFloat(const CVString& key, float v) { SetDouble(key, static_cast<double>(v)); }

void CVBundle::SetDouble(const CVString& key, double v) {
  if (m_table == nullptr) return;
  Value value = MakeValue(kNumber);
  value.number = v;
  m_table->Put(key, value);
}

void CVBundle::SetHandle(const CVString& key, void* v) {
  if (m_table == nullptr) return;
  Value value = MakeValue(kHandle);
  // The pointer is stored as it is and never freed by the bundle; the pointee remains the caller's
  // concern.
  value.handle = v;
  m_table->Put(key, value);
}

// The object setters copy first and replace afterwards: `v` may live inside
// the entry being replaced.
void CVBundle::SetString(const CVString& key, const CVString& v) {
  if (m_table == nullptr) return;
  Value src = MakeValue(kString), copy;
  // Borrowed for reading only; `src` must never reach FreeValue or Put.
  src.string = const_cast<CVString*>(&v);
  // A failed copy removes the key, so no outdated value remains under it.
  if (!CopyValue(src, copy)) return Remove(key);
  m_table->Put(key, copy);
}

void CVBundle::SetBundle(const CVString& key, const CVBundle& v) {
  if (m_table == nullptr) return;
  Value src = MakeValue(kBundle), copy;
  src.bundle = const_cast<CVBundle*>(&v);
  // The copy is complete before the table changes, so a bundle can even be stored in itself: the
  // entry then holds its earlier contents.
  if (!CopyValue(src, copy)) return Remove(key);
  m_table->Put(key, copy);
}

void CVBundle::SetDoubleArray(const CVString& key, const CVArray<double, double&>& v) {
  if (m_table == nullptr) return;
  Value src = MakeValue(kDoubleArray), copy;
  src.doubles = const_cast<DoubleArray*>(&v);
  if (!CopyValue(src, copy)) return Remove(key);
  m_table->Put(key, copy);
}

void CVBundle::SetStringArray(const CVString& key, const CVArray<CVString, CVString&>& v) {
  if (m_table == nullptr) return;
  Value src = MakeValue(kStringArray), copy;
  src.strings = const_cast<StringArray*>(&v);
  if (!CopyValue(src, copy)) return Remove(key);
  m_table->Put(key, copy);
}

void CVBundle::SetBundleArray(const CVString& key, const CVArray<CVBundle, CVBundle&>& v) {
  if (m_table == nullptr) return;
  Value src = MakeValue(kBundleArray), copy;
  src.bundles = const_cast<BundleArray*>(&v);
  if (!CopyValue(src, copy)) return Remove(key);
  m_table->Put(key, copy);
}

int CVBundle::GetBool(const CVString& key) const {
  const Value* v = Find(m_table, key, kBool);
  return v != nullptr ? v->boolValue : 0;
}

// A missing key, another type and a stored 0.0 all give 0.0; GetType tells them apart.
double CVBundle::GetDouble(const CVString& key) const {
  const Value* v = Find(m_table, key, kNumber);
  return v != nullptr ? v->number : 0.0;
}

int CVBundle::GetInt(const CVString& key) const { return TruncateToInt(GetDouble(key)); }

float CVBundle::GetFloat(const CVString& key) const { return static_cast<float>(GetDouble(key)); }

// The string stays owned by the bundle. The pointer ends with its entry: on replacement, Remove,
// Clear or destruction of the bundle. The same holds for the bundle and array getters below.
const CVString* CVBundle::GetString(const CVString& key) const {
  const Value* v = Find(m_table, key, kString);
  return v != nullptr ? v->string : nullptr;
}

const CVBundle* CVBundle::GetBundle(const CVString& key) const {
  const Value* v = Find(m_table, key, kBundle);
  return v != nullptr ? v->bundle : nullptr;
}

const CVArray<double, double&>* CVBundle::GetDoubleArray(const CVString& key) const {
  const Value* v = Find(m_table, key, kDoubleArray);
  return v != nullptr ? v->doubles : nullptr;
}

const CVArray<CVString, CVString&>* CVBundle::GetStringArray(const CVString& key) const {
  const Value* v = Find(m_table, key, kStringArray);
  return v != nullptr ? v->strings : nullptr;
}

const CVArray<CVBundle, CVBundle&>* CVBundle::GetBundleArray(const CVString& key) const {
  const Value* v = Find(m_table, key, kBundleArray);
  return v != nullptr ? v->bundles : nullptr;
}

// Accepts numbers besides handles, so it searches the table itself instead of using Find, which
// matches one type.
void* CVBundle::GetHandle(const CVString& key) const {
  if (m_table == nullptr) return nullptr;
  auto it = m_table->find(key);
  if (it == m_table->end()) return nullptr;
  const Value& v = it->second;
  if (v.type == kHandle) return v.handle;
  if (v.type != kNumber) return nullptr;
  // Truncated toward zero and taken modulo 2^32, the unsigned 32-bit
  // conversion; NaN and values beyond 64-bit range give 0.
  const double d = v.number;
  uint32_t u = 0;
  // The range test comes first because converting an out-of-range double to int64_t is undefined;
  // NaN fails both comparisons. For example, -1.0 becomes 0xFFFFFFFF and 4294967297.0 becomes 1.
  if (d > -9.2e18 && d < 9.2e18) u = static_cast<uint32_t>(static_cast<int64_t>(d));
  return reinterpret_cast<void*>(static_cast<uintptr_t>(u));
}

}  // namespace _mirvo_vi
