// The seven fixed-type hash maps: chained hash tables whose entries
// (associations) are carved out of blocks allocated a block at a time and
// recycled through a free list, walked with an opaque position cursor.
//
// Ownership: a map owns its bucket array, its association blocks and its key
// and value strings; it never owns or dereferences pointer values. Text and
// keys passed in are borrowed (string keys are copied).
// Thread-compatible: no locking; one thread at a time per map.
//
// Common rules of the family:
// - Buckets: `m_nHashTableSize` (17 in a new map). The bucket array appears
//   at the first insertion (or InitHashTable(n, 1)); it and every block are
//   released when the last association is removed, by RemoveAll and at
//   destruction. Bucket counts that cannot be allocated (0, or with the top
//   bit set) make insertions fail (see below).
// - Hashes: string keys h = h * 33 + unit (32-bit wrap, null = empty = 0);
//   integer and pointer keys (32-bit value) >> 4. Bucket = hash % buckets.
// - Insertion puts the new association at the head of its bucket; iteration
//   visits buckets in ascending order, each from newest to oldest.
// - Cursor: GetStartPosition() is null for an empty map, else the pointer -1
//   (before the start); GetNextAssoc reports the association at the cursor and
//   advances it, null meaning nothing is left.
// - String-keyed maps: Lookup/LookupKey with a null key report absence, SetAt
//   ignores it, operator[] and RemoveKey take it as the empty key. A null
//   value text stores the empty string.
// - Invalidation: RemoveKey and RemoveAll invalidate cursors and references to
//   the removed values; insertion keeps existing associations in place, so
//   references to other values stay valid until their removal.
// - Cost: Lookup, operator[], SetAt, RemoveKey O(1 + chain length);
//   RemoveAll O(count + buckets); GetNextAssoc O(1) amortised over a walk;
//   InitHashTable O(buckets).
// - Allocation failure on insertion (bucket array or a new block): nothing is
//   inserted and the count is unchanged; SetAt does nothing, and operator[]
//   returns a per-thread scratch slot, reset to the initial value, so a write
//   through it is lost.
#ifndef TESSEL_VI_VOS_VBASE_VMAPSIMPLE_H
#define TESSEL_VI_VOS_VBASE_VMAPSIMPLE_H

#include <cstddef>

#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {

/// Block size the constructors use when none is given (the copy constructor
/// of CVMapStringToPtr always uses it).
constexpr int kVMapDefaultBlockSize = 10;

/// 16-bit key to untyped pointer. No stored bucket index.
class VI_EXPORT CVMapWordToPtr {
 public:
  struct CAssoc {
    CAssoc* pNext;
    unsigned short key;
    void* value;
  };

  // REQUIRES: nBlockSize >= 1.
  CVMapWordToPtr(int nBlockSize = kVMapDefaultBlockSize);
  virtual ~CVMapWordToPtr();

  int GetCount() const;
  int IsEmpty() const;
  unsigned int GetHashTableSize() const;
  /// Releases the bucket array; with bAllocNow and a positive size allocates
  /// an all-null one; records nHashSize. Meant for an empty map.
  void InitHashTable(unsigned int nHashSize, int bAllocNow = 1);
  int Lookup(unsigned short key, void*& rValue) const;
  void*& operator[](unsigned short key);
  void SetAt(unsigned short key, void* newValue);
  int RemoveKey(unsigned short key);
  void RemoveAll();
  void* GetStartPosition() const;
  // A null rNextPosition (the walk is over) reports nothing.
  void GetNextAssoc(void*& rNextPosition, unsigned short& rKey, void*& rValue) const;

  // Fields in interface order (sibling libraries rely on this layout).
  CAssoc** m_pHashTable;
  unsigned int m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeAssoc;
  int m_nBlockSize;
  void* m_pBlockChain;  // link word of the newest association block

 private:
  CVMapWordToPtr(const CVMapWordToPtr&) = delete;
  CVMapWordToPtr& operator=(const CVMapWordToPtr&) = delete;
};

