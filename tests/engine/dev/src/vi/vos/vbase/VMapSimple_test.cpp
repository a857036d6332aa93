// The seven hash maps: hashing, bucket placement, iteration order, the free
// list and blocks, removal releasing everything, copies, null keys and
// allocation failure.
#include "vi/vos/vbase/VMapSimple.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

const unsigned short* W(const char16_t* s) { return reinterpret_cast<const unsigned short*>(s); }

// Copies by GetLength instead of stopping at a zero unit, and turns a null text pointer into an
// empty string so results can be compared by content.
std::u16string Text(const CVString& s) {
  const unsigned short* p = s;
  return p == nullptr ? std::u16string()
                      : std::u16string(reinterpret_cast<const char16_t*>(p),
                                       static_cast<size_t>(s.GetLength()));
}

// Makes marker pointers out of small numbers. The tests only store and compare them; they never
// dereference them.
void* P(uintptr_t v) { return reinterpret_cast<void*>(v); }

// The all-ones address is the cursor a non-empty map starts with. It is not null, so a loop that
// tests for null enters its body before any association has been read.
void* const kBeforeStart = reinterpret_cast<void*>(~static_cast<uintptr_t>(0));

// Every key of a walk, in walk order.
template <class Map, class Key, class Value>
std::vector<std::pair<Key, Value>> Walk(const Map& m) {
  // GetNextAssoc takes the cursor by reference and moves it on while filling in the pair. The
  // cursor turns null together with the last pair, so each pair must be stored before the loop
  // condition is tested again.
  std::vector<std::pair<Key, Value>> out;
  for (void* pos = m.GetStartPosition(); pos != nullptr;) {
    Key k{};
    Value v{};
    m.GetNextAssoc(pos, k, v);
    out.emplace_back(k, v);
  }
  return out;
}

std::vector<std::u16string> WalkStringKeys(const CVMapStringToPtr& m) {
  std::vector<std::u16string> out;
  for (void* pos = m.GetStartPosition(); pos != nullptr;) {
    CVString k;
    void* v = nullptr;
    m.GetNextAssoc(pos, k, v);
    out.push_back(Text(k));
  }
  return out;
}

// --- New maps and the cursor ---------------------------------------------------

TEST(CVMapTest, NewMapHasNoStorageAndSeventeenBuckets) {
  // The constructor argument is the block size, not the bucket count. The map reports 17 buckets
  // although no array exists until something needs it.
  CVMapStringToPtr m(7);
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_EQ(m.IsEmpty(), 1);
  EXPECT_EQ(m.GetHashTableSize(), 17u);
  EXPECT_EQ(m.m_pHashTable, nullptr);
  EXPECT_EQ(m.m_pFreeAssoc, nullptr);
  EXPECT_EQ(m.m_pBlockChain, nullptr);
  EXPECT_EQ(m.m_nBlockSize, 7);
  EXPECT_EQ(CVMapWordToPtr().m_nBlockSize, kVMapDefaultBlockSize);
}

TEST(CVMapTest, StartPositionIsNullWhenEmptyElseBeforeStart) {
  CVMapULongToULong m;
  EXPECT_EQ(m.GetStartPosition(), nullptr);
  m.SetAt(5, 50);
  EXPECT_EQ(m.GetStartPosition(), kBeforeStart);
  EXPECT_EQ(m.IsEmpty(), 0);
  m.RemoveKey(5);
  EXPECT_EQ(m.GetStartPosition(), nullptr);
}

// --- Hashes and bucket placement ----------------------------------------------

TEST(CVMapTest, IntegerKeysShareABucketUpToTheirLowFourBits) {
  CVMapWordToPtr m;
  // Keys are shifted right by four before the bucket is chosen: 0 to 15 give 0, and 16 gives 1.
  // New associations go to the head of their chain, so bucket 0 reads 15 down to 0.
  for (unsigned short k = 0; k <= 16; ++k) m.SetAt(k, P(k + 100u));
  ASSERT_NE(m.m_pHashTable, nullptr);
  EXPECT_EQ(m.m_pHashTable[0]->key, 15);  // newest of bucket 0 at its head
  EXPECT_EQ(m.m_pHashTable[1]->key, 16);

  const auto walk = Walk<CVMapWordToPtr, unsigned short, void*>(m);
  ASSERT_EQ(walk.size(), 17u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(walk[i].first, 15 - i);  // newest first within bucket 0
    EXPECT_EQ(walk[i].second, P(115u - i));
  }
  EXPECT_EQ(walk[16].first, 16);
}

