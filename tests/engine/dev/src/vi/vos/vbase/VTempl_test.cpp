/*
 * Runs one set of array checks over three element kinds: a plain record, a type that owns heap
 * memory and a type that counts its live instances. Kind<T> tells the fixture how to build an
 * element from an int, read the int back and recognise a default element, so the test bodies need
 * not know the type. Further tests cover field layout, nested arrays, other instantiations and the
 * counted blocks of NewCounted and DeleteCounted. The allocation hooks for failing and recording
 * requests are state shared between tests, so whoever turns one on must turn it off again.
 */
#include "vi/vos/VTempl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

// --- element kinds --------------------------------------------------------

// Plain 16-byte record, passed by value.
struct Rec16 {
  int32_t a, b, c, d;
};

// Owns a heap copy of a text; default state (all-zero bytes) is "no text".
// Relocatable by byte copy: it points only to its own heap block.
class OwnedText {
 public:
  OwnedText() : text_(nullptr) {}
  // text_ must be null before Assign runs, because Assign frees whatever text_ points to.
  OwnedText(const OwnedText& o) : text_(nullptr) { Assign(o.text_); }
  OwnedText& operator=(const OwnedText& o) {
    if (this != &o) Assign(o.text_);
    return *this;
  }
  ~OwnedText() { CVMem::Deallocate(text_); }
  // The copy is made before the old text is freed, so s may point into the current text. If the
  // allocation fails the object ends up with no text instead of keeping the old one, which matters
  // in the tests that make allocations fail.
  void Assign(const char* s) {
    char* copy = nullptr;
    if (s != nullptr) {
      copy = static_cast<char*>(CVMem::Allocate(static_cast<unsigned>(std::strlen(s) + 1), __FILE__, __LINE__));
      if (copy != nullptr) std::strcpy(copy, s);
    }
    CVMem::Deallocate(text_);
    text_ = copy;
  }
  const char* text() const { return text_; }

 private:
  char* text_;
};

// Counts live instances; constructions must equal destructions.
struct Live {
  // Reset in SetUp and compared with 0 in TearDown, so an element destroyed twice or not at all
  // shows up there.
  static int live;
  static int constructed;
  int value;
  Live() : value(0) { ++live, ++constructed; }
  // Copy construction counts as a new instance, while assignment leaves the count alone. Moving
  // elements by byte copy runs neither, so relocation does not disturb the balance.
  Live(const Live& o) : value(o.value) { ++live, ++constructed; }
  Live& operator=(const Live& o) = default;
  ~Live() { --live; }
};
int Live::live = 0;
int Live::constructed = 0;

// Arg is the second template argument given to CVArray. Value must undo Make, so Value(Make(v)) ==
// v for the values used here.
template <class T>
struct Kind;

template <>
struct Kind<Rec16> {
  using Arg = Rec16;
  // Make(5) gives {5, 6, 7, 8}; Value reads back just a, while IsDefault needs four zero fields.
  static Rec16 Make(int v) { return Rec16{v, v + 1, v + 2, v + 3}; }
  static int Value(const Rec16& r) { return r.a; }
  static bool IsDefault(const Rec16& r) { return r.a == 0 && r.b == 0 && r.c == 0 && r.d == 0; }
};

template <>
struct Kind<OwnedText> {
  using Arg = OwnedText&;
  // Goes through decimal text: 42 is stored as "42" and Value parses it back. This allocates, so
  // it consumes heap calls when failures are being counted.
  static OwnedText Make(int v) {
    OwnedText t;
    t.Assign(std::to_string(v).c_str());
    return t;
  }
  // An element without text reads as 0, the same number the other kinds give for a default
  // element. Expected strings can therefore be shared by the three kinds.
  static int Value(const OwnedText& t) { return t.text() ? std::stoi(t.text()) : 0; }
  static bool IsDefault(const OwnedText& t) { return t.text() == nullptr; }
};

template <>
struct Kind<Live> {
  using Arg = Live&;
  static Live Make(int v) {
    Live l;
    l.value = v;
    return l;
  }
  static int Value(const Live& l) { return l.value; }
  // Make(0) also satisfies this, unlike for OwnedText, where "0" and no text differ.
  static bool IsDefault(const Live& l) { return l.value == 0; }
};

