/*
 * Tests a bump allocator through its own bookkeeping as well as the pointers it returns. Requests
 * advance used within the current block, and one that does not fit appends a block to blocks and
 * makes it current. Every test builds its own arena, so no state passes between tests, but within
 * a test the order of requests matters because the expected offsets and block counts depend on
 * earlier ones.
 */
#include "vi/com/util/json/JsonArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace _mirvo_vi {
namespace {

// 4 on 32-bit x86; widened to the node's alignment where that is larger
// (pointers on 64-bit hosts, doubles on 32-bit ARM).
constexpr uintptr_t kSizeWord = alignof(cJSON) > 4 ? alignof(cJSON) : 4;

// Destroy has to do the release because a count precedes the object, so the arena pointer is not
// the start of its allocation. Holding it in a unique_ptr also frees the arena when an ASSERT
// leaves a test early.
struct ArenaDeleter {
  void operator()(JsonArena* a) const { JsonArena::Destroy(a); }
};
using ArenaPtr = std::unique_ptr<JsonArena, ArenaDeleter>;

TEST(JsonArenaTest, StartsEmpty) {
  ArenaPtr arena(JsonArena::Create());
  ASSERT_TRUE(arena);
  EXPECT_EQ(arena->blocks.GetSize(), 0);
  EXPECT_EQ(arena->current, nullptr);
  EXPECT_EQ(arena->used, 0);
  EXPECT_EQ(arena->size, 0);
  // The arena object sits in a counted block of one.
  EXPECT_EQ(reinterpret_cast<const int32_t*>(arena.get())[-1], 1);
}

TEST(JsonArenaTest, ZeroBytesYieldNull) {
  ArenaPtr arena(JsonArena::Create());
  ASSERT_TRUE(arena);
  // Null is also the result of a failed request, so the return value alone does not tell the two
  // apart.
  EXPECT_EQ(arena->Allocate(0), nullptr);
  EXPECT_EQ(arena->blocks.GetSize(), 0);
}

TEST(JsonArenaTest, BumpStepsWithSizeWord) {
  ArenaPtr arena(JsonArena::Create());
  ASSERT_TRUE(arena);
  const struct {
    unsigned int n;
  } cases[] = {{1}, {4}, {5}, {8}, {13}, {40}, {100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const int before = arena->used;
    char* p = static_cast<char*>(arena->Allocate(c.n));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, arena->current + before + kSizeWord);
    uint32_t word;
    std::memcpy(&word, p - kSizeWord, sizeof(word));
    EXPECT_EQ(word, c.n);
    // The size word is added before rounding up to 8. For n = 1 the step is 8 with a 4-byte word
    // and 16 with an 8-byte one; for n = 13 it is 24 with both.
    const int step = static_cast<int>((c.n + kSizeWord + 7) & ~uintptr_t{7});
    if (kSizeWord == 4) {
      EXPECT_EQ(step, static_cast<int>((c.n + 11) & ~7u));
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(cJSON), 0u);
    EXPECT_EQ(arena->used, before + step);
    for (unsigned int i = 0; i < c.n; ++i) ASSERT_EQ(p[i], 0) << i;
    // Dirties the bytes so that an overlapping later request would fail its zero check.
    std::memset(p, 0x5A, c.n);
  }
  EXPECT_EQ(arena->blocks.GetSize(), 1);
  EXPECT_EQ(arena->size, JsonArena::kBlockBytes);
}

TEST(JsonArenaTest, FullBlockStartsANewOne) {
  ArenaPtr arena(JsonArena::Create());
  ASSERT_TRUE(arena);
  // Fill the first block exactly.
  const unsigned int whole = JsonArena::kBlockBytes - static_cast<unsigned int>(kSizeWord);
  char* first = static_cast<char*>(arena->Allocate(whole));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(arena->used, JsonArena::kBlockBytes);
  char* firstBlock = arena->current;
  char* second = static_cast<char*>(arena->Allocate(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(arena->blocks.GetSize(), 2);
  EXPECT_NE(arena->current, firstBlock);
  EXPECT_EQ(arena->blocks[0], firstBlock);
  EXPECT_EQ(arena->blocks[1], arena->current);
}

TEST(JsonArenaTest, OversizeRequestsGetMultiplesOfABlock) {
  const struct {
    unsigned int n;
    int blockBytes;
  } cases[] = {
      {16384, 32768},
      {32768 - static_cast<unsigned int>(kSizeWord), 32768},
      {32768, 49152},
      {100000, 114688},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    ArenaPtr arena(JsonArena::Create());
    ASSERT_TRUE(arena);
    // Opens a first block, so the large request has to add a second.
    ASSERT_NE(arena->Allocate(8), nullptr);
    char* p = static_cast<char*>(arena->Allocate(c.n));
    ASSERT_NE(p, nullptr);
    // The size word counts too: 32768 bytes plus the word pass two units of 16384 and take three,
    // 49152, while 32768 less the word fits two exactly.
    EXPECT_EQ(arena->size, c.blockBytes);
    EXPECT_EQ(arena->blocks.GetSize(), 2);
    p[c.n - 1] = 1;  // the whole request is inside the block
    // The next small request does not fit the rest of a full oversize block
    // only if it is exactly full; either way it is served.
    EXPECT_NE(arena->Allocate(16), nullptr);
  }
}

TEST(JsonArenaTest, ImpossibleSizesFail) {
  ArenaPtr arena(JsonArena::Create());
  ASSERT_TRUE(arena);
  EXPECT_EQ(arena->Allocate(0xFFFFFFFFu), nullptr);
  // Adding a 4-byte size word gives 0x80000000, one past the largest signed 32-bit size; the
  // request above would wrap to a tiny one in 32-bit arithmetic.
  EXPECT_EQ(arena->Allocate(0x7FFFFFFCu), nullptr);
  EXPECT_EQ(arena->blocks.GetSize(), 0);
  // A refused request leaves the arena usable.
  EXPECT_NE(arena->Allocate(1), nullptr);
}

// The reference parser relies on this when its root node cannot be allocated and no arena was
// requested.
TEST(JsonArenaTest, DestroyIgnoresNull) { JsonArena::Destroy(nullptr); }

}  // namespace
}  // namespace _mirvo_vi