TEST(CVMapTest, StringHashAndBucket) {
  // Each UTF-16 unit is folded in as h * 33 + unit, starting from zero. A surrogate pair therefore
  // counts as two units, not as one code point.
  const struct {
    const char16_t* key;
    unsigned int hash;
  } cases[] = {
      {u"", 0},
      {u"a", 97},
      {u"abc", 108966},  // ((97 * 33) + 98) * 33 + 99
      {u"\xFFFF", 0xFFFF},
      {u"\xD83D\xDE00", 0xD83Du * 33 + 0xDE00u},
      {u"aaaaaaaaaaaa", 0},  // filled below: must wrap, not saturate
  };
  CVMapStringToPtr m;
  for (const auto& c : cases) {
    // Just one key starts with two a's. Its hash is checked after the loop against a value
    // computed there.
    if (c.key[0] == u'a' && c.key[1] == u'a') continue;
    SCOPED_TRACE(std::u16string(c.key).size());
    EXPECT_EQ(m.HashKey(W(c.key)), c.hash);
  }
  // Unsigned arithmetic wraps modulo 2^32, which is the overflow behaviour the map's hash must
  // share.
  unsigned int h = 0;
  for (int i = 0; i < 12; ++i) h = h * 33u + 'a';
  EXPECT_EQ(m.HashKey(W(u"aaaaaaaaaaaa")), h);
  EXPECT_EQ(m.HashKey(nullptr), 0u);

  m.SetAt(W(u"abc"), P(1));
  ASSERT_NE(m.m_pHashTable, nullptr);
  // 108966 = 17 * 6409 + 13, hence bucket 13. The association also records its bucket index in
  // nBucket.
  ASSERT_NE(m.m_pHashTable[13], nullptr);
  EXPECT_EQ(Text(m.m_pHashTable[13]->key), u"abc");
  EXPECT_EQ(m.m_pHashTable[13]->nBucket, 13u);

  CVMapStringToString ss;
  EXPECT_EQ(ss.HashKey(W(u"abc")), 108966u);
}

TEST(CVMapTest, IntegerAndPointerHashKeys) {
  EXPECT_EQ(CVMapPtrToPtr().HashKey(P(0x12345)), 0x1234u);
  // The shift brings in zeros from the top, so a key with its highest bit set is not
  // sign-extended.
  EXPECT_EQ(CVMapULongToULong().HashKey(0xFFFFFFFFu), 0x0FFFFFFFu);
  EXPECT_EQ(CVMapDWordToString().HashKey(0x10ul), 1u);
}

TEST(CVMapTest, PointerKeysByAddress) {
  CVMapPtrToPtr m;
  // 0x10 and 0x1F share bucket 1; 0x20 is bucket 2.
  m.SetAt(P(0x1F), P(1));
  m.SetAt(P(0x10), P(2));
  m.SetAt(P(0x20), P(3));
  const auto walk = Walk<CVMapPtrToPtr, void*, void*>(m);
  ASSERT_EQ(walk.size(), 3u);
  EXPECT_EQ(walk[0].first, P(0x10));
  EXPECT_EQ(walk[1].first, P(0x1F));
  EXPECT_EQ(walk[2].first, P(0x20));
  EXPECT_EQ(m.GetValueAt(P(0x20)), P(3));
  // 0x21 falls in bucket 2 beside 0x20, so the null result shows that the whole key is compared,
  // not just the bucket.
  EXPECT_EQ(m.GetValueAt(P(0x21)), nullptr);
}

// --- Insertion, lookup, removal ----------------------------------------------

TEST(CVMapTest, ReinsertionKeepsOneAssociationAndTheLastValue) {
  CVMapStringToPtr m;
  m.SetAt(W(u"k"), P(1));
  m.SetAt(W(u"k"), P(2));
  EXPECT_EQ(m.GetCount(), 1);
  void* v = nullptr;
  EXPECT_EQ(m.Lookup(W(u"k"), v), 1);
  EXPECT_EQ(v, P(2));
  // For a present key the bracket operator returns a reference to the stored value, so assigning
  // through it replaces the value and leaves the count at 1.
  m[W(u"k")] = P(3);
  EXPECT_EQ(m.GetCount(), 1);
  EXPECT_EQ(m.Lookup(W(u"k"), v), 1);
  EXPECT_EQ(v, P(3));
}

