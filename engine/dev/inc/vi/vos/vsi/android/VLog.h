// CVLog: the process-wide diagnostic log. Each accepted message becomes one
// line "[ms][YYYY-MM-DD hh:mm:ss]\t" + message + CR LF, appended to the one
// log file the application opens with InitFilePath, and optionally echoed to
// the Android log.
//
// All operations are static and share one file, one recursive mutex and two
// switches. Log is thread-safe: each line is written under the mutex, so
// lines never interleave. Opening and closing take the same mutex, so
// UnInitFilePath, a later InitFilePath and destroying a CVLog may run while
// other threads log (a close drops only the lines logged after it). The
// first InitFilePath of the process creates the mutex: call it before any
// other thread logs.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VLOG_H
#define TESSEL_VI_VOS_VSI_ANDROID_VLOG_H

#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"

namespace _mirvo_vi {

/// Message priority; only LOG_FILE messages are written (or echoed).
enum ELOGPRIORITY {
  LOG_VERBOSE = 0,
  LOG_DEBUG = 1,
  LOG_INFO = 2,
  LOG_WARN = 3,
  LOG_ERROR = 4,
  LOG_FILE = 5,
};

class VI_EXPORT CVLog {
 public:
  // The priorities, also reachable through the class.
  using ELOGPRIORITY = _mirvo_vi::ELOGPRIORITY;
  static constexpr ELOGPRIORITY LOG_VERBOSE = _mirvo_vi::LOG_VERBOSE;
  static constexpr ELOGPRIORITY LOG_DEBUG = _mirvo_vi::LOG_DEBUG;
  static constexpr ELOGPRIORITY LOG_INFO = _mirvo_vi::LOG_INFO;
  static constexpr ELOGPRIORITY LOG_WARN = _mirvo_vi::LOG_WARN;
  static constexpr ELOGPRIORITY LOG_ERROR = _mirvo_vi::LOG_ERROR;
  static constexpr ELOGPRIORITY LOG_FILE = _mirvo_vi::LOG_FILE;

  /// Closes the shared log file if it is open.
  virtual ~CVLog();

  /// Opens `path` for appending (created when missing, never truncated) and
  /// initialises the log mutex. 1 on success; 0 when the log is already open
  /// (the open file stays) or `path` cannot be opened.
  static int InitFilePath(const CVString& path);
  /// Stores the open-log value; it also drives the Android echo, which is on
  /// exactly while the value is 1.
  static void SetOpenLog(int value);
  /// Closes the log file if it is open; always 1.
  static int UnInitFilePath();

  /// Logs the printf-style message (echo tag "VLog"). Ignored unless
  /// `priority` is LOG_FILE and `format` is non-empty and at most 511 bytes.
  /// Note: a call whose first argument after the format is a `const char*`
  /// selects the tag form below.
  static void Log(ELOGPRIORITY priority, const char* format, ...);
  /// The same with a UTF-16 format of at most 511 units, converted to UTF-8
  /// before the arguments are applied.
  static void Log(ELOGPRIORITY priority, const CVString* format, ...);
  /// The same as the first form with `tag` (non-null) as the echo tag.
  static void Log(ELOGPRIORITY priority, const char* tag, const char* format, ...);
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVLog) == 4, "CVLog: vtable pointer only");
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VLOG_H