template <class T>
class CVArrayTest : public ::testing::Test {
 protected:
  using Array = CVArray<T, typename Kind<T>::Arg>;
  void SetUp() override { Live::live = 0; }
  // Runs after the locals of the test body are gone, so every Live element should have been
  // destroyed by now. The hooks are switched off here even when an ASSERT left the body early.
  void TearDown() override {
    CVMemFailNthAllocationForTesting(0);
    CVMemRecordRequestsForTesting(false);
    EXPECT_EQ(Live::live, 0) << "constructions and destructions differ";
  }
  static T Make(int v) { return Kind<T>::Make(v); }
  static int Value(const T& t) { return Kind<T>::Value(t); }
  // Passes a named variable because Arg may be a non-const reference, which cannot bind to a
  // temporary. Each successful Add raises modifyStamp by one, so filling a new array with n
  // elements leaves the stamp at n.
  static void Fill(Array& a, int n, int base = 0) {
    for (int i = 0; i < n; ++i) {
      T v = Make(base + i);
      a.Add(v);
    }
  }
  // Joins the values with commas, so a single string comparison covers both size and order: three
  // elements made from 0, 1 and 2 give "0,1,2".
  static std::string Values(const Array& a) {
    std::string s;
    for (int i = 0; i < a.GetSize(); ++i) s += (i ? "," : "") + std::to_string(Value(a[i]));
    return s;
  }
};

using Kinds = ::testing::Types<Rec16, OwnedText, Live>;
TYPED_TEST_SUITE(CVArrayTest, Kinds);

TYPED_TEST(CVArrayTest, NewArrayIsEmpty) {
  typename TestFixture::Array a;
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.size, 0);
  EXPECT_EQ(a.maxSize, 0);
  EXPECT_EQ(a.growBy, 0);
  EXPECT_EQ(a.modifyStamp, 0);
  EXPECT_TRUE(a.SetSize(0));
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.maxSize, 0);
}

TYPED_TEST(CVArrayTest, SizesThatCannotBeAllocatedFail) {
  typename TestFixture::Array a;
  EXPECT_FALSE(a.SetSize(-1));
  // Even for the 4-byte Live this would be nearly 8 GiB. The request has to be refused before a
  // truncated byte count reaches the allocator.
  EXPECT_FALSE(a.SetSize(0x7FFFFFFF));  // byte count does not fit 31 bits
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.maxSize, 0);
  TestFixture::Fill(a, 3);
  // With elements present, a refused size must leave contents and size alone, as the Values check
  // below confirms.
  EXPECT_FALSE(a.SetSize(0x7FFFFFFF));
  EXPECT_FALSE(a.SetSize(-5));
  EXPECT_EQ(TestFixture::Values(a), "0,1,2");
}

TYPED_TEST(CVArrayTest, AutomaticGrowthSequence) {
  // Capacities when the step is size / 8, but at least 4. From 1 the step is 4 up to 41; then 41 +
  // 5 = 46, 46 + 5 = 51, 51 + 6 = 57, and finally 114 + 14 = 128.
  const int expected[] = {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46, 51, 57, 64, 72, 81, 91, 102, 114, 128};
  typename TestFixture::Array a;
  int seen = 0;
  int last = 0;
  for (int i = 0; i < 128; ++i) {
    auto v = TestFixture::Make(i);
    EXPECT_EQ(a.Add(v), i);
    if (a.maxSize != last) {
      // Keeps the index inside expected[] if the array grows more often than planned.
      ASSERT_LT(seen, 21);
      EXPECT_EQ(a.maxSize, expected[seen]) << "growth #" << seen;
      last = a.maxSize;
      ++seen;
    }
  }
  EXPECT_EQ(seen, 21);
  EXPECT_EQ(a.GetSize(), 128);
  // One stamp per Add; the reallocations along the way add nothing.
  EXPECT_EQ(a.modifyStamp, 128);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(TestFixture::Value(a[i]), i);
}

