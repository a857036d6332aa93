// Allocation sites and allocation failures of CVCMMap: table unpacking and
// every conversion that makes a scratch or result block. Blocks made before
// a failure must be released (the sanitizer lane's leak checker verifies).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vi/vos/VCMMap.h"
#include "vi/vos/VMem.h"
#include "vi/vos/VString.h"
#include "vi/vos/vbase/VCMMapInternal.h"
#include "vi/vos/vbase/VMemTesting.h"

namespace _mirvo_vi {
namespace {

// Makes chosen heap requests fail while the CVCMMap tables are filled or text is converted, then
// checks what the caller gets back. The tests count heap calls from 1 and compare the file, line
// and size recorded for a request with fixed expectations. Those numbers depend on the order of
// allocations, so a change to that order or to a request's recorded line has to be matched in the
// case lists. The fixture refills the tables around each test, because several tests empty them.
constexpr char kModule[] = "engine/dev/src/vi/vos/vbase/VCMMap";

CVString S(const std::u16string& s) {
  std::vector<unsigned short> u(s.begin(), s.end());
  // The constructor gets no length, so the text needs its own terminator.
  u.push_back(0);
  return CVString(u.data());
}

// Probes the multi-byte to wide table with one pair, D2 BB, which decodes to U+4E00 when that
// table is filled.
bool Decodes4E00() {
  const char src[2] = {'\xD2', '\xBB'};
  unsigned short out[1] = {};
  return CVCMMap::MultiByteToWideChar(0, src, 2, out, 1) == 1 && out[0] == 0x4E00;
}

// Probes the opposite table; only the count of two bytes is checked, not their values.
bool Encodes4E00() {
  const unsigned short src[1] = {0x4E00};
  char out[2] = {};
  return CVCMMap::WideCharToMultiByte(0, src, 1, out, 2) == 2;
}

class CVCMMapAllocTest : public ::testing::Test {
 protected:
  // Each case starts from filled tables, whatever ran before it in this process.
  void SetUp() override { CVCMMap::GlobalInit(); }
  void TearDown() override {
    // Failure injection goes off before the refill below, which allocates and could otherwise fail
    // too.
    CVMemFailNthAllocationForTesting(0);
    CVMemRecordRequestsForTesting(false);
    CVCMMap::GlobalInit();  // leave the tables filled for other suites
  }
};

TEST_F(CVCMMapAllocTest, GlobalInitAllocationFailureEmptiesOnlyThatTable) {
  CVCMMap::GlobalUnInit();
  CVMemFailNthAllocationForTesting(0);
  ASSERT_EQ(CVCMMap::GlobalInit(), 1);
  const int calls = CVMemHeapCallsForTesting();
  // One range array plus one value block per range for each table: 127 + 31 = 158 calls. The
  // failAt values follow from this: 1 is the MM array, 2 to 127 its blocks, 128 the WM array, 129
  // to 158 its blocks.
  ASSERT_EQ(calls, (1 + 126) + (1 + 30));

  const struct {
    const char* name;
    int failAt;
    bool multiToWide;
    bool wideToMulti;
  } cases[] = {
      {"MM range array", 1, false, true},
      {"first MM value block", 2, false, true},
      {"last MM value block", 127, false, true},
      {"WM range array", 128, true, false},
      {"WM 4E00 value block", 128 + 1 + 24, true, false},
      {"last WM value block", calls, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied first so that GlobalInit allocates again and the count reaches failAt.
    CVCMMap::GlobalUnInit();
    {
      CVMemFailureScopeForTesting fail(c.failAt);
      // The return value is 1 even when a table could not be filled, so the tables themselves are
      // inspected below.
      EXPECT_EQ(CVCMMap::GlobalInit(), 1);
    }
    // The direction that still works names the other table as the failed one.
    const cmmap::Table& failed = c.multiToWide ? cmmap::g_wideToMulti : cmmap::g_multiToWide;
    EXPECT_EQ(failed.ranges, nullptr);
    EXPECT_EQ(failed.header.magic, 0);
    EXPECT_EQ(failed.header.rangeCount, 0);
    EXPECT_EQ(Decodes4E00(), c.multiToWide);
    EXPECT_EQ(Encodes4E00(), c.wideToMulti);
  }
}

std::vector<CVMemRequestForTesting> g_requests;

// Notes each request, then passes it on unchanged, so FillTables still gets real blocks.
void* RecordingAlloc(unsigned int size, const char* file, int line) {
  g_requests.push_back({size, file, line});
  return CVMem::Allocate(size, file, line);
}

TEST_F(CVCMMapAllocTest, TableBlocksComeFromTheirSourceLines) {
  CVCMMap::GlobalUnInit();
  g_requests.clear();
  cmmap::FillTables(RecordingAlloc);
  ASSERT_EQ(g_requests.size(), (1u + 126u) + (1u + 30u));
  // Indexes count from 0 here: 0 is the MM array, 1 to 126 its blocks, 127 the WM array, and 127 +
  // 30 = 157 the last block.
  const struct {
    size_t index;
    unsigned size;
    int line;
  } cases[] = {
      {0, 126 * sizeof(cmmap::Range), 745},  // "MM" ranges
      {1, 191 * 2, 774},                     // values of lead 81
      {126, 97 * 2, 774},                    // values of lead FE
      {127, 30 * sizeof(cmmap::Range), 821}, // "WM" ranges
      {128, 172 * 2, 850},                   // values from U+00A2
      {127 + 30, 6 * 2, 850},                // values from U+FFE0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const CVMemRequestForTesting& r = g_requests[c.index];
    EXPECT_EQ(r.size, c.size);
    EXPECT_STREQ(r.file, kModule);
    EXPECT_EQ(r.line, c.line);
  }
  EXPECT_TRUE(Decodes4E00());
  EXPECT_TRUE(Encodes4E00());
}

TEST_F(CVCMMapAllocTest, Utf8ToAnsic) {
  // Five bytes: one three-byte character and two ASCII letters. That makes 3 units, then 2 + 1 + 1
  // = 4 bytes in code page 0.
  char src[] = "\xE4\xB8\xAD" "ab";
  unsigned int outBytes = 0;
  CVMemRecordRequestsForTesting(true);
  const struct {
    int failAt;
    int line;
    unsigned size;
  } cases[] = {
      {1, 699, 4 + 2 * (3 + 1)},  // 16-bit scratch: units + 1
      {2, 711, 4 + (4 + 1)},      // result: code page 0 bytes + terminator
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CVMemFailureScopeForTesting fail(c.failAt);
    // A nonzero start value proves that the failing call itself sets the count to 0.
    outBytes = 7;
    EXPECT_EQ(CVCMMap::Utf8ToAnsic(src, 5, outBytes), nullptr);
    EXPECT_EQ(outBytes, 0u);
    // The failed request is also the last one recorded, so its site and size can be read here.
    const CVMemRequestForTesting r = CVMemLastRequestForTesting();
    EXPECT_STREQ(r.file, kModule);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.size, c.size);
  }
}

TEST_F(CVCMMapAllocTest, StringConversionsGiveEmptyResults) {
  const CVString text = S(u"a%41");
  const struct {
    const char* name;
    int line;       // site of the first heap call
    unsigned size;  // its size
    CVString (*run)(const CVString&);
  } cases[] = {
      {"UrlEncode", 551, 4 + 5, [](const CVString& s) { return CVCMMap::UrlEncode(s); }},
      {"UrlDecode", 497, 4 + 5, [](const CVString& s) { return CVCMMap::UrlDecode(s); }},
      {"Utf8ToUnicode", 621, 4 + 2 * 4,
       [](const CVString&) { return CVCMMap::Utf8ToUnicode("ab\xC3\xA9", 4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A run without failures comes first, to count the heap calls; the loop then fails each of
    // them in turn.
    CVMemFailNthAllocationForTesting(0);
    EXPECT_GT(c.run(text).GetLength(), 0);
    const int calls = CVMemHeapCallsForTesting();
    ASSERT_GT(calls, 0);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(n);
      CVMemFailureScopeForTesting fail(n);
      CVMemRecordRequestsForTesting(true);
      EXPECT_EQ(c.run(text).GetLength(), 0);
      // For a later n the last request belongs to another site, so the table's line and size apply
      // only to the first.
      if (n == 1) {
        // Nothing is allocated after a failure: the last request is the first.
        const CVMemRequestForTesting r = CVMemLastRequestForTesting();
        EXPECT_STREQ(r.file, kModule);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.size, c.size);
      }
      CVMemRecordRequestsForTesting(false);
    }
  }
  // The second block of UrlDecode.
  CVMemRecordRequestsForTesting(true);
  // The loop checks the site of the first request only, so the second is failed once more to check
  // its line and size.
  CVMemFailureScopeForTesting fail(2);
  EXPECT_EQ(CVCMMap::UrlDecode(text).GetLength(), 0);
  EXPECT_EQ(CVMemLastRequestForTesting().line, 498);
  EXPECT_EQ(CVMemLastRequestForTesting().size, 4u + 5u);
}

}  // namespace
}  // namespace _mirvo_vi
