// JsonArena: bump allocation inside 16 KB blocks.
#include "JsonArena.h"

#include <cstdint>
#include <cstring>

#include "vi/vos/VMem.h"

namespace _mirvo_vi {

namespace {

constexpr const char* kArenaFile = "engine/dev/src/vi/com/util/json/JsonArena";

constexpr uint64_t kSizeWordBytes = JsonArena::kSizeWordBytes;
static_assert(kSizeWordBytes <= 8, "slots advance in multiples of 8");

constexpr uint64_t kMaxBlockBytes = 0x7FFFFFFF;

}  // namespace

JsonArena* JsonArena::Create() {
  // NewCounted zero-fills and constructs: empty block array, no block yet.
  return NewCounted<JsonArena>(1);
}

void JsonArena::Destroy(JsonArena* arena) {
  if (arena == nullptr) return;
  for (int i = 0; i < arena->blocks.GetSize(); ++i) CVMem::Deallocate(arena->blocks[i]);
  DeleteCounted(arena);
}

void* JsonArena::Allocate(unsigned int n) {
  void* bytes = AllocateUnfilled(n);
  if (bytes != nullptr) std::memset(bytes, 0, n);
  return bytes;
}

void* JsonArena::AllocateInNewBlock(unsigned int n) {
  if (n == 0) return nullptr;
  const uint64_t step = (static_cast<uint64_t>(n) + kSizeWordBytes + 7) & ~uint64_t{7};
  if (step > kMaxBlockBytes) return nullptr;
  if (current == nullptr || static_cast<uint64_t>(used) + step > static_cast<uint64_t>(size)) {
    // Start a new block; the rest of the old one is never used.
    uint64_t bytes = kBlockBytes;
    if (step > bytes) bytes = (step + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
    if (bytes > kMaxBlockBytes) return nullptr;
    char* block = static_cast<char*>(
        CVMem::Allocate(static_cast<unsigned int>(bytes), kArenaFile, __LINE__));
    if (block == nullptr) return nullptr;
    const int before = blocks.GetSize();
    blocks.Add(block);
    if (blocks.GetSize() != before + 1) {
      // The block could not be recorded, so Destroy would never free it.
      CVMem::Deallocate(block);
      return nullptr;
    }
    current = block;
    size = static_cast<int>(bytes);
    used = 0;
  }
  char* slot = current + used;
  const uint32_t sizeWord = n;
  std::memcpy(slot, &sizeWord, sizeof(sizeWord));
  used += static_cast<int>(step);
  return slot + kSizeWordBytes;
}

}  // namespace _mirvo_vi
