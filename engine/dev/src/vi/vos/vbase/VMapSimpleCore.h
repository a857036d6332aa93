// The one implementation behind the seven hash maps of VMapSimple.h.
//
// MapCore<Map, KeyPolicy, ValuePolicy> works on a map's public fields and its
// CAssoc record; the policies say how keys are hashed, compared, stored and
// reported and how values start and end. Every map member is a one-line
// forward to it. Hidden; thread-compatible like the maps.
//
// Memory:
// - bucket array: a counted block (NewCounted) of m_nHashTableSize heads;
// - association block: one CVMem block of [32-bit byte size][link word]
//   [m_nBlockSize associations]; on 64-bit hosts the link word is aligned to
//   8, so the size word is followed by 4 bytes of padding. m_pBlockChain and
//   every link point at link words. Blocks are zero-filled when allocated;
//   the string members of an association are constructed when it is handed
//   out and destroyed when it returns to the free list.
#ifndef TESSEL_VI_VOS_VBASE_VMAPSIMPLECORE_H
#define TESSEL_VI_VOS_VBASE_VMAPSIMPLECORE_H

#include <cstdint>
#include <cstring>
#include <new>

#include "vi/vos/VCheck.h"
#include "vi/vos/VMem.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"
#include "vi/vos/vbase/VMapSimple.h"

namespace _mirvo_vi {
namespace vmap {

/// Before-start value of the cursor: the all-ones pointer.
inline void* BeforeStart() { return reinterpret_cast<void*>(~static_cast<uintptr_t>(0)); }

/// String hash: h = h * 33 + unit, 32-bit wrap-around; null hashes as empty.
inline unsigned int HashString(const unsigned short* key) {
  unsigned int h = 0;
  if (key != nullptr) {
    for (; *key != 0; ++key) h = h * 33u + *key;
  }
  return h;
}

/// Integer hash: the key's 32-bit value shifted right by 4.
inline unsigned int HashInt(uint32_t key) { return key >> 4; }

// --- Key policies: Arg (as passed), Stored (CAssoc::key), Out (as reported).

struct StringKey {
  using Arg = const unsigned short*;
  using Out = CVString;
  static unsigned int Hash(Arg k) { return HashString(k); }
  static bool Equal(const CVString& stored, Arg k) { return stored.Compare(k) == 0; }
  static void Construct(CVString* s) { ::new (static_cast<void*>(s)) CVString(); }
  static void Destroy(CVString* s) { s->~CVString(); }
  /// False when the copy of a non-empty key could not be allocated.
  static bool Store(CVString& s, Arg k) {
    s = k;
    return k == nullptr || k[0] == 0 || !s.IsEmpty();
  }
  static void Report(const CVString& s, CVString& out) { out = s; }
};

template <class T>
struct IntKey {
  using Arg = T;
  using Out = T;
  static unsigned int Hash(Arg k) { return HashInt(static_cast<uint32_t>(k)); }
  static bool Equal(const T& stored, Arg k) { return stored == k; }
  static void Construct(T* s) { *s = 0; }
  static void Destroy(T*) {}
  static bool Store(T& s, Arg k) {
    s = k;
    return true;
  }
  static void Report(const T& s, T& out) { out = s; }
};

struct PtrKey {
  using Arg = void*;
  using Out = void*;
  static unsigned int Hash(Arg k) {
    return HashInt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k)));
  }
  static bool Equal(void* stored, Arg k) { return stored == k; }
  static void Construct(void** s) { *s = nullptr; }
  static void Destroy(void**) {}
  static bool Store(void*& s, Arg k) {
    s = k;
    return true;
  }
  static void Report(void* s, void*& out) { out = s; }
};

// --- Value policies: how a fresh value starts and how it ends.

template <class T>
struct PlainValue {
  static void Construct(T* v) { *v = T(); }
  static void Destroy(T*) {}
  /// Per-thread slot handed out by operator[] when insertion fails.
  static T& Scratch() {
    static thread_local T slot;
    slot = T();
    return slot;
  }
};

struct StringValue {
  static void Construct(CVString* v) { ::new (static_cast<void*>(v)) CVString(); }
  static void Destroy(CVString* v) { v->~CVString(); }
  static CVString& Scratch() {
    static thread_local CVString slot;
    slot.Empty();
    return slot;
  }
};