TEST(CVMapTest, LookupOfAnAbsentKeyLeavesTheValue) {
  CVMapStringToInt m;
  int v = 77;
  // A map that has never held anything must answer a lookup without its bucket array. The value 77
  // is kept through both misses.
  EXPECT_EQ(m.Lookup(W(u"x"), v), 0);  // no bucket array yet
  m[W(u"y")] = 5;
  EXPECT_EQ(m.Lookup(W(u"x"), v), 0);
  EXPECT_EQ(v, 77);
  EXPECT_EQ(m.Lookup(W(u"y"), v), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(m.Lookup(W(u"Y"), v), 0);  // case-sensitive
}

TEST(CVMapTest, OperatorBracketInsertsTheInitialValue) {
  CVMapStringToInt si;
  // Merely reading through the bracket operator inserts the key, with zero, null or empty text as
  // its value. Use Lookup to test for presence without changing the map.
  EXPECT_EQ(si[W(u"a")], 0);
  EXPECT_EQ(si.GetCount(), 1);
  CVMapStringToString ss;
  EXPECT_TRUE(ss[W(u"a")].IsEmpty());
  ss[W(u"a")] = W(u"v");
  CVString out;
  EXPECT_EQ(ss.Lookup(W(u"a"), out), 1);
  EXPECT_EQ(Text(out), u"v");
  CVMapWordToPtr wp;
  EXPECT_EQ(wp[7], nullptr);
  CVMapULongToULong uu;
  EXPECT_EQ(uu[7], 0u);
  CVMapDWordToString ds;
  EXPECT_TRUE(ds[7].IsEmpty());
}

TEST(CVMapTest, RemovingTheLastKeyReleasesEverythingAndInsertionStillWorks) {
  CVMapStringToPtr m;
  // A second argument of 0 records the bucket count without allocating the array, which then
  // appears with the first insertion.
  m.InitHashTable(31, 0);
  EXPECT_EQ(m.m_pHashTable, nullptr);
  m.SetAt(W(u"only"), P(1));
  ASSERT_NE(m.m_pHashTable, nullptr);
  EXPECT_EQ(m.RemoveKey(W(u"absent")), 0);
  // Removing the last association frees the bucket array and the blocks together. The configured
  // bucket count stays, so the next insertion rebuilds an array of 31.
  EXPECT_EQ(m.RemoveKey(W(u"only")), 1);
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_EQ(m.m_pHashTable, nullptr);
  EXPECT_EQ(m.m_pBlockChain, nullptr);
  EXPECT_EQ(m.m_pFreeAssoc, nullptr);
  EXPECT_EQ(m.GetHashTableSize(), 31u);
  EXPECT_EQ(m.RemoveKey(W(u"only")), 0);  // no bucket array

  m.SetAt(W(u"again"), P(2));
  EXPECT_EQ(m.GetCount(), 1);
  EXPECT_EQ(m.GetHashTableSize(), 31u);
  void* v = nullptr;
  EXPECT_EQ(m.Lookup(W(u"again"), v), 1);
  EXPECT_EQ(v, P(2));
}

TEST(CVMapTest, RemoveKeyUnlinksFromTheMiddleOfAChain) {
  CVMapWordToPtr m;
  for (unsigned short k = 1; k <= 3; ++k) m.SetAt(k, P(k));  // all in bucket 0
  // The chain is 3, 2, 1, so removing 2 has to link 3 directly to 1; otherwise key 1 would become
  // unreachable.
  EXPECT_EQ(m.RemoveKey(2), 1);
  EXPECT_EQ(m.RemoveKey(2), 0);
  const auto walk = Walk<CVMapWordToPtr, unsigned short, void*>(m);
  ASSERT_EQ(walk.size(), 2u);
  EXPECT_EQ(walk[0].first, 3);
  EXPECT_EQ(walk[1].first, 1);
}

TEST(CVMapTest, FreedAssociationsAreReusedMostRecentFirst) {
  CVMapULongToULong m(4);
  // The keys 0, 16 and 32 shift down to 0, 1 and 2, so each lands alone in the bucket of that
  // number. Three of the block's four associations are now in use.
  for (unsigned int k = 0; k < 3; ++k) m.SetAt(k * 16, k);
  // The block's associations are handed out in address order.
  const CVMapULongToULong::CAssoc* a0 = m.m_pHashTable[0];
  const CVMapULongToULong::CAssoc* a1 = m.m_pHashTable[1];
  EXPECT_EQ(a1, a0 + 1);
  void* const block = m.m_pBlockChain;

  // Key 32 stays in the map, which matters: emptying the map would release the block and there
  // would be nothing to reuse. The free list now starts with a1, then a0, then the unused fourth
  // association.
  m.RemoveKey(0);
  m.RemoveKey(16);
  m.SetAt(100 * 16, 1);  // reuses the association freed last (key 16)
  EXPECT_EQ(m.m_pBlockChain, block);
  unsigned int b = (100u * 16 >> 4) % 17;
  EXPECT_EQ(m.m_pHashTable[b], a1);
  m.SetAt(200 * 16, 2);
  b = (200u * 16 >> 4) % 17;
  EXPECT_EQ(m.m_pHashTable[b], a0);
  m.SetAt(300 * 16, 3);  // the block's fourth association
  EXPECT_EQ(m.m_pBlockChain, block);
  m.SetAt(400 * 16, 4);  // a second block
  EXPECT_NE(m.m_pBlockChain, block);
  // Each new block goes to the front of the chain, and its link word points to the block before
  // it.
  EXPECT_EQ(*static_cast<void**>(m.m_pBlockChain), block);
  EXPECT_EQ(m.GetCount(), 5);
}

TEST(CVMapTest, RemoveAllReleasesStorageAndKeepsSizes) {
  CVMapStringToString m(3);
  m.InitHashTable(5);
  // Seven keys with a block size of 3 need three blocks, and five buckets force some keys to share
  // a chain, so RemoveAll has several blocks and longer chains to release.
  for (const char16_t* k : {u"a", u"b", u"c", u"d", u"e", u"f", u"g"}) m.SetAt(W(k), W(k));
  EXPECT_EQ(m.GetCount(), 7);
  m.RemoveAll();
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_EQ(m.m_pHashTable, nullptr);
  EXPECT_EQ(m.m_pBlockChain, nullptr);
  EXPECT_EQ(m.m_pFreeAssoc, nullptr);
  EXPECT_EQ(m.GetHashTableSize(), 5u);
  EXPECT_EQ(m.m_nBlockSize, 3);
  // A second call on the emptied map must be harmless.
  m.RemoveAll();
}

TEST(CVMapTest, InitHashTable) {
  CVMapStringToPtr m;
  m.InitHashTable(101, 1);
  ASSERT_NE(m.m_pHashTable, nullptr);
  for (int i = 0; i < 101; ++i) EXPECT_EQ(m.m_pHashTable[i], nullptr);
  // The bucket count is also stored in the four bytes just before the first bucket pointer.
  EXPECT_EQ(reinterpret_cast<const int32_t*>(m.m_pHashTable)[-1], 101);  // count word
  EXPECT_EQ(m.GetHashTableSize(), 101u);
  // Setting a new size discards the existing array even when no new one is requested. The map is
  // empty at this point.
  m.InitHashTable(7, 0);
  EXPECT_EQ(m.m_pHashTable, nullptr);
  EXPECT_EQ(m.GetHashTableSize(), 7u);
  m.SetAt(W(u"abc"), P(1));
  ASSERT_NE(m.m_pHashTable, nullptr);
  EXPECT_NE(m.m_pHashTable[108966 % 7], nullptr);
}

TEST(CVMapTest, ZeroBucketsMakeInsertionFailSafely) {
  CVMapULongToULong m;
  // A bucket index is a hash modulo the bucket count, so a count of zero has to be caught before
  // the division. No array is created even though the second argument asks for one.
  m.InitHashTable(0, 1);
  EXPECT_EQ(m.m_pHashTable, nullptr);
  // SetAt returns nothing here to signal the failure; the unchanged count is what reveals it.
  m.SetAt(1, 2);
  EXPECT_EQ(m.GetCount(), 0);
  m[1] = 5;  // a scratch slot: the write is lost
  EXPECT_EQ(m.GetCount(), 0);
  unsigned int v = 9;
  EXPECT_EQ(m.Lookup(1, v), 0);
  EXPECT_EQ(m.RemoveKey(1), 0);
  EXPECT_EQ(m.GetStartPosition(), nullptr);
}

// --- Copies ---------------------------------------------------------------------

TEST(CVMapTest, CopyHasSeventeenBucketsBlockSizeTenAndTheSamePairs) {
  CVMapStringToPtr m(3);
  m.InitHashTable(101);
  const char16_t* keys[] = {u"", u"abc", u"x", u"long key", u"\xD83D\xDE00"};
  uintptr_t v = 1;
  for (const char16_t* k : keys) m.SetAt(W(k), P(v++));
  // The copy constructor takes over the pairs but not the configuration: the source has 101
  // buckets and block size 3, the copy 17 and 10.
  const CVMapStringToPtr copy(m);
  EXPECT_EQ(copy.GetHashTableSize(), 17u);
  EXPECT_EQ(copy.m_nBlockSize, 10);
  EXPECT_EQ(copy.GetCount(), 5);
  // Restarting at 1 pairs each key with the value it was given in the insertion loop.
  v = 1;
  for (const char16_t* k : keys) {
    SCOPED_TRACE(std::u16string(k).size());
    void* got = nullptr;
    EXPECT_EQ(copy.Lookup(W(k), got), 1);
    EXPECT_EQ(got, P(v++));
  }
}

TEST(CVMapTest, AssignmentEmptiesFirstAndKeepsItsOwnSizes) {
  CVMapStringToPtr src;
  src.SetAt(W(u"a"), P(1));
  src.SetAt(W(u"b"), P(2));
  CVMapStringToPtr dst(4);
  dst.InitHashTable(29);
  dst.SetAt(W(u"old"), P(9));
  dst = src;
  EXPECT_EQ(dst.GetCount(), 2);
  EXPECT_EQ(dst.GetHashTableSize(), 29u);
  EXPECT_EQ(dst.m_nBlockSize, 4);
  void* v = nullptr;
  EXPECT_EQ(dst.Lookup(W(u"old"), v), 0);
  EXPECT_EQ(dst.Lookup(W(u"b"), v), 1);
  EXPECT_EQ(v, P(2));
  CVMapStringToPtr& self = dst;
  // Assignment empties the target first, so without a check for self-assignment both pairs would
  // be lost before they could be copied.
  dst = self;
  EXPECT_EQ(dst.GetCount(), 2);
}

TEST(CVMapTest, CopyFollowsTheSourceOrder) {
  CVMapStringToPtr m;
  // "b" and "s" share bucket 13 (98 % 17 and 115 % 17); "a" is bucket 12.
  m.SetAt(W(u"b"), P(1));
  m.SetAt(W(u"s"), P(2));
  m.SetAt(W(u"a"), P(3));
  EXPECT_EQ(WalkStringKeys(m), (std::vector<std::u16string>{u"a", u"s", u"b"}));
  // Re-inserted in walk order, each bucket's chain comes out reversed.
  const CVMapStringToPtr copy(m);
  // The copy inserts a, s, b in that order. In bucket 13 the later b goes in front of s, which
  // swaps the two compared with the source.
  EXPECT_EQ(WalkStringKeys(copy), (std::vector<std::u16string>{u"a", u"b", u"s"}));
}

// --- Null keys ----------------------------------------------------------------

TEST(CVMapTest, NullKeysOnStringToPtr) {
  CVMapStringToPtr m;
  m.SetAt(nullptr, P(1));  // ignored
  EXPECT_EQ(m.GetCount(), 0);
  m.SetAt(W(u""), P(2));
  m.SetAt(W(u"z"), P(3));
  void* v = nullptr;
  // Null is not treated the same everywhere. SetAt, Lookup and LookupKey reject it even when an
  // empty key is stored, whereas the bracket operator and RemoveKey take it as the empty key.
  EXPECT_EQ(m.Lookup(nullptr, v), 0);
  EXPECT_EQ(m.Lookup(W(u""), v), 1);
  EXPECT_EQ(v, P(2));
  const unsigned short* key = W(u"unchanged");
  EXPECT_EQ(m.LookupKey(nullptr, key), 0);
  EXPECT_EQ(m.LookupKey(W(u""), key), 1);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key[0], 0);
  EXPECT_EQ(m[nullptr], P(2));  // the empty key's slot
  EXPECT_EQ(m.GetCount(), 2);
  // This removes the association stored under the empty text, leaving z as the only key.
  EXPECT_EQ(m.RemoveKey(nullptr), 1);
  EXPECT_EQ(m.Lookup(W(u""), v), 0);
  EXPECT_EQ(m.GetCount(), 1);
}

