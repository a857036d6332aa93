// JsonArena: the bump allocator behind arena-mode parses. Every node and
// string of such a tree is carved from 16 KB blocks, each allocation
// zero-filled (or written whole by its caller) as it is handed out; nothing
// is freed individually, the whole arena goes at once (Destroy).
//
// Owned by the root node of its tree. Thread-compatible.
#ifndef TESSEL_VI_COM_UTIL_JSON_JSONARENA_H
#define TESSEL_VI_COM_UTIL_JSON_JSONARENA_H

#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {

struct JsonArena {
  /// Size of an ordinary block; larger requests get a block of the smallest
  /// multiple of it that holds them.
  static constexpr int kBlockBytes = 16384;

  /// A new empty arena in a counted block of one; null when out of memory.
  static JsonArena* Create();
  /// Releases every block, the block array and the arena object. Null is
  /// ignored.
  static void Destroy(JsonArena* arena);

  /// Returns `n` zeroed bytes, preceded in the block by a size word holding
  /// `n`; the request takes (n + 11) & ~7 bytes of the current block on
  /// 32-bit x86 (where nodes need more than 4-byte alignment the size slot
  /// widens to it). Null for n == 0 or when a new block cannot be allocated.
  /// The result is valid until Destroy.
  void* Allocate(unsigned int n);

  /// As Allocate, but the `n` bytes hold whatever the block held: for
  /// callers that write every one of them (the parser's nodes and texts),
  /// which keeps the zero-filling of every byte handed out to a single
  /// write instead of a pass over each whole block first.
  void* AllocateUnfilled(unsigned int n) {
    // The common case inline: room left in the current block.
    const unsigned long long step = (static_cast<unsigned long long>(n) + kSizeWordBytes + 7) & ~7ull;
    if (n != 0 && current != nullptr && static_cast<unsigned long long>(used) + step <=
                                            static_cast<unsigned long long>(size)) {
      char* slot = current + used;
      const unsigned int sizeWord = n;
      __builtin_memcpy(slot, &sizeWord, sizeof(sizeWord));
      used += static_cast<int>(step);
      return slot + kSizeWordBytes;
    }
    return AllocateInNewBlock(n);
  }

  /// As AllocateUnfilled, but only from the current block and only when at
  /// least `span` bytes from the result on lie inside it, which the caller
  /// may write (the bytes past `n` belong to no request yet); null, with
  /// nothing taken, otherwise. REQUIRES: n > 0.
  char* AllocateUnfilledWithin(unsigned int n, unsigned int span) {
    const unsigned long long step = (static_cast<unsigned long long>(n) + kSizeWordBytes + 7) & ~7ull;
    const unsigned long long room = static_cast<unsigned long long>(size) - static_cast<unsigned long long>(used);
    if (current == nullptr || step > room || kSizeWordBytes + static_cast<unsigned long long>(span) > room) {
      return nullptr;
    }
    char* slot = current + used;
    const unsigned int sizeWord = n;
    __builtin_memcpy(slot, &sizeWord, sizeof(sizeWord));
    used += static_cast<int>(step);
    return slot + kSizeWordBytes;
  }

  /// AllocateUnfilled when the current block cannot hold the request (or
  /// there is none): starts a new block.
  void* AllocateInNewBlock(unsigned int n);

  /// Bytes in front of each allocation holding its size: the 4-byte size
  /// word, widened where nodes need more alignment (pointers on 64-bit
  /// hosts, the node's double on 32-bit ARM), so that every node stays
  /// aligned (slots advance in multiples of 8 from a block start the heap
  /// aligns).
  static constexpr unsigned int kSizeWordBytes = alignof(cJSON) > 4 ? alignof(cJSON) : 4;

  CVArray<char*, char*> blocks;  ///< every block, in allocation order
  int used;                      ///< bytes used in `current`
  int size;                      ///< bytes in `current`
  char* current;                 ///< block being carved, or null
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(JsonArena) == 36, "block array plus three 32-bit fields");
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_JSON_JSONARENA_H