TYPED_TEST(CVArrayTest, GrowthStepIsAnEighthClampedTo4And1024) {
  const struct {
    int size;
    // 31 / 8 = 3 is raised to 4, giving 35; 100 / 8 = 12 gives 112; 10000 / 8 = 1250 is cut to
    // 1024, giving 11024.
    int expectedMax;
  } cases[] = {{1, 5}, {31, 35}, {32, 36}, {40, 45}, {100, 112}, {8192, 9216}, {10000, 11024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    typename TestFixture::Array a;
    ASSERT_TRUE(a.SetSize(c.size));
    EXPECT_EQ(a.maxSize, c.size);  // the first allocation has no slack
    auto v = TestFixture::Make(7);
    EXPECT_EQ(a.Add(v), c.size);
    EXPECT_EQ(a.maxSize, c.expectedMax);
    EXPECT_EQ(a.GetSize(), c.size + 1);
    EXPECT_EQ(TestFixture::Value(a[c.size]), 7);
  }
}

TYPED_TEST(CVArrayTest, FixedGrowthStepAndJumps) {
  typename TestFixture::Array a;
  ASSERT_TRUE(a.SetSize(2, 3));
  EXPECT_EQ(a.growBy, 3);
  // Capacity 2 plus the fixed step 3 is 5, which covers the request for 3.
  ASSERT_TRUE(a.SetSize(3));
  EXPECT_EQ(a.maxSize, 5);
  // Capacity 5 plus step 3 is 8, too small for 20.
  ASSERT_TRUE(a.SetSize(20));  // beyond maxSize + step: exactly the request
  EXPECT_EQ(a.maxSize, 20);
  ASSERT_TRUE(a.SetSize(4, -1));  // -1 keeps the step; shrinking keeps storage
  EXPECT_EQ(a.growBy, 3);
  EXPECT_EQ(a.maxSize, 20);
  EXPECT_EQ(a.GetSize(), 4);
  // Slots 4 to 9 held elements before the shrink to 4, so they must be reset rather than show old
  // contents.
  ASSERT_TRUE(a.SetSize(10));  // regrowth within capacity gives default elements
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(Kind<TypeParam>::IsDefault(a[i]));
  // Size 0 releases the storage, while the second argument 0 returns the array to automatic
  // growth.
  EXPECT_TRUE(a.SetSize(0, 0));
  EXPECT_EQ(a.growBy, 0);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.maxSize, 0);
}

TYPED_TEST(CVArrayTest, SetAtGrowOnEmptyArray) {
  // OwnedText allocates on assignment itself; only the others show the
  // array's own request as the last one.
  const bool checkRequests = !std::is_same<TypeParam, OwnedText>::value;
  CVMemRecordRequestsForTesting(true);
  typename TestFixture::Array a;
  auto v = TestFixture::Make(42);
  // Index 7 needs 8 elements, and a first allocation is exact, so capacity is 8 as well. Slots 0
  // to 6 become default elements.
  a.SetAtGrow(7, v);
  EXPECT_EQ(a.GetSize(), 8);
  EXPECT_EQ(a.maxSize, 8);
  EXPECT_EQ(a.modifyStamp, 1);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(Kind<TypeParam>::IsDefault(a[i])) << i;
  EXPECT_EQ(TestFixture::Value(a[7]), 42);
  if (checkRequests) {
    const CVMemRequestForTesting req = CVMemLastRequestForTesting();
    // The byte count is rounded up to a multiple of 16. Live needs 8 * 4 = 32 bytes, which is
    // already one.
    EXPECT_EQ(req.size, (8 * sizeof(TypeParam) + 15) & ~15u);  // 128 for 16-byte records
    EXPECT_STREQ(req.file, "engine/dev/inc/vi/vos/VTempl");
    EXPECT_EQ(req.line, 646);
  }

  // The array is full, so this takes the growth path, which reports another source line than the
  // first allocation. The step is 8 / 8 = 1 raised to 4, hence capacity 12.
  a.SetAtGrow(8, v);
  if (checkRequests) {
    EXPECT_EQ(CVMemLastRequestForTesting().line, 692);
  }
  EXPECT_EQ(a.maxSize, 12);
  a.SetAtGrow(3, v);  // inside: store only
  EXPECT_EQ(TestFixture::Value(a[3]), 42);
  EXPECT_EQ(a.GetSize(), 9);
  EXPECT_EQ(a.modifyStamp, 3);
}