TEST(CVMapTest, NullKeysOnStringToStringAndStringToInt) {
  CVMapStringToString ss;
  ss.SetAt(nullptr, W(u"v"));
  EXPECT_EQ(ss.GetCount(), 0);
  // Inserts a real association under the empty key. It can be found with empty text but not with
  // null.
  ss[nullptr] = W(u"e");
  CVString out;
  EXPECT_EQ(ss.Lookup(nullptr, out), 0);
  EXPECT_EQ(ss.Lookup(W(u""), out), 1);
  EXPECT_EQ(Text(out), u"e");
  EXPECT_EQ(ss.RemoveKey(nullptr), 1);
  EXPECT_EQ(ss.GetCount(), 0);

  CVMapStringToInt si;
  si.SetAt(nullptr, 4);
  EXPECT_EQ(si.GetCount(), 0);
  si[nullptr] = 6;
  int v = 0;
  EXPECT_EQ(si.Lookup(nullptr, v), 0);
  EXPECT_EQ(si.Lookup(W(u""), v), 1);
  EXPECT_EQ(v, 6);
  const unsigned short* key = nullptr;
  EXPECT_EQ(si.LookupKey(nullptr, key), 0);
  EXPECT_EQ(si.RemoveKey(nullptr), 1);
}

TEST(CVMapTest, NullValueTextStoresTheEmptyString) {
  CVMapStringToString ss;
  ss.SetAt(W(u"k"), W(u"v"));
  // The key stays present and its old text is replaced by an empty one. The non-empty starting
  // value of out shows that Lookup really wrote the result.
  ss.SetAt(W(u"k"), nullptr);
  CVString out(W(u"x"));
  EXPECT_EQ(ss.Lookup(W(u"k"), out), 1);
  EXPECT_TRUE(out.IsEmpty());
  CVMapDWordToString ds;
  ds.SetAt(3, nullptr);
  EXPECT_EQ(ds.GetCount(), 1);
  out = W(u"x");
  EXPECT_EQ(ds.Lookup(3, out), 1);
  EXPECT_TRUE(out.IsEmpty());
}

