// Allocation failures: every heap call a JSON operation makes is failed in
// turn; the operation must report failure and leave nothing behind (the
// sanitize lane's leak check confirms the latter).
#include <gtest/gtest.h>

#include <string>

#include "cJSONTestUtil.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace json_test {
namespace {

const char kDocument[] =
    "{\"name\":\"\xD6\xD0\\u4E2D\",\"list\":[1,2.5,\"x\",{\"deep\":[true,null]}],"
    "\"big\":\"" "0123456789012345678901234567890123456789012345678901234567890123456789" "\"}";

// Heap calls made by `op` when nothing fails.
template <class Op>
int CountHeapCalls(Op op) {
  // Zero lets every call succeed. This has to come before op, because the count read afterwards is
  // taken as op's own.
  CVMemFailNthAllocationForTesting(0);
  op();
  return CVMemHeapCallsForTesting();
}

TEST(cJSONFailureTest, ParseReleasesEverythingOnEachFailure) {
  for (int mode : {kHeap, kArena}) {
    SCOPED_TRACE(mode == kArena ? "arena" : "heap");
    // Counted separately for each mode, since heap and arena parsing need not make the same number
    // of calls. Deleting the result keeps the counting pass itself from leaking.
    const int calls = CountHeapCalls([mode] { cJSON_Delete(cJSON_Parse(kDocument, mode)); });
    ASSERT_GT(calls, 0);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(n);
      // The same parse repeats the same calls, so each n from 1 to calls is sure to strike. A
      // parse that carried on after a failure would return a tree and fail the check.
      CVMemFailureScopeForTesting fail(n);
      EXPECT_EQ(cJSON_Parse(kDocument, mode), nullptr);
    }
  }
}

TEST(cJSONFailureTest, ArenaParseNeedingManyBlocks) {
  std::string text = "[";
  for (int i = 0; i < 2000; ++i) text += "\"some string item\",";
  text += "0]";
  const int calls = CountHeapCalls([&] { cJSON_Delete(cJSON_Parse(text.c_str(), kArena)); });
  // More than three calls shows that the arena had to grow, so the loop also fails later blocks,
  // when earlier ones are already filled and must be released.
  ASSERT_GT(calls, 3);
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    CVMemFailureScopeForTesting fail(n);
    EXPECT_EQ(cJSON_Parse(text.c_str(), kArena), nullptr);
  }
}

TEST(cJSONFailureTest, PrintReturnsNullOnEachFailure) {
  JsonPtr root = Parse(kDocument, kHeap);
  ASSERT_TRUE(root);
  for (char* (*print)(cJSON*) : {cJSON_Print, cJSON_Print_Format}) {
    // The tree is parsed beforehand, so only the printer's own calls are counted and failed.
    const int calls = CountHeapCalls([&] { CVMem::Deallocate(print(root.get())); });
    ASSERT_GT(calls, 0);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(n);
      CVMemFailureScopeForTesting fail(n);
      EXPECT_EQ(print(root.get()), nullptr);
    }
  }
}

TEST(cJSONFailureTest, CreationFailures) {
  {
    CVMemFailureScopeForTesting fail(1);
    EXPECT_EQ(cJSON_CreateObject(), nullptr);
  }
  {
    CVMemFailureScopeForTesting fail(1);
    EXPECT_EQ(cJSON_CreateNumber(1), nullptr);
  }
  {
    // The node exists; its copy of the text could not be made.
    CVMemFailureScopeForTesting fail(2);
    JsonPtr s(cJSON_CreateString("abc"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->textValue, nullptr);
  }
  int ints[] = {1, 2, 3, 4};
  const char* texts[] = {"a", "b", "c"};
  // Four ints need five nodes, and three strings need four nodes plus three text copies, so each n
  // from 1 to 4 falls inside both builds. Unlike a single string node, an array is given up as a
  // whole.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    {
      CVMemFailureScopeForTesting fail(n);
      EXPECT_EQ(cJSON_CreateIntArray(ints, 4), nullptr);  // no partial array
    }
    {
      CVMemFailureScopeForTesting fail(n);
      EXPECT_EQ(cJSON_CreateStringArray(texts, 3), nullptr);
    }
  }
}

TEST(cJSONFailureTest, AddItemToObjectWithoutNameCopyDropsTheItem) {
  JsonPtr object(cJSON_CreateObject());
  ASSERT_TRUE(object);
  // Created before the failure is armed, so that the first call to fail is the copy of the key
  // inside the add.
  cJSON* item = cJSON_CreateString("value");
  ASSERT_TRUE(item);
  {
    CVMemFailureScopeForTesting fail(1);
    cJSON_AddItemToObject(object.get(), "key", item);  // item released
  }
  EXPECT_EQ(object->child, nullptr);
  // Printed after the scope has ended, because printing needs the heap too. The object stays
  // usable after the failed add.
  EXPECT_EQ(Print(object.get()), "{}");
}

}  // namespace
}  // namespace json_test
}  // namespace _mirvo_vi
