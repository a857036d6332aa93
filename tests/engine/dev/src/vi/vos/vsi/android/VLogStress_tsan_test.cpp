// Many threads logging at once: every line arrives whole and exactly once.
#include <gtest/gtest.h>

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
constexpr int kLinesPerThread = 10000;

TEST(CVLogStressTest, SixteenThreadsTenThousandLinesEach) {
  testutil::ScratchDir dir;
  const std::string path = dir / "stress.log";
  // Closes any log left open earlier, so that InitFilePath can open this test's file and return 1.
  CVLog::UnInitFilePath();
  SetVLogClockForTesting(nullptr);
  ASSERT_EQ(CVLog::InitFilePath(testutil::U(path)), 1);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLinesPerThread; ++i) {
        // A body long enough that a torn line could not pass the check below.
        CVLog::Log(LOG_FILE, "thread %02d line %05d payload %0*d end", t, i, 40, t * 100000 + i);
      }
    });
  }
  for (auto& th : threads) th.join();
  // Closed only after all threads are joined, so the file is complete when it is read back.
  CVLog::UnInitFilePath();

  const std::string text = testutil::ReadFile(path);
  std::vector<int> next(kThreads, 0);  // lines of each thread arrive in order
  size_t lines = 0, pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "unterminated tail at byte " << pos;
    const std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    ++lines;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    ASSERT_EQ(line[0], '[') << line;
    int t = -1, i = -1, check = -1;
    char tail[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str() + tab + 1, "thread %2d line %5d payload %40d %3s", &t, &i,
                          &check, tail),
              4)
        << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    ASSERT_EQ(std::string(tail), "end") << line;
    ASSERT_EQ(check, t * 100000 + i) << line;
    // Requiring exactly the next index catches a lost, repeated or reordered line at once.
    ASSERT_EQ(i, next[t]) << line;
    ++next[t];
    const std::string expectedBody = line.substr(tab + 1);
    // The pieces are "thread ", 2 digits, " line ", 5 digits, " payload ", 40 digits and " end",
    // 73 characters in all, so nothing may follow the end mark.
    ASSERT_EQ(expectedBody.size(), 7 + 2 + 6 + 5 + 9 + 40 + 4u) << line;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kThreads) * kLinesPerThread);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLinesPerThread) << "thread " << t;
}

}  // namespace
}  // namespace _mirvo_vi
