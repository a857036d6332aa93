/*
 * Exercises per-thread storage keyed by address, the growable scratch buffer built on it, and the
 * error slot of CVException. The storage tests pass RecordDtor as the destructor and read the
 * order of its calls from a journal. Keys are static chars used for their addresses alone. Values
 * destroyed at thread exit are checked after join, when the thread's cleanup has finished.
 */
#include "vi/vos/VTls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace _mirvo_vi {
namespace {

// Records destructor calls as "name:value" entries, in call order.
struct Journal {
  std::vector<std::string> calls;
};
// Starts as null in every new thread, so destructors run at the exit of a spawned thread write to
// g_exitJournal instead.
thread_local Journal* t_journal = nullptr;
Journal g_exitJournal;  // written by a thread that has ended before it is read

// Reads the int behind the pointer, so a registered value must still be alive when its destructor
// runs. A value of 10 is recorded as "10".
void RecordDtor(void* value) {
  Journal* j = t_journal != nullptr ? t_journal : &g_exitJournal;
  j->calls.push_back(std::to_string(*static_cast<int*>(value)));
}

TEST(TlsTest, UnsetKeyIsNullAlsoInFreshThread) {
  static char key;
  EXPECT_EQ(__tls::get(&key), nullptr);
  // Starts out non-null, so a null afterwards proves that the thread really stored its result.
  void* seen = &key;
  std::thread([&] { seen = __tls::get(&key); }).join();
  EXPECT_EQ(seen, nullptr);
}

TEST(TlsTest, ReplaceAndEraseCallDestructorOnce) {
  static char key;
  Journal journal;
  t_journal = &journal;
  int first = 1, second = 2;
  EXPECT_EQ(__tls::set(&key, &first, RecordDtor), 1);
  EXPECT_EQ(__tls::get(&key), &first);
  EXPECT_TRUE(journal.calls.empty());

  // Replacing a value destroys the old one, not the new one, hence the entry "1".
  EXPECT_EQ(__tls::set(&key, &second, RecordDtor), 1);
  EXPECT_EQ(journal.calls, std::vector<std::string>({"1"}));
  EXPECT_EQ(__tls::get(&key), &second);

  // Storing null erases the entry and destroys the value it held.
  EXPECT_EQ(__tls::set(&key, nullptr, RecordDtor), 1);
  EXPECT_EQ(journal.calls, std::vector<std::string>({"1", "2"}));
  EXPECT_EQ(__tls::get(&key), nullptr);

  // Erasing a missing key and a null destructor are both quiet.
  EXPECT_EQ(__tls::set(&key, nullptr, RecordDtor), 1);
  EXPECT_EQ(__tls::set(&key, &first, nullptr), 1);
  EXPECT_EQ(__tls::set(&key, nullptr, nullptr), 1);
  EXPECT_EQ(journal.calls.size(), 2u);
  // The journal is a local variable, so the thread's pointer to it must not outlive this test.
  t_journal = nullptr;
}

TEST(TlsTest, ThreadExitDestroysInAscendingKeyOrder) {
  static char keys[3];
  g_exitJournal.calls.clear();
  // Static, so the values are still there when the destructors run after the thread's lambda has
  // returned.
  static int values[3] = {10, 11, 12};
  std::thread([&] {
    // Inserted out of order; destruction must follow key addresses.
    __tls::set(&keys[2], &values[2], RecordDtor);
    __tls::set(&keys[0], &values[0], RecordDtor);
    __tls::set(&keys[1], &values[1], nullptr);  // removed without a call
    EXPECT_TRUE(g_exitJournal.calls.empty());
  }).join();
  EXPECT_EQ(g_exitJournal.calls, std::vector<std::string>({"10", "12"}));
}

TEST(TlsTest, ValuesArePerThread) {
  static char key;
  int mine = 7;
  __tls::set(&key, &mine, nullptr);
  void* other = &key;
  std::thread([&] {
    int theirs = 8;
    __tls::set(&key, &theirs, nullptr);
    other = __tls::get(&key);
    EXPECT_EQ(other, &theirs);
    // theirs is about to go out of scope, so its entry is removed first.
    __tls::set(&key, nullptr, nullptr);
  }).join();
  EXPECT_EQ(__tls::get(&key), &mine);
  __tls::set(&key, nullptr, nullptr);
}

TEST(SharedBufferTest, DefaultKeyIsSetAtLoad) { EXPECT_NE(CBVDBBuffer::DefaultSharedKey, nullptr); }

TEST(SharedBufferTest, OnePerThreadAndKey) {
  CBVDBBuffer* a = CBVDBBuffer::GetTLSSharedBuffer(CBVDBBuffer::DefaultSharedKey);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CBVDBBuffer::GetTLSSharedBuffer(CBVDBBuffer::DefaultSharedKey), a);
  EXPECT_EQ(a->GetData(), nullptr);
  static char privateKey;
  CBVDBBuffer* mine = CBVDBBuffer::GetTLSSharedBuffer(&privateKey);
  EXPECT_NE(mine, a);

