// Closing the log while other threads log: 16 threads log while another one
// destroys CVLog objects (each destruction closes the shared file) and opens
// the file again. Nothing may corrupt memory (ThreadSanitizer checks the
// accesses), every line in the file must be whole and appear at most once,
// and the log must work normally once the churn stops.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "VFileTestUtil.h"
#include "vi/vos/vsi/android/VLog.h"
#include "vi/vos/vsi/android/VLogTesting.h"

namespace _mirvo_vi {
namespace {

constexpr int kThreads = 16;
constexpr int kLinesPerThread = 1500;
constexpr int kFinalLine = 99999;  // logged by every thread after the churn

// Parses one line body "thread TT line IIIII end"; false when torn.
bool ParseBody(const std::string& line, int* thread, int* index) {
  const size_t tab = line.find('\t');
  if (line.empty() || line[0] != '[' || tab == std::string::npos) return false;
  char tail[8] = {};
  int consumed = 0;
  if (std::sscanf(line.c_str() + tab + 1, "thread %2d line %5d %3s%n", thread, index, tail,
                  &consumed) != 3) {
    return false;
  }
  return std::string(tail) == "end" && static_cast<size_t>(consumed) == line.size() - tab - 1 &&
         *thread >= 0 && *thread < kThreads;
}

TEST(CVLogCloseTest, DestroyingLogObjectsWhileSixteenThreadsLog) {
  testutil::ScratchDir dir;
  const std::string path = dir / "churn.log";
  const CVString upath = testutil::U(path);
  CVLog::UnInitFilePath();
  SetVLogClockForTesting(nullptr);
  ASSERT_EQ(CVLog::InitFilePath(upath), 1);

  std::atomic<int> running{kThreads};
  std::vector<std::thread> loggers;
  for (int t = 0; t < kThreads; ++t) {
    loggers.emplace_back([t, &running] {
      for (int i = 0; i < kLinesPerThread; ++i) CVLog::Log(LOG_FILE, "thread %02d line %05d end", t, i);
      running.fetch_sub(1);
    });
  }
  int closes = 0;
  std::thread churn([&] {
    while (running.load() > 0) {
      if (closes % 2 == 0) {
        CVLog log;  // closed at the end of this block
      } else {
        delete new CVLog;
      }
      ++closes;
      std::this_thread::yield();
      CVLog::InitFilePath(upath);  // 0 when a previous open still holds
      std::this_thread::yield();
    }
  });
  for (auto& th : loggers) th.join();
  churn.join();
  EXPECT_GT(closes, 0);

  // After the churn the log works as before: every thread's last line lands.
  CVLog::UnInitFilePath();
  ASSERT_EQ(CVLog::InitFilePath(upath), 1);
  std::vector<std::thread> finals;
  for (int t = 0; t < kThreads; ++t) {
    finals.emplace_back([t] { CVLog::Log(LOG_FILE, "thread %02d line %05d end", t, kFinalLine); });
  }
  for (auto& th : finals) th.join();
  CVLog::UnInitFilePath();

  const std::string text = testutil::ReadFile(path);
  std::vector<int> last(kThreads, -1);  // each thread's lines in order, each once
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "unterminated tail at byte " << pos;
    const std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    int t = -1, i = -1;
    ASSERT_TRUE(ParseBody(line, &t, &i)) << line;
    ASSERT_GT(i, last[t]) << line;
    ASSERT_TRUE(i < kLinesPerThread || i == kFinalLine) << line;
    last[t] = i;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[t], kFinalLine) << "thread " << t;
}

}  // namespace
}  // namespace _mirvo_vi
