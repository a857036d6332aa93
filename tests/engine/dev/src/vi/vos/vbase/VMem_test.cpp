/*
 * Checks the allocator's refusals, its normal path and its testing hooks for failing heap calls
 * and recording requests. The hooks act on state shared between tests, so each test that turns one
 * on turns it off again, either by a call or by leaving a scope.
 */
#include "vi/vos/VMem.h"

#include <gtest/gtest.h>

#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

TEST(CVMemTest, RefusesZeroAndNegativeSizes) {
  EXPECT_EQ(CVMem::Allocate(0, __FILE__, __LINE__), nullptr);
  // This value and the next have the top bit set, so read as signed 32-bit sizes they are
  // negative.
  EXPECT_EQ(CVMem::Allocate(0x80000000u, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(CVMem::Allocate(0xFFFFFFFFu, __FILE__, __LINE__), nullptr);
  CVMem::Deallocate(nullptr);
}

TEST(CVMemTest, GlobalAllocateIsAlwaysNull) {
  for (unsigned n : {0u, 1u, 16u, 1u << 20}) EXPECT_EQ(CVMem::GlobalAllocate(n), nullptr);
}

TEST(CVMemTest, AllocatesWritableBlocks) {
  void* p = CVMem::Allocate(16, __FILE__, __LINE__);
  ASSERT_NE(p, nullptr);
  p = CVMem::Reallocate(p, 4096);
  ASSERT_NE(p, nullptr);
  static_cast<char*>(p)[4095] = 1;
  CVMem::Deallocate(p);
}

TEST(CVMemTest, FailNthHeapCallOnce) {
  CVMemFailNthAllocationForTesting(2);
  void* first = CVMem::Allocate(8, __FILE__, __LINE__);
  // Counting covers calls that reach the heap: first is call 1, this refusal is skipped, second is
  // call 2 and fails, third is call 3. The failed call is included in the total of 3.
  EXPECT_EQ(CVMem::Allocate(0, __FILE__, __LINE__), nullptr);  // refused: not a heap call
  void* second = CVMem::Allocate(8, __FILE__, __LINE__);
  void* third = CVMem::Allocate(8, __FILE__, __LINE__);
  EXPECT_EQ(CVMemHeapCallsForTesting(), 3);
  CVMemFailNthAllocationForTesting(0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  CVMem::Deallocate(first);
  CVMem::Deallocate(third);
}

TEST(CVMemTest, PersistentFailureAndReallocateKeepsBlock) {
  void* p = CVMem::Allocate(16, __FILE__, __LINE__);
  ASSERT_NE(p, nullptr);
  static_cast<char*>(p)[15] = 7;
  {
    // From the first heap call on, each one fails until this object leaves the scope.
    CVMemFailureScopeForTesting fail(1, true);
    // The result is not assigned to p: a failed resize returns null but leaves the old block
    // allocated, and p is still needed to read and free it.
    EXPECT_EQ(CVMem::Reallocate(p, 64), nullptr);
    EXPECT_EQ(CVMem::Allocate(1, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(CVMem::Reallocate(nullptr, 4), nullptr);
  }
  EXPECT_EQ(static_cast<char*>(p)[15], 7);  // still valid after the failed resize
  void* q = CVMem::Allocate(1, __FILE__, __LINE__);
  EXPECT_NE(q, nullptr);
  CVMem::Deallocate(q);
  CVMem::Deallocate(p);
}

TEST(CVMemTest, RecordsTheLastRequestOnlyWhenAsked) {
  void* a = CVMem::Allocate(24, "x/file", 7);
  EXPECT_EQ(CVMemLastRequestForTesting().file, nullptr);
  CVMemRecordRequestsForTesting(true);
  void* b = CVMem::Allocate(40, VMEM_FILE, VMEM_LINE);
  // The request is copied out before recording is switched off.
  const CVMemRequestForTesting req = CVMemLastRequestForTesting();
  CVMemRecordRequestsForTesting(false);
  EXPECT_EQ(req.size, 40u);
  EXPECT_STREQ(req.file, "engine/dev/inc/vi/vos/VMem");
  EXPECT_EQ(req.line, 53);
  CVMem::Deallocate(a);
  CVMem::Deallocate(b);
}

}  // namespace
}  // namespace _mirvo_vi