/// UTF-16 string key (copied into the map) to untyped pointer.
class VI_EXPORT CVMapStringToPtr {
 public:
  struct CAssoc {
    CAssoc* pNext;
    unsigned int nBucket;
    CVString key;
    void* value;
  };

  // REQUIRES: nBlockSize >= 1.
  CVMapStringToPtr(int nBlockSize = kVMapDefaultBlockSize);
  /// 17 buckets, block size 10, filled with `other`'s pairs in its order.
  CVMapStringToPtr(const CVMapStringToPtr& other);
  /// RemoveAll (bucket count and block size stay), then `other`'s pairs.
  CVMapStringToPtr& operator=(const CVMapStringToPtr& other);
  virtual ~CVMapStringToPtr();

  int GetCount() const;
  int IsEmpty() const;
  unsigned int GetHashTableSize() const;
  /// The string hash of `key` (not reduced to a bucket).
  unsigned int HashKey(const unsigned short* key) const;
  void InitHashTable(unsigned int nHashSize, int bAllocNow = 1);
  int Lookup(const unsigned short* key, void*& rValue) const;
  /// The map's own copy of the key text, valid until the key is removed.
  int LookupKey(const unsigned short* key, const unsigned short*& rKey) const;
  void*& operator[](const unsigned short* key);
  void SetAt(const unsigned short* key, void* newValue);
  int RemoveKey(const unsigned short* key);
  void RemoveAll();
  void* GetStartPosition() const;
  // A null rNextPosition (the walk is over) reports nothing.
  void GetNextAssoc(void*& rNextPosition, CVString& rKey, void*& rValue) const;

  CAssoc** m_pHashTable;
  unsigned int m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeAssoc;
  int m_nBlockSize;
  void* m_pBlockChain;
};

/// Pointer key (by address) to untyped pointer. No stored bucket index.
class VI_EXPORT CVMapPtrToPtr {
 public:
  struct CAssoc {
    CAssoc* pNext;
    void* key;
    void* value;
  };

  // REQUIRES: nBlockSize >= 1.
  CVMapPtrToPtr(int nBlockSize = kVMapDefaultBlockSize);
  virtual ~CVMapPtrToPtr();

  int GetCount() const;
  int IsEmpty() const;
  unsigned int GetHashTableSize() const;
  /// The address hash of `key`: its low 32 bits >> 4.
  unsigned int HashKey(void* key) const;
  void InitHashTable(unsigned int nHashSize, int bAllocNow = 1);
  int Lookup(void* key, void*& rValue) const;
  /// The value of `key`, or null when absent.
  void* GetValueAt(void* key) const;
  void*& operator[](void* key);
  void SetAt(void* key, void* newValue);
  int RemoveKey(void* key);
  void RemoveAll();
  void* GetStartPosition() const;
  // A null rNextPosition (the walk is over) reports nothing.
  void GetNextAssoc(void*& rNextPosition, void*& rKey, void*& rValue) const;

  CAssoc** m_pHashTable;
  unsigned int m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeAssoc;
  int m_nBlockSize;
  void* m_pBlockChain;

 private:
  CVMapPtrToPtr(const CVMapPtrToPtr&) = delete;
  CVMapPtrToPtr& operator=(const CVMapPtrToPtr&) = delete;
};

/// 32-bit integer key to string value (the map owns the value strings).
class VI_EXPORT CVMapDWordToString {
 public:
  struct CAssoc {
    CAssoc* pNext;
    unsigned int nBucket;
    unsigned long key;
    CVString value;
  };

  // REQUIRES: nBlockSize >= 1.
  CVMapDWordToString(int nBlockSize = kVMapDefaultBlockSize);
  virtual ~CVMapDWordToString();

