#include "vi/vos/VMem.h"

#include <gtest/gtest.h>

namespace _mirvo_vi {
namespace {

TEST(CVMemTest, RefusesZeroAndNegativeSizes) {
  EXPECT_EQ(CVMem::Allocate(0, __FILE__, __LINE__), nullptr);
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

}  // namespace
}  // namespace _mirvo_vi
