// The code page 936 tables: packed layout, unpacking (including allocation
// failures) and agreement of the conversions with the published data in
// data/cp936/, code by code.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vi/vos/VCMMap.h"
#include "vi/vos/VMem.h"
#include "vi/vos/vbase/VCMMapInternal.h"

namespace _mirvo_vi {
namespace {

using cmmap::Range;
using cmmap::Table;

// Reads "hex hex" lines of a data file; the second column is kept as text
// (its width tells a single byte from a double-byte code).
std::vector<std::pair<unsigned, std::string>> ReadPairs(const char* name) {
  // A file that can't be opened gives an empty result, not an error, so callers notice it only
  // through their own checks, such as the row count asserted for forward.txt.
  std::ifstream in(std::string(TESSEL_SOURCE_DIR) + "/data/cp936/" + name);
  std::vector<std::pair<unsigned, std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string a, b;
    fields >> a >> b;
    // The first column becomes a number here; std::stoul throws if a row doesn't start with a hex
    // number.
    out.emplace_back(static_cast<unsigned>(std::stoul(a, nullptr, 16)), b);
  }
  return out;
}

// Whether the double-byte code has a slot in the "MM" table (trail 7F slots
// included: they hold 003F).
bool HasSlot(unsigned code) {
  // Three trail spans cover the 126 leads: 106 leads have 40..FE (191 slots), A1..A7 have A1..FE
  // (94), and AA..AF with F8..FE have 40..A0 (97). That makes 106*191 + 7*94 + 13*97 = 22165
  // slots, the total UnpackedRanges expects.
  const unsigned lead = code >> 8, trail = code & 0xFF;
  if (lead < 0x81 || lead > 0xFE) return false;
  if ((lead <= 0xA0) || (lead >= 0xA8 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7)) {
    return trail >= 0x40 && trail <= 0xFE;
  }
  // Leads 81..A0 have already returned above, so this test selects only A1..A7. Moving it up would
  // give the low leads the wrong trail span.
  if (lead <= 0xA7) return trail >= 0xA1 && trail <= 0xFE;
  return trail >= 0x40 && trail <= 0xA0;
}

// Whether the code is a character of the table (a slot other than trail 7F).
bool InTableSpans(unsigned code) { return HasSlot(code) && (code & 0xFF) != 0x7F; }

std::vector<unsigned short> DecodeCp936(unsigned code) {
  const char src[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  // Room for two units although one is expected, so a conversion that wrongly yields two shows up
  // in the comparison. An empty vector means the code converts to nothing.
  unsigned short out[2] = {};
  const int n = CVCMMap::MultiByteToWideChar(0, src, 2, out, 2);
  return std::vector<unsigned short>(out, out + n);
}

std::string EncodeCp936(unsigned short unit) {
  const unsigned short src[1] = {unit};
  char out[2] = {};
  const int n = CVCMMap::WideCharToMultiByte(0, src, 1, out, 2);
  return std::string(out, static_cast<size_t>(n));
}

std::string CodeBytes(unsigned code) {
  // Lead byte first, the order the conversions use: 0x8140 becomes the bytes 81 40. The braces
  // build the string from its two characters, so its length is always 2.
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

class Cp936TablesTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on tables that were not set up. It runs
  // before each test of the fixture, so repeated calls in one process must also return 1.
  void SetUp() override { ASSERT_EQ(CVCMMap::GlobalInit(), 1); }
};

TEST_F(Cp936TablesTest, PackedHeaders) {
  const struct {
    const char* name;
    const unsigned char* blob;
    unsigned size;
    unsigned char rangeCount;
  } cases[] = {
      {"MM", cmmap::kMultiToWideBlob, cmmap::kMultiToWideBlobSize, 126},
      {"WM", cmmap::kWideToMultiBlob, cmmap::kWideToMultiBlobSize, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> head(c.blob, c.blob + 8);
    EXPECT_EQ(head, (std::vector<unsigned char>{static_cast<unsigned char>(c.name[0]), 'M', 0x00,
                                                0x02, c.rangeCount, 0x00, 0x00, 0x00}));
    // Range records, then exactly one 16-bit value per key.
    unsigned keys = 0;
    // A range record is four bytes, with its key count little-endian in the last two. For "MM" the
    // counts add up to 22165, so the blob must be 8 + 504 + 44330 = 44842 bytes.
    for (unsigned i = 0; i < c.rangeCount; ++i) keys += c.blob[8 + 4 * i + 2] | c.blob[8 + 4 * i + 3] << 8;
    EXPECT_EQ(c.size, 8u + 4u * c.rangeCount + 2u * keys);
  }
}

TEST_F(Cp936TablesTest, UnpackedRanges) {
  const Table& mm = cmmap::g_multiToWide;
  const Table& wm = cmmap::g_wideToMulti;
  EXPECT_EQ(mm.header.magic, cmmap::kMagicMultiToWide);
  EXPECT_EQ(mm.header.format, 0x0200);
  EXPECT_EQ(mm.header.defaultUnit, 0);
  // Fatal, because the code below indexes ranges directly, up to 0xFE - 0x81 = 125, the last of
  // the 126.
  ASSERT_EQ(mm.header.rangeCount, 126);
  EXPECT_EQ(wm.header.magic, cmmap::kMagicWideToMulti);
  EXPECT_EQ(wm.header.format, 0x0200);
  ASSERT_EQ(wm.header.rangeCount, 30);

  unsigned mmValues = 0;
  for (int i = 0; i < mm.header.rangeCount; ++i) {
    const Range& r = mm.ranges[i];
    SCOPED_TRACE(r.first);
    // The index of a range is its lead byte minus 0x81, which is what lets the checks below pick a
    // range by lead.
    EXPECT_EQ(r.first >> 8, 0x81u + i) << "one range per lead byte";
    mmValues += r.count;
  }
  EXPECT_EQ(mmValues, 22165u);
  EXPECT_EQ(mm.ranges[0].first, 0x8140);
  EXPECT_EQ(mm.ranges[0].count, 191);
  EXPECT_EQ(mm.ranges[0xA1 - 0x81].first, 0xA1A1);
  EXPECT_EQ(mm.ranges[0xA1 - 0x81].count, 94);
  EXPECT_EQ(mm.ranges[0xFE - 0x81].first, 0xFE40);
  EXPECT_EQ(mm.ranges[0xFE - 0x81].count, 97);

  EXPECT_EQ(wm.ranges[0].first, 0x00A2);
  const Range& last = wm.ranges[wm.header.rangeCount - 1];
  EXPECT_EQ(last.first + last.count - 1, 0xFFE5);
  bool cjk = false;
  for (int i = 0; i < wm.header.rangeCount; ++i) {
    const Range& r = wm.ranges[i];
    if (i > 0) {
      // first + count is one past the last key, so the strict comparison also rejects ranges that
      // merely touch: at least one unmapped unit must lie between neighbours.
      EXPECT_LT(wm.ranges[i - 1].first + wm.ranges[i - 1].count, r.first) << "sorted, disjoint";
    }
    if (r.first == 0x4E00) {
      cjk = true;
      // 20902 keys from 4E00 end at 9FA5.
      EXPECT_EQ(r.count, 20902);
    }
  }
  EXPECT_TRUE(cjk);
}

// Every code of the forward table, against the conversion in both directions.
TEST_F(Cp936TablesTest, EveryForwardCodeRoundTrips) {
  const auto forward = ReadPairs("forward.txt");
  // One row for each lead 81..FE with each trail 40..FE, including codes that have no slot in the
  // table.
  ASSERT_EQ(forward.size(), 126u * 191u);
  int inTable = 0;
  for (const auto& entry : forward) {
    const unsigned code = entry.first;
    const unsigned short unit = static_cast<unsigned short>(std::stoul(entry.second, nullptr, 16));
    const auto decoded = DecodeCp936(code);
    // Must come before the InTableSpans branch: that function excludes trail 7F, so these codes
    // would otherwise fall through to the last branch, which expects no output.
    if (HasSlot(code) && (code & 0xFF) == 0x7F) {
      EXPECT_EQ(decoded, std::vector<unsigned short>{0x003F}) << std::hex << code;
    } else if (InTableSpans(code)) {
      ++inTable;
      ASSERT_EQ(decoded, std::vector<unsigned short>{unit}) << std::hex << code;
      // Requiring the same code back means that no two characters of the table may share a unit.
      ASSERT_EQ(EncodeCp936(unit), CodeBytes(code)) << std::hex << code;
    } else {
      // User-defined areas left out of the table convert to nothing.
      EXPECT_TRUE(decoded.empty()) << std::hex << code;
    }
  }
  // 119 of the 126 ranges (all but leads A1-A7) have a trail-7F slot.
  EXPECT_EQ(inTable, 22165 - 119);
}

// Every unit from U+0080 up, against the best-fit reverse table.
TEST_F(Cp936TablesTest, EveryUnitFollowsTheReverseTable) {
  std::map<unsigned, std::string> reverse;
  for (const auto& entry : ReadPairs("reverse.txt")) reverse[entry.first] = entry.second;
  int bestFit = 0;
  // The counter is wider than 16 bits so that it can pass FFFF and end the loop.
  for (unsigned u = 0x80; u <= 0xFFFF; ++u) {
    const auto it = reverse.find(u);
    std::string expected;
    // Four hex digits mark a double-byte code. Units whose reverse entry is a single byte keep an
    // empty expectation, as do units without an entry.
    if (it != reverse.end() && it->second.size() == 4) {
      const unsigned code = static_cast<unsigned>(std::stoul(it->second, nullptr, 16));
      if (InTableSpans(code)) {
        expected = CodeBytes(code);
        // Counts one-way mappings: the unit encodes to a code that decodes to a different unit.
        if (DecodeCp936(code) != std::vector<unsigned short>{static_cast<unsigned short>(u)}) {
          ++bestFit;
        }
      }
    }
    // Units without a double-byte code inside the table are dropped.
    ASSERT_EQ(EncodeCp936(static_cast<unsigned short>(u)), expected) << std::hex << u;
  }
  // Guards against data without any one-way mapping, which would leave the best-fit case untested.
  EXPECT_GT(bestFit, 0);
}

// ---- unpacking -------------------------------------------------------------

int g_allocCalls = 0;
int g_failAt = 0;  // 1-based call that fails; 0 = never

void* FailingAlloc(unsigned int size, const char* file, int line) {
  // Counted before the comparison, so the first call is number 1 and a g_failAt of 0 never
  // matches. Only the chosen call fails; later ones would succeed again.
  ++g_allocCalls;
  if (g_allocCalls == g_failAt) return nullptr;
  return CVMem::Allocate(size, file, line);
}

TEST(Cp936UnpackTest, AllocationFailureLeavesTableEmpty) {
  const struct {
    const char* name;
    int failAt;
  } cases[] = {
      {"range array", 1},
      {"first value block", 2},
      {"a later value block", 60},
      {"last value block", 1 + 126},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter is shared by all cases, so each must restart it for failAt to count from its own
    // first allocation.
    g_allocCalls = 0;
    g_failAt = c.failAt;
    Table t = {};
    EXPECT_FALSE(cmmap::Unpack(cmmap::kMultiToWideBlob, cmmap::kMultiToWideBlobSize,
                               cmmap::kMagicMultiToWide, 745, 774, FailingAlloc, &t));
    EXPECT_EQ(t.header.magic, 0);
    EXPECT_EQ(t.header.rangeCount, 0);
    EXPECT_EQ(t.ranges, nullptr);
    // Blocks made before the failure were freed: the leak checker of the
    // sanitizer lane would report them otherwise.
  }
  g_allocCalls = 0;
  g_failAt = 0;
  Table t = {};
  ASSERT_TRUE(cmmap::Unpack(cmmap::kMultiToWideBlob, cmmap::kMultiToWideBlobSize,
                            cmmap::kMagicMultiToWide, 745, 774, FailingAlloc, &t));
  // One allocation for the range array and one value block per range, which is why the last
  // failing call above is number 127.
  EXPECT_EQ(g_allocCalls, 1 + 126);
  cmmap::Free(&t);
  EXPECT_EQ(t.ranges, nullptr);
  EXPECT_EQ(t.header.rangeCount, 0);
}

TEST(Cp936UnpackTest, MalformedBlobIsRefused) {
  const std::vector<unsigned char> good(cmmap::kMultiToWideBlob,
                                        cmmap::kMultiToWideBlob + cmmap::kMultiToWideBlobSize);
  const struct {
    const char* name;
    unsigned size;
    unsigned short magic;
  } cases[] = {
      {"shorter than the header", 7, cmmap::kMagicMultiToWide},
      {"range records cut", 8 + 4 * 10, cmmap::kMagicMultiToWide},
      {"values cut", cmmap::kMultiToWideBlobSize - 1, cmmap::kMagicMultiToWide},
      {"wrong magic", cmmap::kMultiToWideBlobSize, cmmap::kMagicWideToMulti},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy without the cut bytes, so a read past c.size leaves the allocation and can be
    // reported by a sanitizer. The 48-byte case holds 10 records while its header still announces
    // 126.
    std::vector<unsigned char> blob(good.begin(), good.begin() + c.size);  // exact size
    Table t = {};
    EXPECT_FALSE(cmmap::Unpack(blob.data(), c.size, c.magic, 745, 774,
                               [](unsigned int n, const char* f, int l) { return CVMem::Allocate(n, f, l); },
                               &t));
    EXPECT_EQ(t.ranges, nullptr);
    EXPECT_EQ(t.header.rangeCount, 0);
  }
}

TEST(Cp936LookupTest, Bisection) {
  unsigned short a[] = {10, 11, 12};
  unsigned short b[] = {20};
  unsigned short c[] = {30, 31};
  // Gaps lie between the ranges, so the keys below can probe both edges of each: 0x102 is the last
  // key of the first range, and 0x103, its first plus its count, must miss.
  Range ranges[] = {{0x100, 3, a}, {0x200, 1, b}, {0x300, 2, c}};
  Table t = {{cmmap::kMagicWideToMulti, 0x0200, 3, 0}, ranges};
  const struct {
    unsigned short key;
    bool found;
    unsigned short value;
  } cases[] = {
      {0x0FF, false, 0}, {0x100, true, 10}, {0x102, true, 12}, {0x103, false, 0},
      {0x1FF, false, 0}, {0x200, true, 20}, {0x201, false, 0}, {0x301, true, 31},
      {0x302, false, 0}, {0xFFFF, false, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.key);
    unsigned short v = 0;
    EXPECT_EQ(cmmap::Lookup(t, k.key, &v), k.found);
    // The value is compared only on a hit; the test sets no rule for what a miss leaves in v.
    if (k.found) {
      EXPECT_EQ(v, k.value);
    }
  }
  // A table of one range finds nothing.
  Table one = {{cmmap::kMagicWideToMulti, 0x0200, 1, 0}, ranges};
  unsigned short v = 0;
  EXPECT_FALSE(cmmap::Lookup(one, 0x100, &v));
  // No ranges and a null array: the lookup must give false without reading through the pointer.
  Table empty = {};
  EXPECT_FALSE(cmmap::Lookup(empty, 0x100, &v));
}

}  // namespace
}  // namespace _mirvo_vi