// --- Member extras ---------------------------------------------------------------

TEST(CVMapTest, LookupKeyReportsTheKeyItself) {
  CVMapULongToULong uu;
  uu.SetAt(0xDEADBEEFu, 1);
  unsigned int k = 0;
  // On success the stored key is handed back through the second argument; on a miss that argument
  // keeps its value, as the 5 below shows.
  EXPECT_EQ(uu.LookupKey(0xDEADBEEFu, k), 1);
  EXPECT_EQ(k, 0xDEADBEEFu);
  k = 5;
  EXPECT_EQ(uu.LookupKey(4, k), 0);
  EXPECT_EQ(k, 5u);

  CVMapDWordToString ds;
  ds.SetAt(42ul, W(u"v"));
  unsigned long dk = 0;
  EXPECT_EQ(ds.LookupKey(42ul, dk), 1);
  EXPECT_EQ(dk, 42ul);
  EXPECT_EQ(ds.LookupKey(43ul, dk), 0);

  CVMapStringToString ss;
  ss.SetAt(W(u"key"), W(u"v"));
  const unsigned short* text = nullptr;
  EXPECT_EQ(ss.LookupKey(W(u"key"), text), 1);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text, W(u"key"));  // the map's own copy
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"key");
}

TEST(CVMapTest, WalksReportKeysAndValuesOfEveryMember) {
  CVMapDWordToString ds;
  // The buckets follow from the shift: 16 and 17 give 1, and 40 gives 2. The newer 17 comes before
  // 16.
  ds.SetAt(16, W(u"sixteen"));    // bucket 1
  ds.SetAt(17, W(u"seventeen"));  // bucket 1 as well
  ds.SetAt(40, W(u"forty"));      // bucket 2
  std::vector<std::pair<unsigned long, std::u16string>> got;
  for (void* pos = ds.GetStartPosition(); pos != nullptr;) {
    unsigned long k = 0;
    CVString v;
    ds.GetNextAssoc(pos, k, v);
    got.emplace_back(k, Text(v));
  }
  const std::vector<std::pair<unsigned long, std::u16string>> want = {
      {17, u"seventeen"}, {16, u"sixteen"}, {40, u"forty"}};
  EXPECT_EQ(got, want);

  CVMapStringToString ss;
  // Inserted first but reported second, because the walk follows bucket numbers and not insertion
  // order across buckets.
  ss.SetAt(W(u"abc"), W(u"x"));  // bucket 13
  ss.SetAt(W(u"a"), W(u"y"));    // bucket 12
  std::vector<std::pair<std::u16string, std::u16string>> sgot;
  for (void* pos = ss.GetStartPosition(); pos != nullptr;) {
    CVString k;
    CVString v;
    ss.GetNextAssoc(pos, k, v);
    sgot.emplace_back(Text(k), Text(v));
  }
  const std::vector<std::pair<std::u16string, std::u16string>> swant = {{u"a", u"y"},
                                                                        {u"abc", u"x"}};
  EXPECT_EQ(sgot, swant);

  CVMapStringToInt si;
  si.SetAt(W(u"abc"), -3);
  void* pos = si.GetStartPosition();
  CVString k;
  int v = 0;
  // With a single association one step both delivers the pair and ends the walk.
  si.GetNextAssoc(pos, k, v);
  EXPECT_EQ(pos, nullptr);
  EXPECT_EQ(Text(k), u"abc");
  EXPECT_EQ(v, -3);
}