TYPED_TEST(CVArrayTest, SetAtGrowMinusOneEmpties) {
  typename TestFixture::Array a;
  auto v = TestFixture::Make(5);
  // Index -1 corresponds to a size of 0: storage is released, nothing is stored and the stamp does
  // not move.
  a.SetAtGrow(-1, v);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.GetSize(), 0);
  TestFixture::Fill(a, 3);
  const int stamp = a.modifyStamp;
  a.SetAtGrow(-1, v);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.maxSize, 0);
  EXPECT_EQ(a.modifyStamp, stamp);
  a.SetAtGrow(-2, v);  // other negative indices are ignored
  EXPECT_EQ(a.GetSize(), 0);
}

TYPED_TEST(CVArrayTest, SetAtStoresAndStamps) {
  typename TestFixture::Array a;
  TestFixture::Fill(a, 3);
  auto v = TestFixture::Make(9);
  a.SetAt(1, v);
  EXPECT_EQ(TestFixture::Values(a), "0,9,2");
  // Three stamps come from Fill and the fourth from SetAt.
  EXPECT_EQ(a.modifyStamp, 4);
  a.ElementAt(0) = TestFixture::Make(8);
  EXPECT_EQ(TestFixture::Value(a.GetAt(0)), 8);
  EXPECT_EQ(TestFixture::Value(a.GetData()[2]), 2);
}

TYPED_TEST(CVArrayTest, RemoveAt) {
  // The last case asks for 9 elements from index 3 of 5; the count is cut to the 2 that exist.
  // Removing all five keeps the storage, in contrast to RemoveAll.
  const struct {
    int index, count;
    const char* expected;
  } cases[] = {
      {4, 1, "0,1,2,3"}, {0, 1, "1,2,3,4"}, {1, 3, "0,4"}, {0, 5, ""}, {3, 9, "0,1,2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    typename TestFixture::Array a;
    TestFixture::Fill(a, 5);
    const int cap = a.maxSize;
    const int stamp = a.modifyStamp;
    // Compared after the call to prove that removal shifts elements in place without reallocating.
    auto* data = a.data;
    a.RemoveAt(c.index, c.count);
    EXPECT_EQ(TestFixture::Values(a), c.expected);
    EXPECT_EQ(a.maxSize, cap);
    EXPECT_EQ(a.data, data);
    EXPECT_EQ(a.modifyStamp, stamp);
  }
}

TYPED_TEST(CVArrayTest, RemoveAllFreesStorage) {
  typename TestFixture::Array a;
  TestFixture::Fill(a, 6);
  a.RemoveAll();
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.maxSize, 0);
}

TYPED_TEST(CVArrayTest, Append) {
  typename TestFixture::Array empty, a, b;
  // Append returns the size before the call, which is the index of the first appended element.
  EXPECT_EQ(a.Append(empty), 0);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.maxSize, 0);

  TestFixture::Fill(a, 2);
  TestFixture::Fill(b, 3, 10);
  EXPECT_EQ(a.Append(b), 2);
  EXPECT_EQ(TestFixture::Values(a), "0,1,10,11,12");
  EXPECT_EQ(TestFixture::Values(b), "10,11,12");
  // Both stamps stem from filling a; Append does not count as a modification.
  EXPECT_EQ(a.modifyStamp, 2);
  EXPECT_EQ(a.Append(empty), 5);
  EXPECT_EQ(a.GetSize(), 5);
  // Capacity is 5 here and 10 elements are needed, so the storage moves while it is also the
  // source. The elements must be read from where they live after the move.
  EXPECT_EQ(a.Append(a), 5);  // self-append survives the reallocation
  EXPECT_EQ(TestFixture::Values(a), "0,1,10,11,12,0,1,10,11,12");
}

