// CVLog: one shared CVFile guarded by one recursive CVMutex.
//
// Formatting and the Android echo happen outside the mutex; the open check,
// seek, prefix, message, CR LF and flush happen under it, so each line is
// whole in the file and lines appear in the order of their time stamps.
// Opening and closing the file (InitFilePath, UnInitFilePath, ~CVLog) take
// the same mutex, so a close that races with logging only drops the lines
// that come after it. The mutex is created by the first successful
// InitFilePath and then kept for the life of the process: re-creating it
// while a logging thread holds it would destroy a locked mutex. Messages of
// up to 511 formatted bytes use a stack buffer; longer ones a heap buffer of
// exactly their size plus the terminator.
#include "vi/vos/vsi/android/VLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vi/vos/VCMMap.h"
#include "vi/vos/VMem.h"
#include "vi/vos/VTime.h"
#include "vi/vos/vsi/android/VFile.h"
#include "vi/vos/vsi/android/VLogShim.h"
#include "vi/vos/vsi/android/VLogTesting.h"
#include "vi/vos/vsi/android/VMutex.h"

namespace _mirvo_vi {
namespace {

constexpr const char* kSource = "engine/dev/src/vi/vos/vsi/android/VLog";
constexpr const char* kDefaultTag = "VLog";
constexpr int kMaxFormat = 511;
constexpr int kStackText = 512;
constexpr unsigned int kInfinite = 0xFFFFFFFFu;

// Process-wide log state: created at load, destroyed at unload (the file's
// destructor closes it).
CVMutex g_logMutex;  // recursive; created by the first InitFilePath
CVFile g_logFile VI_GUARDED_BY(g_logMutex);
std::atomic<int> g_openLog{0};
std::atomic<int> g_echo{0};  // 1: echo to the Android log
std::atomic<VLogClockForTesting> g_clock{nullptr};

void ReadClocks(tagVTimeStamp* stamp, tagVTime* local) {
  if (VLogClockForTesting clock = g_clock.load(std::memory_order_acquire)) {
    clock(stamp, local);
    return;
  }
  V_GetTimeMilliSecs(stamp);
  VTime_GetCurrentTime(local);
}

// Closes the log file if it is open, under the log mutex. An unlimited Lock
// fails only before the first InitFilePath, when no file can be open.
void CloseFile() {
  if (g_logMutex.Lock(kInfinite) != 1) return;
  g_logFile.Close();
  g_logMutex.Unlock();
}

// Appends one line to the open log file: prefix, `text`, CR LF, then a
// flush. A short write skips the remaining pieces and the flush.
void WriteLineLocked(const char* text) VI_EXCLUSIVE_LOCKS_REQUIRED(g_logMutex) {
  g_logFile.SeekToEnd();
  tagVTimeStamp stamp = {0, 0};
  tagVTime local;
  ReadClocks(&stamp, &local);
  const unsigned long long ms =
      static_cast<unsigned long long>(stamp.sec) * 1000ull + stamp.msec;
  char prefix[96];
  const int prefixLen = std::snprintf(
      prefix, sizeof prefix, "[%llu][%04d-%02d-%02d %02d:%02d:%02d]\t", ms,
      static_cast<int>(local.year), static_cast<int>(local.month), static_cast<int>(local.day),
      static_cast<int>(local.hour), static_cast<int>(local.minute), static_cast<int>(local.second));
  const unsigned long textLen = static_cast<unsigned long>(std::strlen(text));
  if (prefixLen > 0 &&
      g_logFile.Write(prefix, static_cast<unsigned long>(prefixLen)) ==
          static_cast<unsigned long>(prefixLen) &&
      g_logFile.Write(text, textLen) == textLen && g_logFile.Write("\r\n", 2) == 2) {
    g_logFile.Flush();
  }
}

// Writes `text` as one line when the log file is open.
void WriteLine(const char* text) {
  if (text == nullptr || g_logMutex.Lock(kInfinite) != 1) return;
  if (g_logFile.IsOpened() != 0) WriteLineLocked(text);
  g_logMutex.Unlock();
}

// Echo, format and write one accepted message.
void Emit(const char* tag, const char* format, va_list args) {
  if (g_echo.load(std::memory_order_relaxed) == 1) {
    va_list echo;
    va_copy(echo, args);
    VLogShimVPrint(kVLogEchoPriority, tag, format, echo);
    va_end(echo);
  }
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n < 0) return;