TEST(CVMapTest, BlockSizeOneAndManyKeys) {
  // A block size of 1 gives every block room for one association, so the block chain grows long
  // and later removals feed the free list.
  CVMapStringToInt m(1);
  std::vector<std::u16string> keys;
  // The digit is i % 10 and the number of x's is i / 10, so 37 becomes k7xxx. No two of the 200
  // keys are equal.
  for (int i = 0; i < 200; ++i) keys.push_back(u"k" + std::u16string(1, char16_t(u'0' + i % 10)) +
                                               std::u16string(static_cast<size_t>(i / 10), u'x'));
  for (size_t i = 0; i < keys.size(); ++i) m.SetAt(W(keys[i].c_str()), static_cast<int>(i));
  EXPECT_EQ(m.GetCount(), 200);
  for (size_t i = 0; i < keys.size(); i += 2) EXPECT_EQ(m.RemoveKey(W(keys[i].c_str())), 1);
  EXPECT_EQ(m.GetCount(), 100);
  int seen = 0;
  for (void* pos = m.GetStartPosition(); pos != nullptr; ++seen) {
    CVString k;
    // If GetNextAssoc left v alone, -1 % 2 would be -1 and the check below would fail.
    int v = -1;
    m.GetNextAssoc(pos, k, v);
    EXPECT_EQ(v % 2, 1);
  }
  EXPECT_EQ(seen, 100);
}

