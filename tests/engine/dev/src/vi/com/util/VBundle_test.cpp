/*
 * Tests CVBundle as a container in memory: setters store a copy of a typed value under a string
 * key, and a later set under the same key replaces the entry whatever its type. Getters return
 * zero or null when the key is absent or, with GetHandle on numbers as the exception, holds
 * another type. Further tests cover copying, swapping, growth, failed allocations and the release
 * of very deep nests, which are built by NestBundles and measured by NestedLevels. The code page
 * tables are not loaded here, and the keys and texts are plain ASCII.
 */
#include "vi/com/util/VBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "VBundleTestUtil.h"
#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace bundle_test {
namespace {

TEST(CVBundleTest, Layout) {
#if __SIZEOF_POINTER__ == 4
  static_assert(sizeof(CVBundle) == 4, "one table pointer, no vtable");
#endif
  static_assert(sizeof(CVBundle) == sizeof(void*), "");
}

TEST(CVBundleTest, IntsAreNumbers) {
  CVBundle b;
  b.SetInt(U(u"n"), 7);
  EXPECT_EQ(b.GetType(U(u"n")), 2);
  EXPECT_EQ(b.GetDouble(U(u"n")), 7.0);
  EXPECT_EQ(b.GetInt(U(u"n")), 7);
  EXPECT_EQ(b.GetFloat(U(u"n")), 7.0f);
  EXPECT_EQ(b.GetString(U(u"n")), nullptr);
  EXPECT_EQ(b.GetBool(U(u"n")), 0);
  b.SetFloat(U(u"f"), 0.1f);
  EXPECT_EQ(b.GetType(U(u"f")), 2);
  // The float is widened, not rounded to the nearest decimal, so the stored value differs from the
  // double 0.1 and the expectation needs the same cast.
  EXPECT_EQ(b.GetDouble(U(u"f")), static_cast<double>(0.1f));
}

TEST(CVBundleTest, GetIntTruncatesTowardZero) {
  // Values outside the int range and NaN all give INT32_MIN, even the positive 1e10, so there is
  // no clamping to the nearest limit. A plain C++ cast of such values is undefined, which is why
  // the results are pinned here.
  const struct {
    double v;
    int expected;
  } cases[] = {{-2.9, -2}, {2.9, 2}, {-0.5, 0}, {2147483647.0, 2147483647},
               {1e10, INT32_MIN}, {-1e10, INT32_MIN}, {NAN, INT32_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    CVBundle b;
    b.SetDouble(U(u"d"), c.v);
    EXPECT_EQ(b.GetInt(U(u"d")), c.expected);
  }
}

TEST(CVBundleTest, EveryTypeAndItsDefaults) {
  CVBundle inner;
  inner.SetInt(U(u"x"), 1);
  CVArray<double, double&> doubles;
  double d1 = 1.5, d2 = -2.0;
  doubles.Add(d1);
  doubles.Add(d2);
  CVArray<CVString, CVString&> strings;
  CVString s1 = U(u"one");
  strings.Add(s1);
  CVArray<CVBundle, CVBundle&> bundles;
  bundles.Add(inner);
  int target = 0;

  CVBundle b;
  // The value is kept as given and not reduced to 1, so GetBool returns 5 below.
  b.SetBool(U(u"bool"), 5);
  b.SetDouble(U(u"num"), 2.5);
  b.SetString(U(u"str"), U(u"text"));
  b.SetBundle(U(u"bun"), inner);
  b.SetDoubleArray(U(u"dbl"), doubles);
  b.SetStringArray(U(u"sar"), strings);
  b.SetBundleArray(U(u"bar"), bundles);
  b.SetHandle(U(u"hnd"), &target);
  EXPECT_EQ(b.GetSize(), 8);

  const struct {
    const char16_t* key;
    int type;
  } types[] = {{u"bool", 1}, {u"num", 2}, {u"str", 3}, {u"bun", 4}, {u"dbl", 5},
               {u"sar", 6},  {u"bar", 7}, {u"hnd", 8}, {u"none", 0}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    const CVString key = U(t.key);
    EXPECT_EQ(b.GetType(key), t.type);
    EXPECT_EQ(b.ContainsKey(key), t.type != 0 ? 1 : 0);
    // Each getter answers only for its own type.
    EXPECT_EQ(b.GetBool(key), t.type == 1 ? 5 : 0);
    EXPECT_EQ(b.GetDouble(key), t.type == 2 ? 2.5 : 0.0);
    EXPECT_EQ(b.GetString(key) != nullptr, t.type == 3);
    EXPECT_EQ(b.GetBundle(key) != nullptr, t.type == 4);
    EXPECT_EQ(b.GetDoubleArray(key) != nullptr, t.type == 5);
    EXPECT_EQ(b.GetStringArray(key) != nullptr, t.type == 6);
    EXPECT_EQ(b.GetBundleArray(key) != nullptr, t.type == 7);
    // A number also answers as a handle: 2.5 is cut to the address 2, which is not null.
    EXPECT_EQ(b.GetHandle(key) != nullptr, t.type == 8 || t.type == 2);
  }
  EXPECT_EQ(Units(*b.GetString(U(u"str"))), u"text");
  EXPECT_EQ(b.GetBundle(U(u"bun"))->GetInt(U(u"x")), 1);
  ASSERT_EQ(b.GetDoubleArray(U(u"dbl"))->GetSize(), 2);
  EXPECT_EQ((*b.GetDoubleArray(U(u"dbl")))[1], -2.0);
  EXPECT_EQ(Units((*b.GetStringArray(U(u"sar")))[0]), u"one");
  EXPECT_EQ((*b.GetBundleArray(U(u"bar")))[0].GetInt(U(u"x")), 1);
  EXPECT_EQ(b.GetHandle(U(u"hnd")), &target);
}

TEST(CVBundleTest, ValuesAreCopies) {
  CVString text = U(u"abc");
  CVBundle inner;
  inner.SetInt(U(u"x"), 1);
  CVArray<double, double&> doubles;
  double d = 1.0;
  doubles.Add(d);
  CVBundle b;
  b.SetString(U(u"s"), text);
  b.SetBundle(U(u"b"), inner);
  b.SetDoubleArray(U(u"d"), doubles);
  // The sources change after they were stored. Storage shared with the bundle would let the new
  // values show through.
  text = U(u"changed");
  inner.SetInt(U(u"x"), 2);
  double e = 9.0;
  // The array's argument type is double&, which can't bind to a literal, hence the named variable.
  doubles.SetAt(0, e);
  EXPECT_EQ(Units(*b.GetString(U(u"s"))), u"abc");
  EXPECT_EQ(b.GetBundle(U(u"b"))->GetInt(U(u"x")), 1);
  EXPECT_EQ((*b.GetDoubleArray(U(u"d")))[0], 1.0);
}

TEST(CVBundleTest, SettingAnotherTypeReplacesTheEntry) {
  CVBundle inner;
  inner.SetString(U(u"deep"), U(u"value"));
  CVBundle b;
  b.SetBundle(U(u"k"), inner);
  b.SetString(U(u"k"), U(u"now a string"));  // the bundle is freed (leak check)
  EXPECT_EQ(b.GetType(U(u"k")), 3);
  EXPECT_EQ(b.GetBundle(U(u"k")), nullptr);
  EXPECT_EQ(b.GetSize(), 1);
  b.SetInt(U(u"k"), 3);
  EXPECT_EQ(b.GetType(U(u"k")), 2);
  EXPECT_EQ(b.GetString(U(u"k")), nullptr);
}

TEST(CVBundleTest, SettingFromItsOwnEntryIsSafe) {
  CVBundle b;
  b.SetString(U(u"s"), U(u"self"));
  // The argument refers to the very entry being replaced, so the setter has to copy it before the
  // old value is freed.
  b.SetString(U(u"s"), *b.GetString(U(u"s")));
  EXPECT_EQ(Units(*b.GetString(U(u"s"))), u"self");
  CVBundle inner;
  inner.SetInt(U(u"x"), 4);
  b.SetBundle(U(u"b"), inner);
  b.SetBundle(U(u"b"), *b.GetBundle(U(u"b")));
  EXPECT_EQ(b.GetBundle(U(u"b"))->GetInt(U(u"x")), 4);
  // The copy is made before the new entry exists, so the snapshot holds s and b but not itself.
  b.SetBundle(U(u"whole"), b);  // a snapshot of the bundle itself
  EXPECT_EQ(b.GetBundle(U(u"whole"))->GetSize(), 2);
}

TEST(CVBundleTest, HandleOfANumber) {
  // The number is cut toward zero and reduced to its low 32 bits: 4096.9 gives 4096, -1 gives
  // 0xFFFFFFFF and 2^32 + 5 gives 5. With 64-bit pointers the upper half stays zero. NaN gives 0
  // here, whereas GetInt returns INT32_MIN for it.
  const struct {
    double v;
    uintptr_t expected;
  } cases[] = {{4096.0, 4096}, {4096.9, 4096}, {0.0, 0}, {-1.0, 0xFFFFFFFFu},
               {4294967296.0 + 5, 5}, {NAN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    CVBundle b;
    b.SetDouble(U(u"h"), c.v);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetHandle(U(u"h"))), c.expected);
  }
  CVBundle b;
  b.SetBool(U(u"t"), 1);
  EXPECT_EQ(b.GetHandle(U(u"t")), nullptr);
  EXPECT_EQ(b.GetHandle(U(u"absent")), nullptr);
}

TEST(CVBundleTest, EmptinessAndFalseBools) {
  CVBundle b;
  EXPECT_EQ(b.IsEmptyBundle(), 1);
  EXPECT_EQ(b.GetSize(), 0);
  b.SetBool(U(u"b"), 0);
  EXPECT_EQ(b.IsEmptyBundle(), 0);
  // A stored false and an absent key look the same to GetBool; ContainsKey and GetType tell them
  // apart.
  EXPECT_EQ(b.GetBool(U(u"b")), 0);
  EXPECT_EQ(b.ContainsKey(U(u"b")), 1);
  EXPECT_EQ(b.GetType(U(u"b")), 1);
  b.Remove(U(u"b"));
  b.Remove(U(u"b"));  // absent: nothing
  EXPECT_EQ(b.IsEmptyBundle(), 1);
}

TEST(CVBundleTest, EmptyKeysAreOrdinaryKeys) {
  CVBundle b;
  b.SetInt(CVString(), 1);
  EXPECT_EQ(b.GetInt(CVString()), 1);
  // A default-constructed string and one made from "" are the same key, so there is still one
  // entry. The JSON reader, in contrast, drops members with an empty name.
  EXPECT_EQ(b.GetInt(CVString("")), 1);
  EXPECT_EQ(b.GetSize(), 1);
}

TEST(CVBundleTest, CopiesAreDeep) {
  int object = 0;
  CVBundle inner;
  inner.SetString(U(u"s"), U(u"x"));
  CVArray<CVBundle, CVBundle&> items;
  items.Add(inner);
  CVBundle a;
  a.SetBundle(U(u"in"), inner);
  a.SetBundleArray(U(u"arr"), items);
  a.SetHandle(U(u"h"), &object);
  a.SetDouble(U(u"n"), 1.0);

  CVBundle copy(a);
  const CVBundle& constA = a;
  CVBundle copy2(constA);
  CVBundle assigned;
  // An entry the source lacks, to show that assignment replaces the content instead of merging
  // into it.
  assigned.SetInt(U(u"old"), 1);
  assigned = a;
  for (CVBundle* c : {&copy, &copy2, &assigned}) {
    EXPECT_EQ(c->GetSize(), 4);
    EXPECT_FALSE(c->ContainsKey(U(u"old")));
    ASSERT_TRUE(c->GetBundle(U(u"in")));
    // Different addresses show that the nested objects were duplicated and not shared.
    EXPECT_NE(c->GetBundle(U(u"in")), a.GetBundle(U(u"in")));
    EXPECT_NE(c->GetBundle(U(u"in"))->GetString(U(u"s")), inner.GetString(U(u"s")));
    EXPECT_EQ(c->GetDouble(U(u"n")), 1.0);
    EXPECT_EQ(c->GetHandle(U(u"h")), &object);  // the pointer, not the object
  }
  // The source is emptied before the copies are read again, so anything they still shared with it
  // would be gone.
  a.Clear();
  EXPECT_EQ(Units(*copy.GetBundle(U(u"in"))->GetString(U(u"s"))), u"x");
  EXPECT_EQ(Units(*(*assigned.GetBundleArray(U(u"arr")))[0].GetString(U(u"s"))), u"x");
}

TEST(CVBundleTest, SelfAssignmentChangesNothing) {
  CVBundle b;
  b.SetString(U(u"s"), U(u"x"));
  // Assigning through a reference avoids the compiler's warning about self-assignment.
  CVBundle& same = b;
  b = same;
  EXPECT_EQ(Units(*b.GetString(U(u"s"))), u"x");
}

TEST(CVBundleTest, ClearAndSwap) {
  CVBundle a, b;
  a.SetInt(U(u"a"), 1);
  b.SetInt(U(u"b"), 2);
  b.SetInt(U(u"c"), 3);
  a.Swap(b);
  EXPECT_EQ(a.GetSize(), 2);
  EXPECT_EQ(b.GetSize(), 1);
  EXPECT_EQ(b.GetInt(U(u"a")), 1);
  a.Clear();
  EXPECT_EQ(a.IsEmptyBundle(), 1);
  a.SetInt(U(u"again"), 4);
  EXPECT_EQ(a.GetInt(U(u"again")), 4);
}

TEST(CVBundleTest, GetKeysAppends) {
  CVBundle b;
  b.SetInt(U(u"x"), 1);
  b.SetInt(U(u"y"), 2);
  CVArray<CVString, CVString&> keys;
  CVString first = U(u"existing");
  keys.Add(first);
  b.GetKeys(keys);
  // One key was there before and two are appended. A caller that reuses an array has to empty it
  // first.
  ASSERT_EQ(keys.GetSize(), 3);
  EXPECT_EQ(Units(keys[0]), u"existing");
}

TEST(CVBundleTest, ManyEntriesSurviveRehashing) {
  CVBundle b;
  for (int i = 0; i < 2000; ++i) {
    CVString key;
    key = CVString(std::to_string(i).c_str());
    b.SetInt(key, i);
  }
  EXPECT_EQ(b.GetSize(), 2000);
  // Steps of 97 sample 21 keys, from 0 to 1940; the key count below covers the whole table.
  for (int i = 0; i < 2000; i += 97) {
    EXPECT_EQ(b.GetInt(CVString(std::to_string(i).c_str())), i);
  }
  EXPECT_EQ(Keys(b).size(), 2000u);
}

// Every allocation a setter makes is failed in turn: the key is then left
// without entry and nothing leaks (the sanitize lane's leak check).
TEST(CVBundleTest, AllocationFailuresLeaveTheEntryOut) {
  CVBundle inner;
  inner.SetString(U(u"s"), U(u"deep text"));
  CVArray<CVBundle, CVBundle&> items;
  items.Add(inner);
  items.Add(inner);
  CVArray<CVString, CVString&> strings;
  CVString t = U(u"text");
  strings.Add(t);
  strings.Add(t);
  const CVString key = U(u"key");
  using Setter = void (*)(CVBundle&, const CVString&, const CVBundle&,
                          const CVArray<CVBundle, CVBundle&>&, const CVArray<CVString, CVString&>&);
  // The lambdas capture nothing and so convert to plain function pointers. They share one
  // signature, and each uses just the arguments it needs.
  const struct {
    const char* name;
    Setter set;
    int type;
  } cases[] = {
      {"string",
       [](CVBundle& b, const CVString& k, const CVBundle&, const CVArray<CVBundle, CVBundle&>&,
          const CVArray<CVString, CVString&>&) { b.SetString(k, U(u"value")); },
       3},
      {"bundle",
       [](CVBundle& b, const CVString& k, const CVBundle& in, const CVArray<CVBundle, CVBundle&>&,
          const CVArray<CVString, CVString&>&) { b.SetBundle(k, in); },
       4},
      {"string array",
       [](CVBundle& b, const CVString& k, const CVBundle&, const CVArray<CVBundle, CVBundle&>&,
          const CVArray<CVString, CVString&>& s) { b.SetStringArray(k, s); },
       6},
      {"bundle array",
       [](CVBundle& b, const CVString& k, const CVBundle&, const CVArray<CVBundle, CVBundle&>& a,
          const CVArray<CVString, CVString&>&) { b.SetBundleArray(k, a); },
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    {
      CVBundle b;
      // The key already holds a number here, as in the loop below, so the counted run replaces an
      // entry in the same way as the failing ones.
      b.SetInt(key, 1);
      // No failure is requested: this run counts the setter's heap calls, and the count is read
      // before b is destroyed.
      CVMemFailNthAllocationForTesting(0);
      c.set(b, key, inner, items, strings);
      calls = CVMemHeapCallsForTesting();
    }
    ASSERT_GT(calls, 0);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(n);
      CVBundle b;
      b.SetInt(key, 1);
      {
        CVMemFailureScopeForTesting fail(n);
        c.set(b, key, inner, items, strings);
      }
      // Either the whole value arrived or the key has no entry.
      const int type = b.GetType(key);
      // The old number has type 2, which is not accepted: a failed set must not leave the previous
      // value behind.
      EXPECT_TRUE(type == 0 || type == c.type) << type;
      if (type == 7) {
        // An array that arrives must be complete, so a failure while copying the second item may
        // not leave a shorter one.
        EXPECT_EQ(b.GetBundleArray(key)->GetSize(), 2);
      }
    }
  }
}

// Bundles nested far deeper than any JSON text holds are released without
// recursion, by the destructor, Clear, Remove and replacement alike.
TEST(CVBundleTest, DeepTreesAreReleased) {
  const CVString key(U(u"k"));
  for (bool asArrays : {false, true}) {
    // Both depths are beyond the 1000 levels the JSON reader accepts. Releasing them with nested
    // calls for each level could exhaust the stack.
    for (int levels : {3000, 30000}) {
      SCOPED_TRACE(std::to_string(levels) + (asArrays ? " in bundle arrays" : " nested"));
      {
        CVBundle b;
        NestBundles(b, levels, asArrays);
        EXPECT_EQ(NestedLevels(b), levels);
      }  // destructor
      CVBundle b;
      // The same variable is refilled after each way of release, which also shows that it stays
      // usable.
      NestBundles(b, levels, asArrays);
      b.Clear();
      EXPECT_EQ(b.GetSize(), 0);
      NestBundles(b, levels, asArrays);
      b.Remove(key);
      EXPECT_EQ(b.GetSize(), 0);
      NestBundles(b, levels, asArrays);
      b.SetInt(key, 1);  // replaces the whole chain
      EXPECT_EQ(b.GetInt(key), 1);
    }
  }
}

}  // namespace
}  // namespace bundle_test
}  // namespace _mirvo_vi