  int GetCount() const;
  int IsEmpty() const;
  unsigned int GetHashTableSize() const;
  /// The integer hash of `key`: its low 32 bits >> 4.
  unsigned int HashKey(unsigned long key) const;
  void InitHashTable(unsigned int nHashSize, int bAllocNow = 1);
  /// Copies the value out.
  int Lookup(unsigned long key, CVString& rValue) const;
  /// 1 and the key itself when present.
  int LookupKey(unsigned long key, unsigned long& rKey) const;
  CVString& operator[](unsigned long key);
  /// A null text stores the empty string.
  void SetAt(unsigned long key, const unsigned short* newValue);
  int RemoveKey(unsigned long key);
  void RemoveAll();
  void* GetStartPosition() const;
  // A null rNextPosition (the walk is over) reports nothing.
  void GetNextAssoc(void*& rNextPosition, unsigned long& rKey, CVString& rValue) const;

  CAssoc** m_pHashTable;
  unsigned int m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeAssoc;
  int m_nBlockSize;
  void* m_pBlockChain;

 private:
  CVMapDWordToString(const CVMapDWordToString&) = delete;
  CVMapDWordToString& operator=(const CVMapDWordToString&) = delete;
};

/// UTF-16 string key to string value (both copied into the map).
class VI_EXPORT CVMapStringToString {
 public:
  struct CAssoc {
    CAssoc* pNext;
    unsigned int nBucket;
    CVString key;
    CVString value;
  };

  // REQUIRES: nBlockSize >= 1.
  CVMapStringToString(int nBlockSize = kVMapDefaultBlockSize);
  virtual ~CVMapStringToString();

  int GetCount() const;
  int IsEmpty() const;
  unsigned int GetHashTableSize() const;
  unsigned int HashKey(const unsigned short* key) const;
  void InitHashTable(unsigned int nHashSize, int bAllocNow = 1);
  /// Copies the value out.
  int Lookup(const unsigned short* key, CVString& rValue) const;
  int LookupKey(const unsigned short* key, const unsigned short*& rKey) const;
  CVString& operator[](const unsigned short* key);
  /// A null text stores the empty string.
  void SetAt(const unsigned short* key, const unsigned short* newValue);
  int RemoveKey(const unsigned short* key);
  void RemoveAll();
  void* GetStartPosition() const;
  // A null rNextPosition (the walk is over) reports nothing.
  void GetNextAssoc(void*& rNextPosition, CVString& rKey, CVString& rValue) const;

  CAssoc** m_pHashTable;
  unsigned int m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeAssoc;
  int m_nBlockSize;
  void* m_pBlockChain;

 private:
  CVMapStringToString(const CVMapStringToString&) = delete;
  CVMapStringToString& operator=(const CVMapStringToString&) = delete;
};

/// 32-bit unsigned key to 32-bit unsigned value.
class VI_EXPORT CVMapULongToULong {
 public:
  struct CAssoc {
    CAssoc* pNext;
    unsigned int nBucket;
    unsigned int key;
    unsigned int value;
  };

  // REQUIRES: nBlockSize >= 1.
  CVMapULongToULong(int nBlockSize = kVMapDefaultBlockSize);
  virtual ~CVMapULongToULong();

  int GetCount() const;
  int IsEmpty() const;
  unsigned int GetHashTableSize() const;
  /// The integer hash of `key`: key >> 4.
  unsigned int HashKey(unsigned int key) const;
  void InitHashTable(unsigned int nHashSize, int bAllocNow = 1);
  int Lookup(unsigned int key, unsigned int& rValue) const;
  /// 1 and the key itself when present.
  int LookupKey(unsigned int key, unsigned int& rKey) const;
  unsigned int& operator[](unsigned int key);
  void SetAt(unsigned int key, unsigned int newValue);
  int RemoveKey(unsigned int key);
  void RemoveAll();
  void* GetStartPosition() const;
  // A null rNextPosition (the walk is over) reports nothing.
  void GetNextAssoc(void*& rNextPosition, unsigned int& rKey, unsigned int& rValue) const;

  CAssoc** m_pHashTable;
  unsigned int m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeAssoc;
  int m_nBlockSize;
  void* m_pBlockChain;

 private:
  CVMapULongToULong(const CVMapULongToULong&) = delete;
  CVMapULongToULong& operator=(const CVMapULongToULong&) = delete;
};

/// UTF-16 string key (copied into the map) to int.
class VI_EXPORT CVMapStringToInt {
 public:
  struct CAssoc {
    CAssoc* pNext;
    unsigned int nBucket;
    CVString key;
    int value;
  };