  CBVDBBuffer* other[2] = {nullptr, nullptr};
  std::thread([&] {
    other[0] = CBVDBBuffer::GetTLSSharedBuffer(CBVDBBuffer::DefaultSharedKey);
    other[1] = CBVDBBuffer::GetTLSSharedBuffer(CBVDBBuffer::DefaultSharedKey);
    // Scratch memory of a thread is released with the thread.
    ASSERT_NE(other[0], nullptr);
    EXPECT_NE(other[0]->GetBytes(100, 0), nullptr);
  }).join();
  // The thread has ended and its buffers with it, so from here on these pointers may be compared
  // but not dereferenced.
  EXPECT_NE(other[0], nullptr);
  EXPECT_EQ(other[0], other[1]);
  EXPECT_NE(other[0], a);
}

TEST(BufferTest, StartsEmpty) {
  CBVDBBuffer b;
  EXPECT_EQ(b.GetData(), nullptr);
  EXPECT_EQ(b.GetSize(), 0u);
  EXPECT_EQ(b.GetUsed(), 0u);
  b.Release();
  EXPECT_EQ(b.GetData(), nullptr);
}

TEST(BufferTest, GetBytes) {
  CBVDBBuffer b;
  // A request for 0 bytes returns null and allocates nothing, even with extra room asked for.
  EXPECT_EQ(b.GetBytes(0, 5), nullptr);
  EXPECT_EQ(b.GetSize(), 0u);
  char* p = b.GetBytes(10, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, b.GetData());
  EXPECT_EQ(b.GetSize(), 10u);
  // Fits: same block.
  EXPECT_EQ(b.GetBytes(10, 0), p);
  // Grows to used + n + extra and keeps the block's start when used is 0.
  b.used = 4;
  std::memcpy(p, "abcd", 4);
  // 4 used + 8 requested = 12 exceeds the size of 10, so the buffer grows to 4 + 8 + 3 = 15. The
  // result points behind the used part, and used itself stays 4: advancing it is up to the caller.
  char* q = b.GetBytes(8, 3);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(b.GetSize(), 15u);
  EXPECT_EQ(q, b.GetData() + 4);
  EXPECT_EQ(std::memcmp(b.GetData(), "abcd", 4), 0);
  EXPECT_EQ(b.GetUsed(), 4u);
  // A size that overflows 32 bits is refused and leaves the buffer as it was.
  char* before = b.GetData();
  // In 32 bits 4 + 0xFFFFFFFF wraps to 3, which would seem to fit the 15 bytes. The next call
  // wraps to 88, which would look like a modest growth.
  EXPECT_EQ(b.GetBytes(0xFFFFFFFFu, 0), nullptr);
  EXPECT_EQ(b.GetBytes(100, 0xFFFFFFF0u), nullptr);
  EXPECT_EQ(b.GetData(), before);
  EXPECT_EQ(b.GetSize(), 15u);
}

