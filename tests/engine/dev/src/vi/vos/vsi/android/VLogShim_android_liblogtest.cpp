// CVLog's Android echo through Android's own liblog, run on the host: the
// echo shim of the Android build compiled against <android/log.h> (Debian's
// android-liblog-dev) and linked with its liblog.so, with the test's logger
// hook (__android_log_set_logger) or liblog's stderr logger standing in for
// logd. Built only in the host lane (tests/cmake/liblog.cmake).
#include <android/log.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "vi/vos/VString.h"
#include "vi/vos/vsi/android/VLog.h"

namespace _mirvo_vi {
namespace {

struct Record {
  int priority;
  std::string tag, text;
};

std::mutex g_lock;
std::vector<Record> g_records;

void Capture(const struct __android_logger_data* data, const char* message) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_records.push_back({data->priority, data->tag != nullptr ? data->tag : "", message});
}

std::vector<Record> TakeRecords() {
  std::lock_guard<std::mutex> hold(g_lock);
  std::vector<Record> out;
  out.swap(g_records);
  return out;
}

// The echo on, the log file closed (messages reach only the echo), and
// liblog passing debug messages: off a device it drops everything below
// ANDROID_LOG_INFO unless told otherwise.
class CVLogLiblogTest : public testing::Test {
 protected:
  void SetUp() override {
    CVLog::UnInitFilePath();
    CVLog::SetOpenLog(1);
    previousMinimum_ = __android_log_set_minimum_priority(ANDROID_LOG_DEBUG);
    __android_log_set_logger(&Capture);
    TakeRecords();
  }
  void TearDown() override {
    CVLog::SetOpenLog(0);
    __android_log_set_logger(&__android_log_stderr_logger);
    __android_log_set_minimum_priority(previousMinimum_);
  }
  int previousMinimum_ = ANDROID_LOG_DEFAULT;
};

TEST_F(CVLogLiblogTest, EchoReachesLiblogWithDebugPriorityTagAndText) {
  const unsigned short wideUnits[] = {'w', 'i', 'd', 'e', ' ', '%', 'd', ' ', 0x00E9, 0};
  const CVString wide(wideUnits);  // converted to UTF-8 before formatting
  const struct {
    const char* name;
    void (*log)(const CVString& wide);
    std::vector<Record> expected;
  } cases[] = {
      {"char form",
       [](const CVString&) { CVLog::Log(LOG_FILE, "tile %d/%d", 12, 3); },
       {{ANDROID_LOG_DEBUG, "VLog", "tile 12/3"}}},
      {"tag form",
       [](const CVString&) {
         CVLog::Log(LOG_FILE, "MapEngine", "style %s", "night");
       },
       {{ANDROID_LOG_DEBUG, "MapEngine", "style night"}}},
      {"UTF-16 form",
       [](const CVString& w) { CVLog::Log(LOG_FILE, &w, 5); },
       {{ANDROID_LOG_DEBUG, "VLog", "wide 5 \xC3\xA9"}}},
      // liblog keeps the first 1,023 bytes of a record.
      {"long message",
       [](const CVString&) { CVLog::Log(LOG_FILE, "%2000d", 1); },
       {{ANDROID_LOG_DEBUG, "VLog", std::string(1023, ' ')}}},
      {"other priorities are refused",
       [](const CVString&) {
         for (ELOGPRIORITY p : {LOG_VERBOSE, LOG_DEBUG, LOG_INFO, LOG_WARN, LOG_ERROR}) {
           CVLog::Log(p, "a");
         }
       },
       {}},
      {"echo off",
       [](const CVString&) {
         CVLog::SetOpenLog(0);
         CVLog::Log(LOG_FILE, "quiet");
         CVLog::SetOpenLog(1);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.log(wide);
    const std::vector<Record> got = TakeRecords();
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].priority, c.expected[i].priority);
      EXPECT_EQ(got[i].tag, c.expected[i].tag);
      EXPECT_EQ(got[i].text, c.expected[i].text);
    }
  }
}

// liblog's own stderr logger (its default off a device) prints the tag,
// the priority letter and the text.
TEST_F(CVLogLiblogTest, StderrLoggerPrintsTheEcho) {
  __android_log_set_logger(&__android_log_stderr_logger);
  char path[] = "/tmp/tessel-liblog-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(fd, STDERR_FILENO), STDERR_FILENO);
  CVLog::Log(LOG_FILE, "route %d ready", 42);
  CVLog::Log(LOG_FILE, "Router", "leg %s", "B");
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  char buf[512];
  ssize_t n;
  lseek(fd, 0, SEEK_SET);
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  unlink(path);
  const size_t first = text.find("VLog D ");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(" route 42 ready\n", first), std::string::npos) << text;
  const size_t second = text.find("Router D ");
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NE(text.find(" leg B\n", second), std::string::npos) << text;
}

}  // namespace
}  // namespace _mirvo_vi