  // REQUIRES: nBlockSize >= 1.
  CVMapStringToInt(int nBlockSize = kVMapDefaultBlockSize);
  virtual ~CVMapStringToInt();

  int GetCount() const;
  int IsEmpty() const;
  unsigned int GetHashTableSize() const;
  void InitHashTable(unsigned int nHashSize, int bAllocNow = 1);
  int Lookup(const unsigned short* key, int& rValue) const;
  int LookupKey(const unsigned short* key, const unsigned short*& rKey) const;
  int& operator[](const unsigned short* key);
  void SetAt(const unsigned short* key, int newValue);
  int RemoveKey(const unsigned short* key);
  void RemoveAll();
  void* GetStartPosition() const;
  // A null rNextPosition (the walk is over) reports nothing.
  void GetNextAssoc(void*& rNextPosition, CVString& rKey, int& rValue) const;

  CAssoc** m_pHashTable;
  unsigned int m_nHashTableSize;
  int m_nCount;
  CAssoc* m_pFreeAssoc;
  int m_nBlockSize;
  void* m_pBlockChain;

 private:
  CVMapStringToInt(const CVMapStringToInt&) = delete;
  CVMapStringToInt& operator=(const CVMapStringToInt&) = delete;
};

// Layouts the interface fixes (32-bit target): vtable + six 32-bit fields.
#if __SIZEOF_POINTER__ == 4
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define VMAP_LAYOUT_CHECK(M)                                                           \
  static_assert(sizeof(M) == 28, #M " is vtable + six 32-bit fields");                 \
  static_assert(offsetof(M, m_pHashTable) == 4 && offsetof(M, m_nHashTableSize) == 8 &&  \
                    offsetof(M, m_nCount) == 12 && offsetof(M, m_pFreeAssoc) == 16 &&    \
                    offsetof(M, m_nBlockSize) == 20 && offsetof(M, m_pBlockChain) == 24, \
                #M " field order")
VMAP_LAYOUT_CHECK(CVMapWordToPtr);
VMAP_LAYOUT_CHECK(CVMapStringToPtr);
VMAP_LAYOUT_CHECK(CVMapPtrToPtr);
VMAP_LAYOUT_CHECK(CVMapDWordToString);
VMAP_LAYOUT_CHECK(CVMapStringToString);
VMAP_LAYOUT_CHECK(CVMapULongToULong);
VMAP_LAYOUT_CHECK(CVMapStringToInt);
#undef VMAP_LAYOUT_CHECK
static_assert(sizeof(CVMapWordToPtr::CAssoc) == 12, "next, key, value");
static_assert(offsetof(CVMapWordToPtr::CAssoc, key) == 4 &&
                  offsetof(CVMapWordToPtr::CAssoc, value) == 8, "next, key, value");
static_assert(sizeof(CVMapStringToPtr::CAssoc) == 20, "next, bucket, key, value");
static_assert(offsetof(CVMapStringToPtr::CAssoc, key) == 8 &&
                  offsetof(CVMapStringToPtr::CAssoc, value) == 16, "next, bucket, key, value");
static_assert(sizeof(CVMapPtrToPtr::CAssoc) == 12, "next, key, value");
static_assert(sizeof(CVMapDWordToString::CAssoc) == 20, "next, bucket, key, value");
static_assert(offsetof(CVMapDWordToString::CAssoc, value) == 12, "next, bucket, key, value");
static_assert(sizeof(CVMapStringToString::CAssoc) == 24, "next, bucket, key, value");
static_assert(offsetof(CVMapStringToString::CAssoc, value) == 16, "next, bucket, key, value");
static_assert(sizeof(CVMapULongToULong::CAssoc) == 16, "next, bucket, key, value");
static_assert(sizeof(CVMapStringToInt::CAssoc) == 20, "next, bucket, key, value");
static_assert(offsetof(CVMapStringToInt::CAssoc, value) == 16, "next, bucket, key, value");
#pragma GCC diagnostic pop
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VBASE_VMAPSIMPLE_H
