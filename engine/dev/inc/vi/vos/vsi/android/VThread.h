// CVThread: a thin wrapper over one POSIX thread, plus (through the includes
// below) the library's synchronisation objects.
//
// A CVThread owns its thread record (a counted block of the memory facade),
// not the thread: destruction and TerminateThread release the record and
// neither stop nor join the thread. Thread-compatible: one object is used by
// one thread at a time; the static operations are thread-safe.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VTHREAD_H
#define TESSEL_VI_VOS_VSI_ANDROID_VTHREAD_H

#include "vi/vos/VDefine.h"
#include "vi/vos/vsi/android/VEvent.h"
#include "vi/vos/vsi/android/VMutex.h"
#include "vi/vos/vsi/android/VRWLock.h"
#include "vi/vos/vsi/android/VSemaphore.h"
#include "vi/vos/vsi/android/VSpinLock.h"
#include "vi/vos/vsi/android/VThreadEvent.h"

namespace _mirvo_vi {

/// Requested start state of a new thread; accepted and without effect.
enum EThreadCreateStatus {
  VTHREAD_CREATE_RUNNING = 0,
  VTHREAD_CREATE_SUSPENDED = 1,
};

class VI_EXPORT CVThread {
 public:
  CVThread();
  /// Releases the thread record; the thread runs on.
  virtual ~CVThread();
  /// Takes over `o`'s thread record; `o` then holds none.
  CVThread(CVThread&& o) noexcept;
  CVThread& operator=(CVThread&& o) noexcept;

  /// Starts proc(param) on a new thread (stack size from SetThreadStackSize
  /// when set); proc's result becomes the exit value. Returns 1; 0 when a
  /// thread is already held or the thread cannot be started.
  int CreateThread(unsigned int (*proc)(void*), void* param, EThreadCreateStatus status);
  /// Stack size in bytes for the next CreateThread: 1; 0 for size <= 0.
  int SetThreadStackSize(int size);
  /// The stack size in the held thread's creation attributes; 0 without one.
  int GetThreadStackSize();
  /// Does nothing; 0.
  int SetThreadPriority(int priority);
  /// 1.
  int GetThreadPriority();
  /// The thread record, or null.
  void* GetHandle();
  /// Forgets the thread (it is not stopped): 1, or 0 without a thread.
  int TerminateThread(unsigned int exitCode);
  /// Waits for the held thread to end: 0, else the platform's error number
  /// (ESRCH without a thread).
  int Join();

  /// Detaches and ends the calling thread with exit value null; no return.
  static void TerminateSelf();
  /// Names the calling thread (zero-terminated bytes, at most 15 kept); the
  /// platform result, 0 on success.
  static int SetName(void* name);
  /// An object holding the calling thread's identifier. When the record
  /// cannot be allocated the object holds no thread.
  static CVThread GetCurrentThread();
  /// Non-zero when both hold a thread and denote the same one.
  static int ThreadIsEqual(const CVThread& a, const CVThread& b);

 private:
  CVThread(const CVThread&) = delete;
  CVThread& operator=(const CVThread&) = delete;

  void* m_hThread;     // thread record (counted block), null while none is held
  // Part of the fixed layout: always 0 and never read, hence maybe_unused
  // (clang's -Wunused-private-field).
  [[maybe_unused]] int m_nReserved;
  int m_nStackSize;    // bytes for the next CreateThread, 0 = platform default
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVThread) == 16, "CVThread layout");
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VTHREAD_H
