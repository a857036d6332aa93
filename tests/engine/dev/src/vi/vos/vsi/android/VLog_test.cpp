/*
 * Runs CVLog against a scratch file and a captured echo, and compares the file byte for byte. The
 * fixture swaps the echo sink for CaptureEcho and the clock for FixedClock, so a test can build an
 * expected line with Line() and read the echoed copies from g_echoes. CVLog is driven through
 * static calls, which makes the open file and the echo switch process-wide: SetUp and TearDown
 * both reset them, or one test would leak into the next. File and echo are separate outputs, and
 * the tests check each on its own.
 */
#include "vi/vos/vsi/android/VLog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "VFileTestUtil.h"
#include "vi/vos/vbase/VMemTesting.h"
#include "vi/vos/vsi/android/VLogShim.h"
#include "vi/vos/vsi/android/VLogTesting.h"

namespace _mirvo_vi {
namespace {

using testutil::ReadFile;
using testutil::ScratchDir;
using testutil::U;
using testutil::WriteFile;

struct Echo {
  int priority;
  std::string tag, text;
};

// Guards the sink's append. The tests log from their own thread and so read g_echoes without
// taking it.
std::mutex g_echoLock;
std::vector<Echo> g_echoes;

void CaptureEcho(int priority, const char* tag, const char* text) {
  std::lock_guard<std::mutex> hold(g_echoLock);
  // Copies both strings into the record, so an entry stays valid whatever the logger does with its
  // buffers after the call.
  g_echoes.push_back({priority, tag, text});
}

// Fills the UTC stamp and the broken-down local time independently, so the expected prefix doesn't
// depend on the machine's time zone. The small values expose missing zero padding.
void FixedClock(tagVTimeStamp* stamp, tagVTime* local) {
  stamp->sec = 1709622489u;
  stamp->msec = 7;
  local->year = 2024;
  local->month = 3;
  local->day = 5;
  local->hour = 7;
  local->minute = 8;
  local->second = 9;
}

// The first bracket is seconds and milliseconds run together: 1709622489 s and 7 ms give
// 1709622489 * 1000 + 7 = 1709622489007. The second is the local time with two-digit fields.
const char kFixedPrefix[] = "[1709622489007][2024-03-05 07:08:09]\t";

// Each test starts with a closed log, the echo off and the real clock.
class CVLogTest : public testing::Test {
 protected:
  void SetUp() override {
    CVLog::UnInitFilePath();
    CVLog::SetOpenLog(0);
    // Entries from the previous test are dropped before the sink is installed, so the counts in
    // each test start from zero.
    g_echoes.clear();
    SetVLogShimSinkForTesting(&CaptureEcho);
    SetVLogClockForTesting(&FixedClock);
    path_ = dir_ / "engine.log";
  }
  void TearDown() override {
    CVLog::UnInitFilePath();
    CVLog::SetOpenLog(0);
    // The hooks are global too; a null pointer takes the test's function out again.
    SetVLogShimSinkForTesting(nullptr);
    SetVLogClockForTesting(nullptr);
  }
  // A complete record as the file holds it: prefix, message, then CR LF. The tag is not part of
  // it.
  std::string Line(const std::string& message) const { return kFixedPrefix + message + "\r\n"; }