// --- Allocation failure ----------------------------------------------------------

TEST(CVMapFailureTest, FailedInsertionsInsertNothing) {
  for (int nth = 1; nth <= 3; ++nth) {  // bucket array, block, key string
    SCOPED_TRACE(nth);
    CVMapStringToPtr m;
    {
      // The failure applies only inside this block. The later SetAt must then succeed with
      // whatever the failed attempt left behind, such as a bucket array without associations.
      CVMemFailureScopeForTesting fail(nth);
      m.SetAt(W(u"k"), P(1));
    }
    void* v = nullptr;
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_EQ(m.Lookup(W(u"k"), v), 0);
    m.SetAt(W(u"k"), P(2));
    EXPECT_EQ(m.Lookup(W(u"k"), v), 1);
    EXPECT_EQ(v, P(2));
    EXPECT_EQ(m.GetCount(), 1);
  }
}

TEST(CVMapFailureTest, OperatorBracketHandsOutAScratchSlot) {
  CVMapStringToString m;
  {
    CVMemFailureScopeForTesting fail(1, true);
    // The reference can be used normally, but it belongs to no association, so the count stays
    // zero.
    CVString& slot = m[W(u"k")];
    EXPECT_TRUE(slot.IsEmpty());
  }
  EXPECT_EQ(m.GetCount(), 0);
  CVMapWordToPtr w;
  {
    CVMemFailureScopeForTesting fail(1, true);
    w[3] = P(1);
    // This insertion fails as well. Null is expected because the scratch slot is cleared before it
    // is handed out again, so the P(1) written above does not show up under a later key.
    EXPECT_EQ(w[3], nullptr);  // reset on each failure
  }
  EXPECT_EQ(w.GetCount(), 0);
}


// Property: after any sequence of insertions and removals a map holds exactly
// the pairs of a plain model, and a walk reports them bucket by bucket in
// ascending order, each bucket from the newest association to the oldest
// (re-setting a present key keeps its association and so its place).
struct ModelEntry {
  std::u16string key;
  int value;
  unsigned long long seq;  // insertion order of the association
};

// Takes the model by value because sorting must not disturb the caller's vector. The bucket is
// computed here separately from the map, so a mistake in the map's hash shows up as a different
// order.
std::vector<std::pair<std::u16string, int>> ExpectedWalk(std::vector<ModelEntry> model,
                                                         unsigned int buckets) {
  auto bucketOf = [buckets](const std::u16string& k) {
    unsigned int h = 0;
    for (char16_t u : k) h = h * 33u + u;
    return h % buckets;
  };
  std::sort(model.begin(), model.end(), [&](const ModelEntry& a, const ModelEntry& b) {
    const unsigned int ba = bucketOf(a.key), bb = bucketOf(b.key);
    return ba != bb ? ba < bb : a.seq > b.seq;
  });
  std::vector<std::pair<std::u16string, int>> out;
  for (const ModelEntry& e : model) out.emplace_back(e.key, e.value);
  return out;
}

