/*
 * Keeps one status line on stderr up to date: Update rewrites it in place after a carriage return,
 * and Finish erases it if something was drawn.
 */
#include "Progress.h"

#include <unistd.h>

#include <cstdio>

namespace tessel_tool {

Progress::Progress(uint64_t total) : enabled_(isatty(STDERR_FILENO) == 1), total_(total) {}

Progress::~Progress() { Finish(); }

void Progress::Update(uint64_t points, uint64_t done) {
  if (!enabled_ || points <= kThreshold) return;
  constexpr int kWidth = 30;
  if (total_ > 0) {
    // Testing done >= total_ first caps the value at 1000, so the bar cannot overfill. With 250 of
    // 1000 done, permille is 250, which fills 7 of 30 cells and prints 25%.
    const int permille = static_cast<int>(done >= total_ ? 1000 : done * 1000 / total_);
    if (permille == lastPermille_) return;
    lastPermille_ = permille;
    char bar[kWidth + 1];
    const int filled = permille * kWidth / 1000;
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\rtessel: [%s] %3d%%  %llu points", bar, permille / 10,
                 static_cast<unsigned long long>(points));
  } else {
    // Unknown size (a pipe): a running count, redrawn every 100 000 points.
    if (points - lastPoints_ < kThreshold) return;
    lastPoints_ = points;
    std::fprintf(stderr, "\rtessel: %llu points", static_cast<unsigned long long>(points));
  }
  shown_ = true;
}

void Progress::Finish() {
  if (!shown_) return;
  std::fprintf(stderr, "\r\033[K");
  shown_ = false;
}

}  // namespace tessel_tool