TYPED_TEST(CVArrayTest, Copy) {
  typename TestFixture::Array a, b, empty;
  TestFixture::Fill(a, 4);
  TestFixture::Fill(b, 7, 20);
  // The target shrinks from 7 elements to 4, so the surplus ones have to be destroyed; the Live
  // kind checks this through its count.
  b.Copy(a);
  EXPECT_EQ(TestFixture::Values(b), "0,1,2,3");
  b.Copy(b);
  EXPECT_EQ(TestFixture::Values(b), "0,1,2,3");
  // Copying an empty array releases the target's storage instead of just setting its size to 0.
  b.Copy(empty);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.GetSize(), 0);
  typename TestFixture::Array c(a);
  EXPECT_EQ(TestFixture::Values(c), "0,1,2,3");
  c = b;
  EXPECT_EQ(c.GetSize(), 0);
}

TYPED_TEST(CVArrayTest, InsertAt) {
  // In the last case index 5 lies past the end of 3 elements, so slots 3 and 4 are filled with
  // defaults, read as 0, before the two nines.
  const struct {
    int index, count;
    const char* expected;
  } cases[] = {
      {0, 1, "9,0,1,2"},        {1, 2, "0,9,9,1,2"}, {2, 1, "0,1,9,2"},
      {3, 1, "0,1,2,9"},        {5, 2, "0,1,2,0,0,9,9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    typename TestFixture::Array a;
    TestFixture::Fill(a, 3);
    const int stamp = a.modifyStamp;
    auto v = TestFixture::Make(9);
    a.InsertAt(c.index, v, c.count);
    EXPECT_EQ(TestFixture::Values(a), c.expected);
    EXPECT_EQ(a.modifyStamp, stamp);
  }
  typename TestFixture::Array e;
  auto v = TestFixture::Make(4);
  e.InsertAt(0, v);
  EXPECT_EQ(TestFixture::Values(e), "4");
  // A negative index and a count of 0 both leave the array as it is.
  e.InsertAt(-1, v);  // ignored
  e.InsertAt(0, v, 0);
  EXPECT_EQ(TestFixture::Values(e), "4");
}

TYPED_TEST(CVArrayTest, ValueFromTheArrayItselfSurvivesGrowth) {
  typename TestFixture::Array a;
  TestFixture::Fill(a, 5);  // capacity 5: the next store reallocates
  ASSERT_EQ(a.maxSize, 5);
  // For the by-reference kinds the argument refers into the block that is about to be replaced, so
  // its value has to outlive the old storage.
  a.Add(a[1]);
  EXPECT_EQ(TestFixture::Values(a), "0,1,2,3,4,1");
  ASSERT_TRUE(a.SetSize(9));
  ASSERT_EQ(a.maxSize, 9);
  a.SetAtGrow(9, a[2]);
  EXPECT_EQ(TestFixture::Value(a[9]), 2);
  // Ten elements grow to 12 within capacity 13, so nothing is reallocated, yet the shift moves the
  // source from index 3 to 5. Reading it after the shift would pick up the wrong element.
  a.InsertAt(0, a[3], 2);
  EXPECT_EQ(TestFixture::Value(a[0]), 3);
  EXPECT_EQ(TestFixture::Value(a[1]), 3);
  EXPECT_EQ(TestFixture::Value(a[5]), 3);
}

TYPED_TEST(CVArrayTest, FailedFirstAllocationLeavesEmptyArray) {
  typename TestFixture::Array a;
  auto v = TestFixture::Make(1);
  {
    CVMemFailureScopeForTesting fail(1);
    EXPECT_FALSE(a.SetSize(3));
  }
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.maxSize, 0);
  {
    // The second argument keeps failures coming after the first one, so the three calls below fail
    // alike.
    CVMemFailureScopeForTesting fail(1, true);
    // On failure Add returns the index it would have used, here 0, so the return value does not
    // reveal the error; GetSize does.
    EXPECT_EQ(a.Add(v), 0);
    a.SetAtGrow(4, v);
    a.InsertAt(2, v);
  }
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.modifyStamp, 0);
}