template <class Map, class KeyPolicy, class ValuePolicy, bool kStoresBucket>
struct MapCore {
  using Assoc = typename Map::CAssoc;
  using KeyArg = typename KeyPolicy::Arg;
  using Value = decltype(Assoc::value);

  // Bytes before the first association of a block: size word + link word.
  static constexpr std::size_t kLinkOffset = alignof(void*) > 4 ? alignof(void*) : 4;
  static constexpr std::size_t kBlockHeader = kLinkOffset + sizeof(void*);

  static void Construct(Map& m, int nBlockSize) {
    VI_DCHECK(nBlockSize >= 1);
    m.m_pHashTable = nullptr;
    m.m_nHashTableSize = 17;
    m.m_nCount = 0;
    m.m_pFreeAssoc = nullptr;
    m.m_nBlockSize = nBlockSize;
    m.m_pBlockChain = nullptr;
  }

  static void InitHashTable(Map& m, unsigned int nHashSize, int bAllocNow) {
    if (m.m_pHashTable != nullptr) {
      DeleteCounted(m.m_pHashTable);
      m.m_pHashTable = nullptr;
    }
    if (bAllocNow != 0 && static_cast<int>(nHashSize) > 0) {
      m.m_pHashTable = NewCounted<Assoc*>(static_cast<int>(nHashSize));  // null on failure
    }
    m.m_nHashTableSize = nHashSize;
  }

  static unsigned int BucketOf(const Map& m, unsigned int hash) {
    return hash % m.m_nHashTableSize;
  }

  /// The association of `key`, or null. `bucket` receives the key's bucket
  /// when there is a bucket array.
  static Assoc* Find(const Map& m, KeyArg key, unsigned int& bucket) {
    if (m.m_pHashTable == nullptr || m.m_nHashTableSize == 0) return nullptr;
    bucket = BucketOf(m, KeyPolicy::Hash(key));
    for (Assoc* a = m.m_pHashTable[bucket]; a != nullptr; a = a->pNext) {
      if (KeyPolicy::Equal(a->key, key)) return a;
    }
    return nullptr;
  }

  static Assoc* Find(const Map& m, KeyArg key) {
    unsigned int bucket = 0;
    return Find(m, key, bucket);
  }

  /// Pops a free association, allocating a block when the free list is
  /// empty. Null when the block cannot be allocated.
  static Assoc* NewAssoc(Map& m) {
    if (m.m_pFreeAssoc == nullptr) {
      const int n = m.m_nBlockSize > 0 ? m.m_nBlockSize : 1;
      const long long bytes =
          static_cast<long long>(kBlockHeader) + static_cast<long long>(n) * sizeof(Assoc);
      if (bytes > 0x7FFFFFFFLL) return nullptr;
      char* block = static_cast<char*>(
          CVMem::Allocate(static_cast<unsigned int>(bytes), VTEMPL_FILE, VTEMPL_MAP_NODE_LINE));
      if (block == nullptr) return nullptr;
      std::memset(block, 0, static_cast<std::size_t>(bytes));
      const uint32_t size32 = static_cast<uint32_t>(bytes);
      std::memcpy(block, &size32, sizeof(size32));
      void** link = reinterpret_cast<void**>(block + kLinkOffset);
      *link = m.m_pBlockChain;
      m.m_pBlockChain = link;
      // Pushed last to first, so the block's first association goes out first.
      Assoc* first = reinterpret_cast<Assoc*>(block + kBlockHeader);
      for (int i = n - 1; i >= 0; --i) {
        first[i].pNext = m.m_pFreeAssoc;
        m.m_pFreeAssoc = first + i;
      }
    }
    Assoc* a = m.m_pFreeAssoc;
    m.m_pFreeAssoc = a->pNext;
    ++m.m_nCount;
    a->pNext = nullptr;
    if constexpr (kStoresBucket) a->nBucket = 0;
    KeyPolicy::Construct(&a->key);
    ValuePolicy::Construct(&a->value);
    return a;
  }

  static void ReleaseMembers(Assoc* a) {
    KeyPolicy::Destroy(&a->key);
    ValuePolicy::Destroy(&a->value);
  }