  char stackText[kStackText];
  char* text = stackText;
  char* heap = nullptr;
  if (n < kStackText) {
    std::memset(stackText, 0, sizeof stackText);
  } else {
    const unsigned int bytes = static_cast<unsigned int>(n) + 1u;
    heap = static_cast<char*>(CVMem::Allocate(bytes, kSource, __LINE__));
    if (heap == nullptr) return;
    std::memset(heap, 0, bytes);
    text = heap;
  }
  va_list format_args;
  va_copy(format_args, args);
  std::vsnprintf(text, static_cast<size_t>(n) + 1, format, format_args);
  va_end(format_args);
  WriteLine(text);
  CVMem::Deallocate(heap);
}

bool Accepts(ELOGPRIORITY priority, const char* format) {
  if (priority != LOG_FILE || format == nullptr || format[0] == 0) return false;
  return std::strlen(format) <= static_cast<size_t>(kMaxFormat);
}

}  // namespace

void SetVLogClockForTesting(VLogClockForTesting clock) {
  g_clock.store(clock, std::memory_order_release);
}

CVLog::~CVLog() { CloseFile(); }

int CVLog::InitFilePath(const CVString& path) {
  if (g_logMutex.GetHandle() == 0) {
    // First open: no thread logs yet (the calling order puts InitFilePath
    // first), so the mutex can be made before anything else touches it. Made
    // before the file is opened, so the file is never open without it.
    static const unsigned short kMutexName[] = {'L', 'o', 'g', 'F', 'i', 'l', 'e', 'M',
                                                'u', 't', 'e', 'x', 0};
    if (g_logMutex.Create(kMutexName, 1) != 0) return 0;
  }
  if (g_logMutex.Lock(kInfinite) != 1) return 0;
  int opened = 0;
  if (g_logFile.IsOpened() == 0 &&
      (g_logFile.Open(path, VFILE_MODE_READWRITE) != 0 ||
       g_logFile.Open(path, VFILE_MODE_READWRITE | VFILE_MODE_CREATE) != 0)) {
    opened = 1;
  }
  g_logMutex.Unlock();
  return opened;
}

void CVLog::SetOpenLog(int value) {
  g_openLog.store(value, std::memory_order_relaxed);
  g_echo.store(value, std::memory_order_relaxed);
}

int CVLog::UnInitFilePath() {
  CloseFile();
  return 1;
}

void CVLog::Log(ELOGPRIORITY priority, const char* format, ...) {
  if (!Accepts(priority, format)) return;
  va_list args;
  va_start(args, format);
  Emit(kDefaultTag, format, args);
  va_end(args);
}

void CVLog::Log(ELOGPRIORITY priority, const CVString* format, ...) {
  if (priority != LOG_FILE || format == nullptr || format->IsEmpty() ||
      format->GetLength() > kMaxFormat) {
    return;
  }
  const int need = CVCMMap::UnicodeToUtf8(*format, nullptr, 0);
  if (need <= 0) return;
  char stackFormat[kStackText];
  char* utf8 = stackFormat;
  char* heap = nullptr;
  if (need < kStackText) {
    std::memset(stackFormat, 0, sizeof stackFormat);
  } else {
    const unsigned int bytes = static_cast<unsigned int>(need) + 1u;
    heap = static_cast<char*>(CVMem::Allocate(bytes, kSource, __LINE__));
    if (heap == nullptr) return;
    std::memset(heap, 0, bytes);
    utf8 = heap;
  }
  if (CVCMMap::UnicodeToUtf8(*format, utf8, need) == need) {
    va_list args;
    va_start(args, format);
    Emit(kDefaultTag, utf8, args);
    va_end(args);
  }
  CVMem::Deallocate(heap);
}

void CVLog::Log(ELOGPRIORITY priority, const char* tag, const char* format, ...) {
  if (tag == nullptr || !Accepts(priority, format)) return;
  va_list args;
  va_start(args, format);
  Emit(tag, format, args);
  va_end(args);
}

}  // namespace _mirvo_vi