  ScratchDir dir_;
  std::string path_;
};

TEST_F(CVLogTest, OnlyLogFilePriorityWrites) {
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  CVLog::SetOpenLog(1);
  // Five priorities in three call forms make 15 calls, and with the echo on a single one slipping
  // through would show in the file or in g_echoes.
  for (ELOGPRIORITY p : {LOG_VERBOSE, LOG_DEBUG, LOG_INFO, LOG_WARN, LOG_ERROR}) {
    CVLog::Log(p, "a");
    CVLog::Log(p, "tag", "a");
    CVString f("a");
    CVLog::Log(p, &f);
  }
  EXPECT_EQ(ReadFile(path_), "");
  EXPECT_TRUE(g_echoes.empty());
  CVLog::Log(LOG_FILE, "a");
  EXPECT_EQ(ReadFile(path_), Line("a"));
  ASSERT_EQ(g_echoes.size(), 1u);
  // LOG_FILE reaches the sink as priority 3, and a call without a tag is echoed under "VLog".
  EXPECT_EQ(g_echoes[0].priority, 3);
  EXPECT_EQ(g_echoes[0].tag, "VLog");
  EXPECT_EQ(g_echoes[0].text, "a");
}

TEST_F(CVLogTest, ThreeForms) {
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  CVLog::SetOpenLog(1);
  CVLog::Log(LOG_FILE, "n=%d x=%.2f", 42, 1.5);
  // With two strings the first is the tag. It shows up in the echo, while the file line holds just
  // "s-7".
  CVLog::Log(LOG_FILE, "MyTag", "%s-%d", "s", 7);
  // The UTF-16 format is expanded as UTF-16 and written as UTF-8: one character becomes the three
  // bytes E4 B8 AD again.
  CVString wide = U("\xE4\xB8\xAD %d");
  CVLog::Log(LOG_FILE, &wide, 9);
  CVLog::Log(CVLog::LOG_FILE, "%d", 3);  // the priority spelt through the class
  // Filtered out by its priority, which is why five calls leave four lines and four echoes.
  CVLog::Log(CVLog::LOG_ERROR, "%d", 4);
  EXPECT_EQ(ReadFile(path_),
            Line("n=42 x=1.50") + Line("s-7") + Line("\xE4\xB8\xAD 9") + Line("3"));
  ASSERT_EQ(g_echoes.size(), 4u);
  EXPECT_EQ(g_echoes[1].tag, "MyTag");
  EXPECT_EQ(g_echoes[1].text, "s-7");
  EXPECT_EQ(g_echoes[2].tag, "VLog");
  EXPECT_EQ(g_echoes[2].text, "\xE4\xB8\xAD 9");
}

TEST_F(CVLogTest, RefusedCalls) {
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  CVLog::SetOpenLog(1);
  // The casts pick the overload, since a bare nullptr would fit both the char and the CVString
  // form.
  CVLog::Log(LOG_FILE, static_cast<const char*>(nullptr));
  CVLog::Log(LOG_FILE, "");
  // A null tag refuses the call even though the format itself is usable.
  CVLog::Log(LOG_FILE, static_cast<const char*>(nullptr), "x");
  CVLog::Log(LOG_FILE, "tag", static_cast<const char*>(nullptr));
  CVLog::Log(LOG_FILE, static_cast<const CVString*>(nullptr));
  CVString empty;
  CVLog::Log(LOG_FILE, &empty);
  EXPECT_EQ(ReadFile(path_), "");
  EXPECT_TRUE(g_echoes.empty());
}

TEST_F(CVLogTest, FormatLengthLimits) {
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  // The limit applies to the format string before expansion: 511 characters pass, 512 are refused,
  // and adding a tag doesn't change that.
  const std::string f511(511, 'a'), f512(512, 'b');
  CVLog::Log(LOG_FILE, f511.c_str());
  CVLog::Log(LOG_FILE, f512.c_str());
  CVLog::Log(LOG_FILE, "tag", f512.c_str());
  EXPECT_EQ(ReadFile(path_), Line(f511));

  // The UTF-16 form counts units: 511 three-byte characters are accepted
  // (1,533 bytes once converted), 512 refused.
  std::string wide511, wide512;
  for (int i = 0; i < 511; ++i) wide511 += "\xE4\xB8\xAD";
  wide512 = wide511 + "\xE4\xB8\xAD";
  CVString w511 = U(wide511), w512 = U(wide512);
  ASSERT_EQ(w511.GetLength(), 511);
  // The refused string goes first; had it been written, it would stand between the two expected
  // lines.
  CVLog::Log(LOG_FILE, &w512);
  CVLog::Log(LOG_FILE, &w511);
  EXPECT_EQ(ReadFile(path_), Line(f511) + Line(wide511));
}

TEST_F(CVLogTest, LongMessageWrittenWhole) {
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  const std::string body(2000, 'm');
  // Short formats with long results: the first expands to 2000 characters, the second pads "1"
  // with 4999 spaces to a width of 5000. Neither may be cut.
  CVLog::Log(LOG_FILE, "%.*s", 2000, body.c_str());
  CVLog::Log(LOG_FILE, "%5000d", 1);
  EXPECT_EQ(ReadFile(path_), Line(body) + Line(std::string(4999, ' ') + "1"));
}

TEST_F(CVLogTest, LongMessageWithoutMemoryIsDropped) {
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  {
    CVMemFailureScopeForTesting fail(1, true);
    // The 600-character result is lost as a whole; no truncated line or bare prefix reaches the
    // file. The next call still writes, so the failure doesn't disable the log.
    CVLog::Log(LOG_FILE, "%600d", 1);  // needs a heap buffer
    CVLog::Log(LOG_FILE, "short");     // does not
  }
  EXPECT_EQ(ReadFile(path_), Line("short"));
}

TEST_F(CVLogTest, InitTwiceKeepsFirstFile) {
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  const std::string other = dir_ / "other.log";
  // A second Init while a file is open returns 0, keeps the first file and doesn't even create the
  // other one.
  EXPECT_EQ(CVLog::InitFilePath(U(other)), 0);
  CVLog::Log(LOG_FILE, "one");
  EXPECT_EQ(ReadFile(path_), Line("one"));
  EXPECT_FALSE(testutil::Exists(other));
}

TEST_F(CVLogTest, AppendsToExistingFile) {
  // Existing content must survive both the first open and a reopen, so opening may not truncate.
  WriteFile(path_, "old line\r\n");
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  CVLog::Log(LOG_FILE, "new");
  EXPECT_EQ(ReadFile(path_), "old line\r\n" + Line("new"));
  // Reopened later: still appending.
  EXPECT_EQ(CVLog::UnInitFilePath(), 1);
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  CVLog::Log(LOG_FILE, "again");
  EXPECT_EQ(ReadFile(path_), "old line\r\n" + Line("new") + Line("again"));
}

TEST_F(CVLogTest, ClosedLogReachesOnlyTheEcho) {
  CVLog::SetOpenLog(1);
  // The echo needs no open file, so this message is captured although nothing is written.
  CVLog::Log(LOG_FILE, "before");
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  EXPECT_EQ(CVLog::UnInitFilePath(), 1);
  // Closing a log that is already closed still reports 1.
  EXPECT_EQ(CVLog::UnInitFilePath(), 1);
  CVLog::Log(LOG_FILE, "after");
  EXPECT_EQ(ReadFile(path_), "");
  ASSERT_EQ(g_echoes.size(), 2u);
  EXPECT_EQ(g_echoes[1].text, "after");
}

TEST_F(CVLogTest, EchoFollowsOpenLogValue) {
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  CVLog::Log(LOG_FILE, "quiet");
  // The switch compares with 1 rather than testing for nonzero: 2 leaves the echo off just as 0
  // does. The file gets the message in each case.
  CVLog::SetOpenLog(2);
  CVLog::Log(LOG_FILE, "still quiet");
  EXPECT_TRUE(g_echoes.empty());
  CVLog::SetOpenLog(1);
  CVLog::Log(LOG_FILE, "loud");
  ASSERT_EQ(g_echoes.size(), 1u);
  EXPECT_EQ(g_echoes[0].text, "loud");
  EXPECT_EQ(ReadFile(path_), Line("quiet") + Line("still quiet") + Line("loud"));
}

TEST_F(CVLogTest, InitFailsForUnopenablePath) {
  EXPECT_EQ(CVLog::InitFilePath(U(dir_ / "no/such/dir/x.log")), 0);
  EXPECT_EQ(CVLog::InitFilePath(CVString()), 0);
  // Nothing was opened: a later Init works.
  EXPECT_EQ(CVLog::InitFilePath(U(path_)), 1);
}

TEST_F(CVLogTest, DestroyingALogObjectClosesTheFile) {
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  { CVLog log; }
  // The destructor closes the shared file even though this object never opened it. The message is
  // dropped, and Init returns 1 again, which it would not do with a file still open.
  CVLog::Log(LOG_FILE, "lost");
  EXPECT_EQ(ReadFile(path_), "");
  EXPECT_EQ(CVLog::InitFilePath(U(path_)), 1);
}

TEST_F(CVLogTest, RealClockPrefix) {
  SetVLogClockForTesting(nullptr);
  ASSERT_EQ(CVLog::InitFilePath(U(path_)), 1);
  // Whole seconds bracket the stamp. A message logged at 100.7 s gives 100700, which must lie in
  // [100000, 101000); the extra second in the upper bound covers the truncated fraction.
  const unsigned long long before = static_cast<unsigned long long>(V_GetTimeSecs()) * 1000;
  CVLog::Log(LOG_FILE, "now");
  const unsigned long long after = static_cast<unsigned long long>(V_GetTimeSecs() + 1) * 1000;
  const std::string text = ReadFile(path_);
  std::smatch m;
  // Matches the whole file, so exactly one line is allowed. The local time is checked for shape
  // alone because its value depends on the time zone.
  ASSERT_TRUE(std::regex_match(
      text, m, std::regex(R"(\[(\d+)\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\tnow\r\n)")))
      << text;
  const unsigned long long ms = std::stoull(m[1].str());
  EXPECT_GE(ms, before);
  EXPECT_LT(ms, after);
}

}  // namespace
}  // namespace _mirvo_vi