TEST(BufferTest, AllocateKeepsLargerBlockAndZeroes) {
  CBVDBBuffer b;
  char* p = b.Allocate(16, false);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x5A, 16);
  // Set to a nonzero value to show that Allocate resets it, unlike GetBytes, which appends after
  // it.
  b.used = 9;
  EXPECT_EQ(b.Allocate(8, true), p);
  EXPECT_EQ(b.GetSize(), 16u);
  EXPECT_EQ(b.GetUsed(), 0u);
  // Zeroing covers the 8 requested bytes; the rest of the kept 16-byte block still holds the old
  // pattern.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0) << i;
  for (int i = 8; i < 16; ++i) EXPECT_EQ(p[i], 0x5A) << i;
  // Larger request: a new block of exactly that size.
  ASSERT_NE(b.Allocate(100, true), nullptr);
  EXPECT_EQ(b.GetSize(), 100u);
  // Allocation failure (size beyond the facade's range) releases everything.
  EXPECT_EQ(b.Allocate(0x80000000u, false), nullptr);
  // The old 100-byte block is gone too, whereas a refused GetBytes leaves the buffer intact.
  EXPECT_EQ(b.GetData(), nullptr);
  EXPECT_EQ(b.GetSize(), 0u);
}

TEST(BufferTest, InitAndRelease) {
  CBVDBBuffer b;
  EXPECT_TRUE(b.Init(32));
  EXPECT_EQ(b.GetSize(), 32u);
  for (unsigned i = 0; i < 32; ++i) EXPECT_EQ(b.GetData()[i], 0);
  b.Release();
  EXPECT_EQ(b.GetData(), nullptr);
  EXPECT_EQ(b.GetSize(), 0u);
  EXPECT_FALSE(b.Init(0x80000000u));
}

}  // namespace
}  // namespace _mirvo_vi

namespace _mirvo_vi {
namespace {

TEST(CVExceptionTest, ErrorSlotLifecycle) {
  // Cleanup has to tolerate being called without a slot.
  CVException::Cleanup();  // nothing to do
  EXPECT_EQ(CVException::SlotForTesting(), nullptr);
  CVException::Init();
  CVErrorInfo* slot = CVException::SlotForTesting();
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->text.IsEmpty());
  EXPECT_TRUE(slot->module.IsEmpty());
  EXPECT_TRUE(slot->file.IsEmpty());
  EXPECT_EQ(slot->line, 0u);
  // A second Init must not replace the slot, or pointers obtained earlier would dangle.
  CVException::Init();  // already there: kept
  EXPECT_EQ(CVException::SlotForTesting(), slot);
  CVException::Cleanup();
  EXPECT_EQ(CVException::SlotForTesting(), nullptr);
}

TEST(CVExceptionTest, ReportingIsInert) {
  CVException::Init();
  char text[] = "boom";
  CVException::SetLastError(CVString("a"), "vi/vos/vsi/VFile", "file", 1);
  CVException::SetLastError(text, "m", "f", 2);
  CVException::SetLastError("literal", "m", "f", 2);
  CVException::SetLastError(CVString("a"), CVString("b"), CVString("c"), 3);
  CVErrorInfo info;
  info.text = "x";
  info.line = 4;
  CVException::SetLastError(info);
  // After five reports the error code is still 0 and the slot's text empty: SetLastError accepts
  // its arguments and records nothing.
  EXPECT_EQ(CVException::GetLastError(), 0);
  EXPECT_TRUE(CVException::SlotForTesting()->text.IsEmpty());
  int block = 0;
  EXPECT_EQ(CVException::RegisterMemoryLeak(&block, 4, "f", 5), 0);
  EXPECT_EQ(CVException::UnregisterMemoryLeak(&block), 0);
  // The slot outlives a test unless it is released here.
  CVException::Cleanup();
}

}  // namespace
}  // namespace _mirvo_vi