TYPED_TEST(CVArrayTest, FailedGrowthLeavesArrayUnchanged) {
  typename TestFixture::Array a, src;
  TestFixture::Fill(a, 5);
  TestFixture::Fill(src, 3, 100);
  auto v = TestFixture::Make(9);
  auto* data = a.data;
  const int stamp = a.modifyStamp;
  CVMemFailureScopeForTesting fail(1, true);  // OwnedText allocates too: fail all
  EXPECT_FALSE(a.SetSize(6));
  EXPECT_EQ(a.Add(v), 5);
  a.SetAtGrow(10, v);
  a.InsertAt(1, v, 2);
  a.InsertAt(8, v);
  EXPECT_EQ(a.Append(src), 5);
  // The three elements of src fit the capacity of 5. OwnedText elements lose their texts since
  // their own allocations fail, which is why size and storage are checked but not values.
  a.Copy(src);  // shrinking copy needs no new storage
  EXPECT_EQ(a.data, data);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a.maxSize, 5);
  EXPECT_EQ(a.modifyStamp, stamp);
  src.SetSize(8);
  a.Copy(src);  // growing copy fails: unchanged
  EXPECT_EQ(a.GetSize(), 3);
}

// Fails each heap call of a mixed sequence in turn: the arrays must stay
// consistent, and nothing may leak or be destroyed twice (sanitize lane).
TYPED_TEST(CVArrayTest, EveryAllocationFailureLeavesConsistentArrays) {
  using Array = typename TestFixture::Array;
  // Builds v inside the sequence so that the element's own allocations are among the calls that
  // get failed.
  auto run = [](Array& a, Array& b) {
    auto v = TestFixture::Make(3);
    for (int i = 0; i < 9; ++i) a.Add(v);
    a.SetAtGrow(20, v);
    a.InsertAt(2, v, 3);
    b.Append(a);
    b.Copy(a);
    b.InsertAt(40, v);
    a.Append(a);
  };
  int calls = 0;
  {
    Array a, b;
    CVMemFailNthAllocationForTesting(0);
    // A first pass without failures counts the heap calls; the loop below then repeats the
    // sequence once per call with that call failing.
    run(a, b);
    calls = CVMemHeapCallsForTesting();
  }
  ASSERT_GT(calls, 5);
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE(k);
    Array a, b;
    {
      CVMemFailureScopeForTesting fail(k);
      run(a, b);
    }
    // Whatever step failed, size must lie between 0 and maxSize, and an array without storage must
    // report no capacity.
    for (const Array* x : {&a, &b}) {
      EXPECT_LE(x->size, x->maxSize);
      EXPECT_GE(x->size, 0);
      if (x->data == nullptr) {
        EXPECT_EQ(x->maxSize, 0);
      }
    }
  }
}

TEST(CVArrayLayoutTest, FieldsInInterfaceOrder) {
  CVArray<_VPoint, _VPoint> a;
  const char* base = reinterpret_cast<const char*>(&a);
  // One pointer-sized slot precedes data, and four ints follow it. The total is 8 + 16 = 24 bytes
  // with 4-byte pointers and 16 + 16 = 32 with 8-byte ones.
  EXPECT_EQ(reinterpret_cast<const char*>(&a.data) - base, static_cast<long>(sizeof(void*)));
  EXPECT_EQ(reinterpret_cast<const char*>(&a.size) - base, static_cast<long>(2 * sizeof(void*)));
  EXPECT_EQ(&a.maxSize, &a.size + 1);
  EXPECT_EQ(&a.growBy, &a.size + 2);
  EXPECT_EQ(&a.modifyStamp, &a.size + 3);
  EXPECT_EQ(sizeof(a), 2 * sizeof(void*) + 16);
}

TEST(CVArrayNestedTest, ArraysOfArraysOwnTheirInnerArrays) {
  using Inner = CVArray<_VPoint, _VPoint>;
  CVArray<Inner, Inner&> outer;
  for (int i = 0; i < 40; ++i) {  // several relocations of the inner arrays
    Inner part;
    for (int k = 0; k <= i; ++k) part.Add(_VPoint{i, k});
    // part dies at the end of each pass, so outer must hold its own copy of the points, not share
    // part's storage.
    outer.Add(part);
  }
  ASSERT_EQ(outer.GetSize(), 40);
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(outer[i].GetSize(), i + 1);
    EXPECT_EQ(outer[i][i].x, i);
    EXPECT_EQ(outer[i][i].y, i);
  }
  // Removes indices 3 to 12, so the inner array built for i = 13 moves to index 3.
  outer.RemoveAt(3, 10);
  EXPECT_EQ(outer[3][0].x, 13);
  Inner extra;
  extra.Add(_VPoint{-1, -1});
  outer.SetAtGrow(50, extra);
  EXPECT_EQ(outer[50].GetSize(), 1);
  EXPECT_EQ(outer[45].data, nullptr);  // default inner arrays are empty
}