TEST(CVMapPropertyTest, StringToIntMatchesAModelInContentAndWalkOrder) {
  // A fixed seed and plain remainders give the same sequence of operations on every run, so a
  // failing round can be repeated.
  std::mt19937 rng(20261220);
  // One bucket forces all keys into a single chain, while larger counts spread them out.
  const unsigned int bucketChoices[] = {1, 2, 17, 31};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const unsigned int buckets = bucketChoices[rng() % 4];
    CVMapStringToInt m(static_cast<int>(1 + rng() % 4));
    m.InitHashTable(buckets, static_cast<int>(rng() % 2));
    std::vector<ModelEntry> model;
    unsigned long long seq = 0;
    for (int op = 0; op < 300; ++op) {
      std::u16string key;
      // Keys have zero to three letters out of three, so just 1 + 3 + 9 + 27 = 40 different keys
      // exist. Over 300 operations this makes repeats, removals of present keys and shared buckets
      // frequent.
      for (unsigned int n = rng() % 4; n > 0; --n) key += static_cast<char16_t>(u'a' + rng() % 3);
      auto it = std::find_if(model.begin(), model.end(),
                             [&](const ModelEntry& e) { return e.key == key; });
      // Six values in ten set a key, three remove one and one looks one up.
      const unsigned int what = rng() % 10;
      if (what < 6) {
        const int value = static_cast<int>(rng() % 1000);
        m.SetAt(W(key.c_str()), value);
        if (it != model.end()) {
          // seq is left alone, matching a map that overwrites the value in place. A key that was
          // removed and set again gets a new seq and moves to the front of its bucket.
          it->value = value;
        } else {
          model.push_back({key, value, seq++});
        }
      } else if (what < 9) {
        EXPECT_EQ(m.RemoveKey(W(key.c_str())), it != model.end() ? 1 : 0);
        if (it != model.end()) model.erase(it);
      } else {
        int v = -1;
        EXPECT_EQ(m.Lookup(W(key.c_str()), v), it != model.end() ? 1 : 0);
        if (it != model.end()) {
          EXPECT_EQ(v, it->value);
        }
      }
      ASSERT_EQ(m.GetCount(), static_cast<int>(model.size()));
      // The bucket count never adapts to the number of associations.
      EXPECT_EQ(m.GetHashTableSize(), buckets);
      if (model.empty()) {
        EXPECT_EQ(m.m_pBlockChain, nullptr);
        EXPECT_EQ(m.GetStartPosition(), nullptr);
      }
      std::vector<std::pair<std::u16string, int>> walk;
      for (void* pos = m.GetStartPosition(); pos != nullptr;) {
        CVString k;
        int v = 0;
        m.GetNextAssoc(pos, k, v);
        walk.emplace_back(Text(k), v);
      }
      ASSERT_EQ(walk, ExpectedWalk(model, buckets));
    }
  }
}

// An association block starts with its byte size (the associations plus the
// size and link words) and the link word that m_pBlockChain points at.
TEST(CVMapTest, AssociationBlockHeader) {
  const struct {
    int blockSize;
  } cases[] = {{1}, {3}, {10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blockSize);
    CVMapStringToPtr m(c.blockSize);
    m.SetAt(W(u"a"), P(1));
    ASSERT_NE(m.m_pBlockChain, nullptr);
    // The size word sits in the first four bytes; on 64-bit hosts the link
    // word is aligned to 8 behind it.
    const std::size_t linkOffset = sizeof(void*) == 4 ? 4 : 8;
    // m_pBlockChain points at the link word, so stepping back by its offset reaches the start of
    // the block, where the size is.
    const char* block = static_cast<const char*>(m.m_pBlockChain) - linkOffset;
    uint32_t size = 0;
    std::memcpy(&size, block, sizeof size);
    EXPECT_EQ(size, linkOffset + sizeof(void*) +
                        static_cast<std::size_t>(c.blockSize) * sizeof(CVMapStringToPtr::CAssoc));
    if (sizeof(void*) == 4) {
      // With 4-byte pointers an association takes 20 bytes, so a block of three is 8 + 60 = 68
      // bytes.
      EXPECT_EQ(size, 8u + static_cast<unsigned int>(c.blockSize) * 20u);
    }
    EXPECT_EQ(*static_cast<void* const*>(m.m_pBlockChain), nullptr);  // the first block
    // The first association handed out is the block's first.
    EXPECT_EQ(static_cast<const void*>(m.m_pHashTable[97u % 17]),
              static_cast<const void*>(block + linkOffset + sizeof(void*)));
  }
}
}  // namespace
}  // namespace _mirvo_vi

namespace _mirvo_vi {
namespace {

TEST(CVMapTest, ANullCursorReportsNothing) {
  CVMapWordToPtr m;
  // The map holds a pair, so an untouched k and v can only come from the null cursor and not from
  // an empty map.
  m.SetAt(1, reinterpret_cast<void*>(2));
  void* pos = nullptr;
  unsigned short k = 9;
  void* v = reinterpret_cast<void*>(3);
  m.GetNextAssoc(pos, k, v);
  EXPECT_EQ(pos, nullptr);
  EXPECT_EQ(k, 9);
  EXPECT_EQ(v, reinterpret_cast<void*>(3));
}

}  // namespace
}  // namespace _mirvo_vi
