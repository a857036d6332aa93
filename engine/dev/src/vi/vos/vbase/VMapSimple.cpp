// The seven exported hash maps: each member forwards to the shared MapCore
// (VMapSimpleCore.h) instantiated with the map's key and value policies.
#include "vi/vos/vbase/VMapSimple.h"

#include "vi/vos/vbase/VMapSimpleCore.h"

namespace _mirvo_vi {

namespace {

using vmap::IntKey;
using vmap::MapCore;
using vmap::PlainValue;
using vmap::PtrKey;
using vmap::StringKey;
using vmap::StringValue;

// LookupKey hands out the map's own key text; an empty key is stored without
// storage, so it is reported as this empty text rather than null.
const unsigned short kEmptyKey[1] = {0};

// Gives a stored key as text that is not null. The copy loops below depend on this as much as
// LookupKey does: SetAt ignores a null key, so an empty key passed on as null would be lost from
// the copy. The pointer refers to the key's own storage or to kEmptyKey, and the caller must not
// free it.
const unsigned short* KeyText(const CVString& key) {
  const unsigned short* text = key;
  return text != nullptr ? text : kEmptyKey;
}

// Tells a missing key from an empty one: null is refused by the text-keyed maps' Lookup, LookupKey
// and SetAt, while a pointer to an empty text is an ordinary key.
bool IsNullKey(const unsigned short* key) { return key == nullptr; }
template <class T>
bool IsNullKey(T) {
  return false;
}

using WordToPtrCore = MapCore<CVMapWordToPtr, IntKey<unsigned short>, PlainValue<void*>, false>;
using StringToPtrCore = MapCore<CVMapStringToPtr, StringKey, PlainValue<void*>, true>;
using PtrToPtrCore = MapCore<CVMapPtrToPtr, PtrKey, PlainValue<void*>, false>;
using DWordToStringCore = MapCore<CVMapDWordToString, IntKey<unsigned long>, StringValue, true>;
using StringToStringCore = MapCore<CVMapStringToString, StringKey, StringValue, true>;
using ULongToULongCore =
    MapCore<CVMapULongToULong, IntKey<unsigned int>, PlainValue<unsigned int>, true>;
using StringToIntCore = MapCore<CVMapStringToInt, StringKey, PlainValue<int>, true>;

}  // namespace

// --- CVMapWordToPtr --------------------------------------------------------

CVMapWordToPtr::CVMapWordToPtr(int nBlockSize) { WordToPtrCore::Construct(*this, nBlockSize); }

// RemoveAll is all the clean-up there is, so anything a map comes to own must be released there.
CVMapWordToPtr::~CVMapWordToPtr() { WordToPtrCore::RemoveAll(*this); }

int CVMapWordToPtr::GetCount() const { return m_nCount; }

int CVMapWordToPtr::IsEmpty() const { return m_nCount == 0 ? 1 : 0; }

unsigned int CVMapWordToPtr::GetHashTableSize() const { return m_nHashTableSize; }

void CVMapWordToPtr::InitHashTable(unsigned int nHashSize, int bAllocNow) {
  WordToPtrCore::InitHashTable(*this, nHashSize, bAllocNow);
}

// On a miss rValue keeps what the caller put in it, so a default can be set beforehand. The return
// value is the way to tell a stored null from an absent key.
int CVMapWordToPtr::Lookup(unsigned short key, void*& rValue) const {
  const CAssoc* a = WordToPtrCore::Find(*this, key);
  if (a == nullptr) return 0;
  rValue = a->value;
  return 1;
}

// Has to return a reference whatever happens, so it goes through SlotOrScratch; plain Slot can
// come back null, as the test in SetAt shows.
void*& CVMapWordToPtr::operator[](unsigned short key) {
  return WordToPtrCore::SlotOrScratch(*this, key);
}

// When Slot gives no place for the key, the value is dropped without a report. A caller that must
// know can follow with Lookup.
void CVMapWordToPtr::SetAt(unsigned short key, void* newValue) {
  if (void** slot = WordToPtrCore::Slot(*this, key)) *slot = newValue;
}

int CVMapWordToPtr::RemoveKey(unsigned short key) { return WordToPtrCore::RemoveKey(*this, key); }

void CVMapWordToPtr::RemoveAll() { WordToPtrCore::RemoveAll(*this); }

// Starts a walk: pass the returned position to GetNextAssoc again and again until it becomes null.
// Treat it as opaque, and test it before the first step, since null means there is nothing to
// visit.
void* CVMapWordToPtr::GetStartPosition() const { return WordToPtrCore::GetStartPosition(*this); }

// Next takes the position by reference and moves it on, so one call both reads an entry and
// prepares the following call. When it finds no entry, rKey and rValue stay as they were.
void CVMapWordToPtr::GetNextAssoc(void*& rNextPosition, unsigned short& rKey, void*& rValue) const {
  const CAssoc* a = WordToPtrCore::Next(*this, rNextPosition);
  if (a == nullptr) return;
  rKey = a->key;
  rValue = a->value;
}

// --- CVMapStringToPtr ------------------------------------------------------

CVMapStringToPtr::CVMapStringToPtr(int nBlockSize) {
  StringToPtrCore::Construct(*this, nBlockSize);
}

// Rebuilds the other map's entries one at a time through SetAt, so the two maps share no entries.
// The values are bare pointers, though: both maps then point at the same objects, and whoever
// frees one must think of both maps.
CVMapStringToPtr::CVMapStringToPtr(const CVMapStringToPtr& other) {
  // Must come before the first SetAt, which works on the members set up here. The block size is
  // the default one, not the other map's.
  StringToPtrCore::Construct(*this, kVMapDefaultBlockSize);
  void* pos = other.GetStartPosition();
  while (pos != nullptr) {
    // Next advances pos, which is what ends this loop; the null test guards the reads of a->key
    // and a->value.
    const CVMapStringToPtr::CAssoc* a = StringToPtrCore::Next(other, pos);
    if (a == nullptr) break;
    SetAt(KeyText(a->key), a->value);
  }
}

CVMapStringToPtr& CVMapStringToPtr::operator=(const CVMapStringToPtr& other) {
  // Needed because RemoveAll comes next: assigning a map to itself would empty the source before
  // it was read.
  if (this == &other) return *this;
  // Old entries go first, so the result holds just what the other map has and not a union of both.
  // Construct is not run again, as this map already exists.
  RemoveAll();
  void* pos = other.GetStartPosition();
  while (pos != nullptr) {
    const CVMapStringToPtr::CAssoc* a = StringToPtrCore::Next(other, pos);
    if (a == nullptr) break;
    SetAt(KeyText(a->key), a->value);
  }
  return *this;
}

CVMapStringToPtr::~CVMapStringToPtr() { StringToPtrCore::RemoveAll(*this); }

int CVMapStringToPtr::GetCount() const { return m_nCount; }

int CVMapStringToPtr::IsEmpty() const { return m_nCount == 0 ? 1 : 0; }

unsigned int CVMapStringToPtr::GetHashTableSize() const { return m_nHashTableSize; }

unsigned int CVMapStringToPtr::HashKey(const unsigned short* key) const {
  return vmap::HashString(key);
}

void CVMapStringToPtr::InitHashTable(unsigned int nHashSize, int bAllocNow) {
  StringToPtrCore::InitHashTable(*this, nHashSize, bAllocNow);
}

int CVMapStringToPtr::Lookup(const unsigned short* key, void*& rValue) const {
  // A null key counts as not found and is turned away before Find has to hash or compare it.
  if (IsNullKey(key)) return 0;
  const CAssoc* a = StringToPtrCore::Find(*this, key);
  if (a == nullptr) return 0;
  rValue = a->value;
  return 1;
}

// Hands out the map's own copy of the key rather than the caller's text. The pointer is good only
// while that entry stays in the map: removing the key, clearing the map or destroying it ends its
// life. On a miss rKey is left alone.
int CVMapStringToPtr::LookupKey(const unsigned short* key, const unsigned short*& rKey) const {
  if (IsNullKey(key)) return 0;
  const CAssoc* a = StringToPtrCore::Find(*this, key);
  if (a == nullptr) return 0;
  rKey = KeyText(a->key);
  return 1;
}

// No null test here, unlike in SetAt: a reference must be returned for whatever key comes in, so
// the decision is left to SlotOrScratch.
void*& CVMapStringToPtr::operator[](const unsigned short* key) {
  return StringToPtrCore::SlotOrScratch(*this, key);
}

void CVMapStringToPtr::SetAt(const unsigned short* key, void* newValue) {
  // A null key makes the call do nothing; the map keeps its entries and count.
  if (IsNullKey(key)) return;
  if (void** slot = StringToPtrCore::Slot(*this, key)) *slot = newValue;
}

int CVMapStringToPtr::RemoveKey(const unsigned short* key) {
  return StringToPtrCore::RemoveKey(*this, key);
}

void CVMapStringToPtr::RemoveAll() { StringToPtrCore::RemoveAll(*this); }

void* CVMapStringToPtr::GetStartPosition() const {
  return StringToPtrCore::GetStartPosition(*this);
}

void CVMapStringToPtr::GetNextAssoc(void*& rNextPosition, CVString& rKey, void*& rValue) const {
  const CAssoc* a = StringToPtrCore::Next(*this, rNextPosition);
  if (a == nullptr) return;
  // The key goes into the caller's CVString, so KeyText is not needed: a CVString can hold the
  // empty key itself.
  rKey = a->key;
  rValue = a->value;
}

// --- CVMapPtrToPtr ---------------------------------------------------------

CVMapPtrToPtr::CVMapPtrToPtr(int nBlockSize) { PtrToPtrCore::Construct(*this, nBlockSize); }

CVMapPtrToPtr::~CVMapPtrToPtr() { PtrToPtrCore::RemoveAll(*this); }

int CVMapPtrToPtr::GetCount() const { return m_nCount; }

int CVMapPtrToPtr::IsEmpty() const { return m_nCount == 0 ? 1 : 0; }

unsigned int CVMapPtrToPtr::GetHashTableSize() const { return m_nHashTableSize; }

// Calls the same PtrKey policy that PtrToPtrCore is built with, so a changed policy changes both
// together.
unsigned int CVMapPtrToPtr::HashKey(void* key) const { return PtrKey::Hash(key); }

void CVMapPtrToPtr::InitHashTable(unsigned int nHashSize, int bAllocNow) {
  PtrToPtrCore::InitHashTable(*this, nHashSize, bAllocNow);
}

// Null is not refused here as it is for text keys; it goes to Find like any other pointer value.
int CVMapPtrToPtr::Lookup(void* key, void*& rValue) const {
  const CAssoc* a = PtrToPtrCore::Find(*this, key);
  if (a == nullptr) return 0;
  rValue = a->value;
  return 1;
}

// Shorter than Lookup but less exact: null comes back both for an absent key and for a key stored
// with a null value. Use Lookup where that difference matters.
void* CVMapPtrToPtr::GetValueAt(void* key) const {
  const CAssoc* a = PtrToPtrCore::Find(*this, key);
  return a == nullptr ? nullptr : a->value;
}

void*& CVMapPtrToPtr::operator[](void* key) { return PtrToPtrCore::SlotOrScratch(*this, key); }

void CVMapPtrToPtr::SetAt(void* key, void* newValue) {
  if (void** slot = PtrToPtrCore::Slot(*this, key)) *slot = newValue;
}

int CVMapPtrToPtr::RemoveKey(void* key) { return PtrToPtrCore::RemoveKey(*this, key); }

void CVMapPtrToPtr::RemoveAll() { PtrToPtrCore::RemoveAll(*this); }

void* CVMapPtrToPtr::GetStartPosition() const { return PtrToPtrCore::GetStartPosition(*this); }

void CVMapPtrToPtr::GetNextAssoc(void*& rNextPosition, void*& rKey, void*& rValue) const {
  const CAssoc* a = PtrToPtrCore::Next(*this, rNextPosition);
  if (a == nullptr) return;
  rKey = a->key;
  rValue = a->value;
}

// --- CVMapDWordToString ----------------------------------------------------

CVMapDWordToString::CVMapDWordToString(int nBlockSize) {
  DWordToStringCore::Construct(*this, nBlockSize);
}

CVMapDWordToString::~CVMapDWordToString() { DWordToStringCore::RemoveAll(*this); }

int CVMapDWordToString::GetCount() const { return m_nCount; }

int CVMapDWordToString::IsEmpty() const { return m_nCount == 0 ? 1 : 0; }

unsigned int CVMapDWordToString::GetHashTableSize() const { return m_nHashTableSize; }

// The key is an unsigned long, 64 bits wide on 64-bit Linux, while the hash is an unsigned int.
// Different keys can therefore share a hash, and an equal hash must not be taken for an equal key.
unsigned int CVMapDWordToString::HashKey(unsigned long key) const {
  return IntKey<unsigned long>::Hash(key);
}

void CVMapDWordToString::InitHashTable(unsigned int nHashSize, int bAllocNow) {
  DWordToStringCore::InitHashTable(*this, nHashSize, bAllocNow);
}

// The value is assigned to the caller's CVString only on a hit; a miss leaves its old text in
// place, so check the result before using it.
int CVMapDWordToString::Lookup(unsigned long key, CVString& rValue) const {
  const CAssoc* a = DWordToStringCore::Find(*this, key);
  if (a == nullptr) return 0;
  rValue = a->value;
  return 1;
}

// Reads the key and not the value, which makes it a presence test that needs no CVString from the
// caller.
int CVMapDWordToString::LookupKey(unsigned long key, unsigned long& rKey) const {
  const CAssoc* a = DWordToStringCore::Find(*this, key);
  if (a == nullptr) return 0;
  rKey = a->key;
  return 1;
}

CVString& CVMapDWordToString::operator[](unsigned long key) {
  return DWordToStringCore::SlotOrScratch(*this, key);
}

// The slot is a CVString inside the map and newValue is assigned into it, so setting a key that is
// already present replaces its text.
void CVMapDWordToString::SetAt(unsigned long key, const unsigned short* newValue) {
  if (CVString* slot = DWordToStringCore::Slot(*this, key)) *slot = newValue;
}

int CVMapDWordToString::RemoveKey(unsigned long key) {
  return DWordToStringCore::RemoveKey(*this, key);
}

void CVMapDWordToString::RemoveAll() { DWordToStringCore::RemoveAll(*this); }

void* CVMapDWordToString::GetStartPosition() const {
  return DWordToStringCore::GetStartPosition(*this);
}

// rKey and rValue belong to the caller and are overwritten at each step that finds an entry; keep
// earlier ones elsewhere if they are needed after the next call.
void CVMapDWordToString::GetNextAssoc(void*& rNextPosition, unsigned long& rKey,
                                      CVString& rValue) const {
  const CAssoc* a = DWordToStringCore::Next(*this, rNextPosition);
  if (a == nullptr) return;
  rKey = a->key;
  rValue = a->value;
}

// --- CVMapStringToString ---------------------------------------------------

CVMapStringToString::CVMapStringToString(int nBlockSize) {
  StringToStringCore::Construct(*this, nBlockSize);
}

CVMapStringToString::~CVMapStringToString() { StringToStringCore::RemoveAll(*this); }

int CVMapStringToString::GetCount() const { return m_nCount; }

int CVMapStringToString::IsEmpty() const { return m_nCount == 0 ? 1 : 0; }

unsigned int CVMapStringToString::GetHashTableSize() const { return m_nHashTableSize; }

unsigned int CVMapStringToString::HashKey(const unsigned short* key) const {
  return vmap::HashString(key);
}

void CVMapStringToString::InitHashTable(unsigned int nHashSize, int bAllocNow) {
  StringToStringCore::InitHashTable(*this, nHashSize, bAllocNow);
}

// Returns 0 for a null key as well as for an absent one, and rValue is unchanged in both cases. A
// key stored with an empty text still returns 1.
int CVMapStringToString::Lookup(const unsigned short* key, CVString& rValue) const {
  if (IsNullKey(key)) return 0;
  const CAssoc* a = StringToStringCore::Find(*this, key);
  if (a == nullptr) return 0;
  rValue = a->value;
  return 1;
}

// The pointer set here leads into the entry's key, not its value, and follows the same lifetime
// rule as in CVMapStringToPtr.
int CVMapStringToString::LookupKey(const unsigned short* key, const unsigned short*& rKey) const {
  if (IsNullKey(key)) return 0;
  const CAssoc* a = StringToStringCore::Find(*this, key);
  if (a == nullptr) return 0;
  rKey = KeyText(a->key);
  return 1;
}

CVString& CVMapStringToString::operator[](const unsigned short* key) {
  return StringToStringCore::SlotOrScratch(*this, key);
}

// Only the key is tested for null here; newValue goes to the CVString assignment as it is.
void CVMapStringToString::SetAt(const unsigned short* key, const unsigned short* newValue) {
  if (IsNullKey(key)) return;
  if (CVString* slot = StringToStringCore::Slot(*this, key)) *slot = newValue;
}

int CVMapStringToString::RemoveKey(const unsigned short* key) {
  return StringToStringCore::RemoveKey(*this, key);
}

void CVMapStringToString::RemoveAll() { StringToStringCore::RemoveAll(*this); }

void* CVMapStringToString::GetStartPosition() const {
  return StringToStringCore::GetStartPosition(*this);
}

void CVMapStringToString::GetNextAssoc(void*& rNextPosition, CVString& rKey,
                                       CVString& rValue) const {
  const CAssoc* a = StringToStringCore::Next(*this, rNextPosition);
  if (a == nullptr) return;
  rKey = a->key;
  rValue = a->value;
}

// --- CVMapULongToULong -----------------------------------------------------

CVMapULongToULong::CVMapULongToULong(int nBlockSize) {
  ULongToULongCore::Construct(*this, nBlockSize);
}

CVMapULongToULong::~CVMapULongToULong() { ULongToULongCore::RemoveAll(*this); }

int CVMapULongToULong::GetCount() const { return m_nCount; }

int CVMapULongToULong::IsEmpty() const { return m_nCount == 0 ? 1 : 0; }

unsigned int CVMapULongToULong::GetHashTableSize() const { return m_nHashTableSize; }

// Keys are unsigned int, not the unsigned long that the class name suggests. Where long has 64
// bits, a wider argument is narrowed at the call: 0x100000001 arrives as 1 and meets the entry for
// key 1.
unsigned int CVMapULongToULong::HashKey(unsigned int key) const {
  return IntKey<unsigned int>::Hash(key);
}

void CVMapULongToULong::InitHashTable(unsigned int nHashSize, int bAllocNow) {
  ULongToULongCore::InitHashTable(*this, nHashSize, bAllocNow);
}

// Zero is a legal value, so a caller that presets rValue to 0 must still look at the return value
// to know whether the key was there.
int CVMapULongToULong::Lookup(unsigned int key, unsigned int& rValue) const {
  const CAssoc* a = ULongToULongCore::Find(*this, key);
  if (a == nullptr) return 0;
  rValue = a->value;
  return 1;
}

int CVMapULongToULong::LookupKey(unsigned int key, unsigned int& rKey) const {
  const CAssoc* a = ULongToULongCore::Find(*this, key);
  if (a == nullptr) return 0;
  rKey = a->key;
  return 1;
}

// The reference leads to the map's own storage, so it must not be kept across a removal of the key
// or a RemoveAll.
unsigned int& CVMapULongToULong::operator[](unsigned int key) {
  return ULongToULongCore::SlotOrScratch(*this, key);
}

void CVMapULongToULong::SetAt(unsigned int key, unsigned int newValue) {
  if (unsigned int* slot = ULongToULongCore::Slot(*this, key)) *slot = newValue;
}

int CVMapULongToULong::RemoveKey(unsigned int key) {
  return ULongToULongCore::RemoveKey(*this, key);
}

void CVMapULongToULong::RemoveAll() { ULongToULongCore::RemoveAll(*this); }

void* CVMapULongToULong::GetStartPosition() const {
  return ULongToULongCore::GetStartPosition(*this);
}

void CVMapULongToULong::GetNextAssoc(void*& rNextPosition, unsigned int& rKey,
                                     unsigned int& rValue) const {
  const CAssoc* a = ULongToULongCore::Next(*this, rNextPosition);
  if (a == nullptr) return;
  rKey = a->key;
  rValue = a->value;
}

// --- CVMapStringToInt ------------------------------------------------------

CVMapStringToInt::CVMapStringToInt(int nBlockSize) {
  StringToIntCore::Construct(*this, nBlockSize);
}

CVMapStringToInt::~CVMapStringToInt() { StringToIntCore::RemoveAll(*this); }

int CVMapStringToInt::GetCount() const { return m_nCount; }

int CVMapStringToInt::IsEmpty() const { return m_nCount == 0 ? 1 : 0; }

unsigned int CVMapStringToInt::GetHashTableSize() const { return m_nHashTableSize; }

void CVMapStringToInt::InitHashTable(unsigned int nHashSize, int bAllocNow) {
  StringToIntCore::InitHashTable(*this, nHashSize, bAllocNow);
}

// The result says whether the key was found and rValue carries the number; the two must not be
// mixed up, since a stored 0 still returns 1.
int CVMapStringToInt::Lookup(const unsigned short* key, int& rValue) const {
  if (IsNullKey(key)) return 0;
  const CAssoc* a = StringToIntCore::Find(*this, key);
  if (a == nullptr) return 0;
  rValue = a->value;
  return 1;
}

int CVMapStringToInt::LookupKey(const unsigned short* key, const unsigned short*& rKey) const {
  if (IsNullKey(key)) return 0;
  const CAssoc* a = StringToIntCore::Find(*this, key);
  if (a == nullptr) return 0;
  // KeyText keeps the promise that a return of 1 comes with a usable text, even when the stored
  // key is empty.
  rKey = KeyText(a->key);
  return 1;
}

int& CVMapStringToInt::operator[](const unsigned short* key) {
  return StringToIntCore::SlotOrScratch(*this, key);
}

// The null test has to stay ahead of Slot, which is the call that makes a place for the key.
void CVMapStringToInt::SetAt(const unsigned short* key, int newValue) {
  if (IsNullKey(key)) return;
  if (int* slot = StringToIntCore::Slot(*this, key)) *slot = newValue;
}

int CVMapStringToInt::RemoveKey(const unsigned short* key) {
  return StringToIntCore::RemoveKey(*this, key);
}

void CVMapStringToInt::RemoveAll() { StringToIntCore::RemoveAll(*this); }

void* CVMapStringToInt::GetStartPosition() const {
  return StringToIntCore::GetStartPosition(*this);
}

// The order of entries is whatever Next yields, so callers should not read a meaning into it.
void CVMapStringToInt::GetNextAssoc(void*& rNextPosition, CVString& rKey, int& rValue) const {
  const CAssoc* a = StringToIntCore::Next(*this, rNextPosition);
  if (a == nullptr) return;
  rKey = a->key;
  rValue = a->value;
}

}  // namespace _mirvo_vi