// The short spelling names the instantiation the library exports: point
// records by value, every other element type by reference.
static_assert(std::is_same<CVArray<_VPoint>, CVArray<_VPoint, _VPoint>>::value, "_VPoint by value");
static_assert(std::is_same<CVArray<_VPoint3>, CVArray<_VPoint3, _VPoint3>>::value, "_VPoint3 by value");
static_assert(std::is_same<CVArray<_VDPoint3>, CVArray<_VDPoint3, _VDPoint3>>::value,
              "_VDPoint3 by value");
static_assert(std::is_same<CVArray<double>, CVArray<double, double&>>::value, "double by reference");
// The typed tests name Rec16 by value explicitly, so they use a different instantiation from this
// default.
static_assert(std::is_same<CVArray<Rec16>, CVArray<Rec16, Rec16&>>::value, "records by reference");

TEST(CVArrayExportedTest, ExportedInstantiationsWork) {
  CVArray<double, double&> d;
  double x = 1.5;
  d.SetAtGrow(2, x);
  EXPECT_EQ(d.GetSize(), 3);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[2], 1.5);

  CVArray<_VPoint3, _VPoint3> p3;
  p3.SetAtGrow(0, _VPoint3{1, 2, 3});
  EXPECT_EQ(p3[0].z, 3);

  CVArray<_VDPoint3, _VDPoint3> dp3;
  dp3.SetAtGrow(1, _VDPoint3{1, 2, 3});
  EXPECT_EQ(dp3[1].y, 2.0);

  char text[] = "x";
  CVArray<char*, char*> s;
  s.SetAtGrow(0, text);
  // The array stores the pointer itself, hence the comparison of addresses and not of text.
  EXPECT_EQ(s[0], text);

  CVArray<_VPoint, _VPoint> inner;
  CVArray<CVArray<_VPoint, _VPoint>*, CVArray<_VPoint, _VPoint>*> ptrs;
  // Pointer elements are not owned: inner is a local object and must not be deleted by the array.
  ptrs.SetAtGrow(1, &inner);
  EXPECT_EQ(ptrs[0], nullptr);
  EXPECT_EQ(ptrs[1], &inner);
}

// --- counted blocks --------------------------------------------------------

int32_t CountOf(const void* objects) {
  int32_t n;
  // The count occupies the four bytes directly before the first object, also when the header is
  // wider than four bytes.
  std::memcpy(&n, static_cast<const char*>(objects) - 4, 4);
  return n;
}

