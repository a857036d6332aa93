// CVEvent: an event that stays set (manual reset) or resets itself after one
// successful wait (auto reset), with timed and unlimited waits.
//
// The object owns its event record (a counted block of the memory facade).
// Thread-safe once created; CreateEvent, CloseEvent and destruction must not
// race with waits or signals on the same object.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VEVENT_H
#define TESSEL_VI_VOS_VSI_ANDROID_VEVENT_H

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

class VI_EXPORT CVEvent {
 public:
  CVEvent();
  /// CloseEvent().
  virtual ~CVEvent();

  /// Closes any event held and creates a reset one. Returns 1, or 0 when the
  /// record, its lock or its condition cannot be made. `name` is not used.
  int CreateEvent(int bAutoReset, const unsigned short* name);
  /// Sets the event and wakes every waiter. 1, or 0 without an event.
  int SetEvent();
  /// Resets the event (waiters woken by it sleep again). 1, or 0 without an
  /// event.
  int ResetEvent();
  /// Waits until the event is set or `timeout` ms pass on the monotonic
  /// clock, whatever happens to the wall clock (0xFFFFFFFF: no limit). Returns 1 when found set (then reset if auto reset), 0 on
  /// timeout, platform error or without an event.
  int Wait(unsigned int timeout);
  /// Releases the event record. 1, or 0 without an event.
  /// REQUIRES: no thread is waiting on the event.
  int CloseEvent();
  /// The event record, or null.
  void* GetHandle();

 private:
  CVEvent(const CVEvent&) = delete;
  CVEvent& operator=(const CVEvent&) = delete;

  void* m_hEvent;  // event record (counted block), null while none exists
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVEvent) == 8, "CVEvent: vtable pointer and record pointer");
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VEVENT_H
