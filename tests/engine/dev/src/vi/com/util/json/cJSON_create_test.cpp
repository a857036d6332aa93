/*
 * Builds JSON trees through the create and add calls and checks their fields, links, printed text
 * and release. Most tests hold the root in a JsonPtr and pass raw child pointers to it; once
 * added, a child belongs to the root and must not be deleted separately. Parsed trees stand in
 * where heap and arena nodes differ. Tests that end in deletion assert nothing about memory and
 * depend on a leak check during the run.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "cJSONTestUtil.h"
#include "vi/com/util/json/cJSON.h"

namespace _mirvo_vi {
namespace json_test {
namespace {

// With 4-byte pointers the double fills bytes 0 to 7 and eight 4-byte fields follow without
// padding: 8 + 8 * 4 = 40. Inserting or reordering a field breaks the build here rather than at
// run time.
TEST(cJSONCreateTest, NodeLayout) {
  static_assert(offsetof(cJSON, numberValue) == 0, "");
#if __SIZEOF_POINTER__ == 4
  static_assert(sizeof(cJSON) == 40, "");
  static_assert(offsetof(cJSON, next) == 8, "");
  static_assert(offsetof(cJSON, prev) == 12, "");
  static_assert(offsetof(cJSON, child) == 16, "");
  static_assert(offsetof(cJSON, type) == 20, "");
  static_assert(offsetof(cJSON, textValue) == 24, "");
  static_assert(offsetof(cJSON, intValue) == 28, "");
  static_assert(offsetof(cJSON, name) == 32, "");
  static_assert(offsetof(cJSON, arena) == 36, "");
#endif
}

TEST(cJSONCreateTest, TypedNodesAreZeroed) {
  const struct {
    cJSON* (*make)();
    int type;
  } cases[] = {
      {cJSON_CreateNull, cJSON_NULL},   {cJSON_CreateTrue, cJSON_True},
      {cJSON_CreateFalse, cJSON_False}, {cJSON_CreateArray, cJSON_Array},
      {cJSON_CreateObject, cJSON_Object},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    JsonPtr n(c.make());
    ASSERT_TRUE(n);
    EXPECT_EQ(n->type, c.type);
    EXPECT_EQ(n->intValue, 0);  // a created True holds 0, unlike a parsed one
    EXPECT_EQ(n->numberValue, 0.0);
    EXPECT_EQ(n->next, nullptr);
    EXPECT_EQ(n->prev, nullptr);
    EXPECT_EQ(n->child, nullptr);
    EXPECT_EQ(n->textValue, nullptr);
    EXPECT_EQ(n->name, nullptr);
    EXPECT_EQ(n->arena, nullptr);
  }
}

// numberValue keeps the double unchanged, while intValue drops the fraction, so -2.9 gives -2 and
// not -3. The fraction goes before the range matters: 2147483647.9 still fits. A value outside int
// gives INT32_MIN whatever its sign, so 1e10 turns negative.
TEST(cJSONCreateTest, NumbersTruncateTowardZero) {
  const struct {
    double v;
    int expected;
  } cases[] = {{2.9, 2},           {-2.9, -2},       {0.0, 0},
               {2147483647.9, 2147483647}, {-2147483648.9, INT32_MIN},
               {1e10, INT32_MIN},  {-1e10, INT32_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    JsonPtr n(cJSON_CreateNumber(c.v));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->numberValue, c.v);
    EXPECT_EQ(n->intValue, c.expected);
  }
}

TEST(cJSONCreateTest, StringIsACopy) {
  char text[] = "abc";
  JsonPtr s(cJSON_CreateString(text));
  ASSERT_TRUE(s);
  // Changing the caller's buffer after the call shows that the node does not point into it.
  text[0] = 'X';
  EXPECT_STREQ(s->textValue, "abc");
  EXPECT_NE(s->textValue, text);
}

TEST(cJSONCreateTest, NumberArrays) {
  int ints[] = {1, -2, 3};
  // Both values are exact in binary, so widening float to double adds no stray digits to the
  // printed text.
  float floats[] = {0.5f, -1.25f};
  double doubles[] = {2.5, 1e13, 7.0};
  JsonPtr a(cJSON_CreateIntArray(ints, 3));
  JsonPtr b(cJSON_CreateFloatArray(floats, 2));
  JsonPtr c(cJSON_CreateDoubleArray(doubles, 3));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Print(a.get()), "[1,-2,3]");
  EXPECT_EQ(Print(b.get()), "[0.5,-1.25]");
  EXPECT_EQ(Print(c.get()), "[2.5,1e+13,7]");
  cJSON* last = cJSON_GetArrayItem(c.get(), 2);
  ASSERT_TRUE(last);
  // Printing follows only the forward order, so the back link of a bulk-built array is checked
  // separately.
  EXPECT_EQ(last->prev, cJSON_GetArrayItem(c.get(), 1));
}

TEST(cJSONCreateTest, StringArray) {
  const char* v[] = {"x", "\xD6\xD0", "z"};
  JsonPtr a(cJSON_CreateStringArray(v, 3));
  ASSERT_TRUE(a);
  EXPECT_EQ(cJSON_GetArraySize(a.get()), 3);
  EXPECT_EQ(Print(a.get()), "[\"x\",\"\xD6\xD0\",\"z\"]");
}

TEST(cJSONCreateTest, EmptyArraysForNoElements) {
  int ints[] = {1};
  // A null source with a positive count, and a zero or negative count, give a real empty array. A
  // null result is thus left to mean failure.
  for (cJSON* made : {cJSON_CreateIntArray(ints, 0), cJSON_CreateIntArray(nullptr, 3),
                      cJSON_CreateDoubleArray(nullptr, 0), cJSON_CreateIntArray(ints, -1),
                      cJSON_CreateStringArray(nullptr, 2)}) {
    JsonPtr a(made);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, cJSON_Array);
    EXPECT_EQ(Print(a.get()), "[]");
  }
}

TEST(cJSONCreateTest, AddItemToArrayAppendsAndLinks) {
  JsonPtr array(cJSON_CreateArray());
  ASSERT_TRUE(array);
  // The array links these very nodes and takes them over, so the raw pointers stay usable for the
  // checks below as long as the array lives.
  cJSON* one = cJSON_CreateNumber(1);
  cJSON* two = cJSON_CreateString("2");
  cJSON_AddItemToArray(array.get(), one);
  cJSON_AddItemToArray(array.get(), two);
  cJSON_AddItemToArray(array.get(), nullptr);  // ignored
  cJSON_AddItemToArray(nullptr, nullptr);
  EXPECT_EQ(array->child, one);
  EXPECT_EQ(one->next, two);
  EXPECT_EQ(two->prev, one);
  EXPECT_EQ(Print(array.get()), "[1,\"2\"]");
}

TEST(cJSONCreateTest, AddItemToObjectNamesACopy) {
  JsonPtr object(cJSON_CreateObject());
  ASSERT_TRUE(object);
  char name[] = "first";
  cJSON_AddItemToObject(object.get(), name, cJSON_CreateTrue());
  name[0] = 'X';
  cJSON* item = cJSON_CreateNumber(2);
  cJSON_AddItemToObject(object.get(), "second", item);
  EXPECT_STREQ(item->name, "second");
  EXPECT_EQ(Print(object.get()), "{\"first\":true,\"second\":2}");
  // Lookup ignores case, so "FIRST" finds the member stored as "first".
  EXPECT_EQ(cJSON_GetObjectItem(object.get(), "FIRST"), object->child);

  // A null name leaves the item with its caller.
  JsonPtr kept(cJSON_CreateNull());
  cJSON_AddItemToObject(object.get(), nullptr, kept.get());
  cJSON_AddItemToObject(object.get(), "n", nullptr);
  // A null object is treated like a null name: kept still owns the node and deletes it at the end
  // of the test, so a call that linked or released it would lead to a double delete.
  cJSON_AddItemToObject(nullptr, "n", kept.get());
  EXPECT_EQ(cJSON_GetArraySize(object.get()), 2);
}

TEST(cJSONCreateTest, ReAddingReplacesTheName) {
  JsonPtr object(cJSON_CreateObject());
  JsonPtr other(cJSON_CreateObject());
  ASSERT_TRUE(object && other);
  JsonPtr parsed = Parse("{\"old\":1}", kHeap);
  ASSERT_TRUE(parsed);
  // Move the parsed member into a new object under a new name.
  cJSON* member = parsed->child;
  // The root must let go of the member before it is added elsewhere, or both trees would delete
  // it. Clearing child is enough only because the member has no siblings.
  parsed->child = nullptr;
  cJSON_AddItemToObject(object.get(), "new", member);
  EXPECT_EQ(Print(object.get()), "{\"new\":1}");
}

TEST(cJSONCreateTest, ArenaContainersRefuseAdds) {
  JsonPtr root = Parse("{\"a\":[1]}", kArena);
  ASSERT_TRUE(root);
  cJSON* array = cJSON_GetObjectItem(root.get(), "a");
  ASSERT_TRUE(array);
  // The offered heap items are consumed (the leak check of the sanitize
  // lane sees them released), and the tree does not change.
  cJSON_AddItemToArray(array, cJSON_CreateNumber(2));
  // A string item holds a second heap block for its text, so refusing it has to release the text
  // as well as the node.
  cJSON_AddItemToArray(array, cJSON_CreateString("with text"));
  cJSON_AddItemToObject(root.get(), "b", cJSON_CreateStringArray(nullptr, 0));
  cJSON_AddItemToObject(root.get(), "c", nullptr);
  EXPECT_EQ(cJSON_GetArraySize(array), 1);
  EXPECT_EQ(cJSON_GetArraySize(root.get()), 1);
  EXPECT_EQ(Print(root.get()), "{\"a\":[1]}");
}

TEST(cJSONCreateTest, GetArrayItemBounds) {
  JsonPtr root = Parse("[10,20,30]", kHeap);
  ASSERT_TRUE(root);
  EXPECT_EQ(cJSON_GetArrayItem(root.get(), 0)->intValue, 10);
  EXPECT_EQ(cJSON_GetArrayItem(root.get(), 2)->intValue, 30);
  // For three elements the valid indexes are 0 to 2; anything outside gives null instead of the
  // nearest item.
  EXPECT_EQ(cJSON_GetArrayItem(root.get(), 3), nullptr);
  EXPECT_EQ(cJSON_GetArrayItem(root.get(), -1), nullptr);
  EXPECT_EQ(cJSON_GetArrayItem(nullptr, 0), nullptr);
  EXPECT_EQ(cJSON_GetArraySize(nullptr), 0);
}

TEST(cJSONCreateTest, ObjectLookupSkipsUnnamedChildren) {
  JsonPtr object(cJSON_CreateObject());
  ASSERT_TRUE(object);
  // Adding to an object through the array call leaves the name null. Lookup has to step over such
  // a child, and must not take a null name for the empty name searched for below.
  cJSON_AddItemToArray(object.get(), cJSON_CreateNumber(1));  // no name
  cJSON* named = cJSON_CreateNumber(2);
  cJSON_AddItemToObject(object.get(), "", named);
  EXPECT_EQ(cJSON_GetObjectItem(object.get(), ""), named);
}

// Deleting the first child of a heap array releases all later children;
// the leak check of the sanitize lane confirms it.
TEST(cJSONCreateTest, DeleteReleasesTheWholeChain) {
  cJSON* array = cJSON_Parse("[[1,2],\"s\",{\"k\":[true]},4]", kHeap);
  ASSERT_TRUE(array);
  cJSON* first = array->child;
  // Unlinking the chain first keeps the later delete of the array from releasing the same nodes
  // again.
  array->child = nullptr;
  // Deletion follows the next links, so this one call also releases "s", the object and 4. To
  // delete a single item, code must first cut it out of its chain.
  cJSON_Delete(first);
  cJSON_Delete(array);
  cJSON_Delete(nullptr);
}

TEST(cJSONCreateTest, DeleteOfAnArenaRootReleasesEverything) {
  cJSON* root = cJSON_Parse("{\"a\":[1,\"two\",{\"b\":null}],\"c\":\"d\"}", kArena);
  ASSERT_TRUE(root);
  // Children, names and text go with the arena, so one delete of the root is the whole cleanup.
  cJSON_Delete(root);
}

}  // namespace
}  // namespace json_test
}  // namespace _mirvo_vi