TEST(CountedBlockTest, StoresCountZeroFillsAndConstructs) {
  Live::live = 0;
  Live::constructed = 0;
  Live* p = NewCounted<Live>(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(CountOf(p), 3);
  EXPECT_EQ(Live::live, 3);
  EXPECT_EQ(p[2].value, 0);
  // Takes no count argument; the number of destructors to run comes from the header.
  DeleteCounted(p);
  EXPECT_EQ(Live::live, 0);

  OwnedText* t = NewCounted<OwnedText>(2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[1].text(), nullptr);
  // Gives one element a heap text, so DeleteCounted has to run its destructor to avoid a leak.
  t[1].Assign("abc");
  DeleteCounted(t);

  unsigned short* u = NewCounted<unsigned short>(33);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(CountOf(u), 33);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(u[i], 0);
  DeleteCounted(u);

  DeleteCounted<Live>(nullptr);
}

TEST(CountedBlockTest, BlockSizesAndSite) {
  CVMemRecordRequestsForTesting(true);
  // The array type contains pointers, so its header follows pointer alignment: 4 + 24 = 28 bytes
  // on 32-bit targets, 8 + 32 = 40 on 64-bit ones. For char the header stays 4, as in 4 + 33 = 37.
  const size_t header = sizeof(void*) == 4 ? 4 : 8;
  const struct {
    // Element types differ per case, so creation and deletion hide behind void pointers; each free
    // must cast back to the type its make used.
    void* (*make)();
    void (*free)(void*);
    int count;
    unsigned expected32;
    unsigned expected64;
  } cases[] = {
      {[]() -> void* { return NewCounted<char>(1); }, [](void* p) { DeleteCounted(static_cast<char*>(p)); }, 1,
       5, 5},
      {[]() -> void* { return NewCounted<char>(33); }, [](void* p) { DeleteCounted(static_cast<char*>(p)); }, 33,
       37, 37},
      {[]() -> void* { return NewCounted<CVArray<_VPoint, _VPoint>>(1); },
       [](void* p) { DeleteCounted(static_cast<CVArray<_VPoint, _VPoint>*>(p)); }, 1, 28,
       static_cast<unsigned>(header + sizeof(CVArray<_VPoint, _VPoint>))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected32);
    void* p = c.make();
    ASSERT_NE(p, nullptr);
    const CVMemRequestForTesting req = CVMemLastRequestForTesting();
    EXPECT_EQ(req.size, sizeof(void*) == 4 ? c.expected32 : c.expected64);
    EXPECT_STREQ(req.file, "engine/dev/inc/vi/vos/VTempl");
    EXPECT_EQ(req.line, 83);
    EXPECT_EQ(CountOf(p), c.count);
    c.free(p);
  }
  CVMemRecordRequestsForTesting(false);
}

// Objects holding doubles or 64-bit integers: where those align to 4 (the
// 32-bit x86 ABI) the block keeps its 4-byte header; where they align to 8
// (armeabi-v7a, the align32 lane, 64-bit hosts) the header widens so every
// object of the block is aligned.
struct IntThenDouble {
  int tag;
  double value;
};

template <class T>
void ExpectAlignedBlock(int n) {
  CVMemRecordRequestsForTesting(true);
  T* p = NewCounted<T>(n);
  ASSERT_NE(p, nullptr);
  const CVMemRequestForTesting req = CVMemLastRequestForTesting();
  // Three doubles take 8 + 24 = 32 bytes where double aligns to 8, and 4 + 24 = 28 where it aligns
  // to 4.
  const size_t header = alignof(T) > 4 ? alignof(T) : 4;
  EXPECT_EQ(req.size, header + n * sizeof(T));
  if (alignof(T) == 4) {
    EXPECT_EQ(req.size, 4 + n * sizeof(T));
  }
  EXPECT_EQ(CountOf(p), n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p + i) % alignof(T), 0u) << i;
    p[i] = T{};  // an access the alignment sanitizer checks
  }
  DeleteCounted(p);
  CVMemRecordRequestsForTesting(false);
}

TEST(CountedBlockTest, ObjectsStayAlignedWhereDoublesAlignTo8) {
  {
    SCOPED_TRACE("double");
    ExpectAlignedBlock<double>(3);
  }
  {
    SCOPED_TRACE("long long");
    ExpectAlignedBlock<long long>(2);
  }
  {
    SCOPED_TRACE("_VDPoint3");
    ExpectAlignedBlock<_VDPoint3>(2);
  }
  {
    SCOPED_TRACE("int then double");
    ExpectAlignedBlock<IntThenDouble>(5);
  }
}

TEST(CountedBlockTest, EmptyNegativeAndFailedBlocks) {
  // A count of 0 still yields a real block, which must be released like any other. Null is kept
  // for negative counts and failures.
  char* none = NewCounted<char>(0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(CountOf(none), 0);
  DeleteCounted(none);
  EXPECT_EQ(NewCounted<char>(-1), nullptr);
  EXPECT_EQ(NewCounted<double>(0x7FFFFFFF), nullptr);  // size does not fit 31 bits
  Live::live = 0;
  {
    CVMemFailureScopeForTesting fail(1);
    EXPECT_EQ(NewCounted<Live>(4), nullptr);
  }
  // The allocation failed before any constructor ran, so there is nothing to destroy.
  EXPECT_EQ(Live::live, 0);
}

}  // namespace
}  // namespace _mirvo_vi
