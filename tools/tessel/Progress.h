// Progress bar on stderr for long conversions: shown only when stderr is a
// terminal and the input has grown past 100 000 points, so pipes, logs and
// small inputs never see it. One object per run, used from one thread.
#ifndef TESSEL_TOOL_PROGRESS_H
#define TESSEL_TOOL_PROGRESS_H

#include <cstdint>

namespace tessel_tool {

class Progress {
 public:
  /// Points after which the bar appears.
  static constexpr uint64_t kThreshold = 100000;

  /// `total` is the amount of work in the units later passed as `done`
  /// (bytes of a file, points of a document); 0 when unknown.
  explicit Progress(uint64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  /// Cheap when nothing changes on screen; call as often as convenient.
  void Update(uint64_t points, uint64_t done);
  /// Clears the bar (also done by the destructor).
  void Finish();

 private:
  bool enabled_;
  bool shown_ = false;
  uint64_t total_;
  int lastPermille_ = -1;
  uint64_t lastPoints_ = 0;
};

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_PROGRESS_H