  /// Returns an unlinked association to the head of the free list.
  static void FreeAssoc(Map& m, Assoc* a) {
    ReleaseMembers(a);
    a->pNext = m.m_pFreeAssoc;
    m.m_pFreeAssoc = a;
    --m.m_nCount;
  }

  /// The value slot of `key`, inserting an association at the head of its
  /// bucket when absent. Null when memory for the insertion is lacking.
  static Value* Slot(Map& m, KeyArg key) {
    unsigned int bucket = 0;
    if (Assoc* a = Find(m, key, bucket)) return &a->value;
    if (m.m_pHashTable == nullptr) {
      InitHashTable(m, m.m_nHashTableSize, 1);
      if (m.m_pHashTable == nullptr) return nullptr;
      bucket = BucketOf(m, KeyPolicy::Hash(key));
    }
    Assoc* a = NewAssoc(m);
    if (a == nullptr) return nullptr;
    if constexpr (kStoresBucket) a->nBucket = bucket;
    if (!KeyPolicy::Store(a->key, key)) {  // no memory for the key's copy
      FreeAssoc(m, a);
      return nullptr;
    }
    a->pNext = m.m_pHashTable[bucket];
    m.m_pHashTable[bucket] = a;
    return &a->value;
  }

  static Value& SlotOrScratch(Map& m, KeyArg key) {
    Value* v = Slot(m, key);
    return v != nullptr ? *v : ValuePolicy::Scratch();
  }

  static int RemoveKey(Map& m, KeyArg key) {
    if (m.m_pHashTable == nullptr || m.m_nHashTableSize == 0) return 0;
    Assoc** link = &m.m_pHashTable[BucketOf(m, KeyPolicy::Hash(key))];
    for (Assoc* a = *link; a != nullptr; link = &a->pNext, a = a->pNext) {
      if (!KeyPolicy::Equal(a->key, key)) continue;
      *link = a->pNext;
      FreeAssoc(m, a);
      if (m.m_nCount == 0) RemoveAll(m);
      return 1;
    }
    return 0;
  }

  static void RemoveAll(Map& m) {
    if (m.m_pHashTable != nullptr) {
      for (unsigned int b = 0; b < m.m_nHashTableSize; ++b) {
        for (Assoc* a = m.m_pHashTable[b]; a != nullptr; a = a->pNext) ReleaseMembers(a);
      }
      DeleteCounted(m.m_pHashTable);
      m.m_pHashTable = nullptr;
    }
    m.m_nCount = 0;
    m.m_pFreeAssoc = nullptr;
    void* link = m.m_pBlockChain;
    while (link != nullptr) {
      void* previous = *static_cast<void**>(link);
      CVMem::Deallocate(static_cast<char*>(link) - kLinkOffset);
      link = previous;
    }
    m.m_pBlockChain = nullptr;
  }

  static void* GetStartPosition(const Map& m) {
    return m.m_nCount == 0 ? nullptr : BeforeStart();
  }

  static Assoc* FirstFrom(const Map& m, unsigned int bucket) {
    for (unsigned int b = bucket; b < m.m_nHashTableSize; ++b) {
      if (m.m_pHashTable[b] != nullptr) return m.m_pHashTable[b];
    }
    return nullptr;
  }

  /// Returns the association at the cursor and advances the cursor; null
  /// (outputs untouched) for a null cursor, or a before-start cursor on a map
  /// without buckets. A cursor kept across RemoveKey/RemoveAll is stale and
  /// breaks the caller's contract.
  static const Assoc* Next(const Map& m, void*& pos) {
    const Assoc* a;
    if (pos == nullptr) return nullptr;  // walk already over: nothing to report
    if (pos == BeforeStart()) {
      a = m.m_pHashTable != nullptr ? FirstFrom(m, 0) : nullptr;
      if (a == nullptr) {
        pos = nullptr;
        return nullptr;
      }
    } else {
      a = static_cast<const Assoc*>(pos);
    }
    const Assoc* next = a->pNext;
    if (next == nullptr) {
      unsigned int bucket;
      if constexpr (kStoresBucket) {
        bucket = a->nBucket;
      } else {
        bucket = BucketOf(m, KeyPolicy::Hash(a->key));
      }
      next = FirstFrom(m, bucket + 1);
    }
    pos = const_cast<Assoc*>(next);
    return a;
  }
};

}  // namespace vmap
}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VBASE_VMAPSIMPLECORE_H
