// Millisecond tick counts, wall-clock readings and the packed calendar time
// `tagVTime` used for log prefixes and file time stamps.
//
// Plain values; nothing is allocated and nothing is owned. Every function is
// thread-safe: local-time conversion uses the reentrant platform form.
#ifndef TESSEL_VI_VOS_VTIME_H
#define TESSEL_VI_VOS_VTIME_H

#include <cstddef>

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

/// A wall-clock instant: whole seconds since 1970-01-01 00:00 UTC and the
/// milliseconds within that second (0-999).
struct tagVTimeStamp {
  unsigned int sec;
  unsigned int msec;
};

/// Calendar time in local time, packed into two 32-bit words: the full year,
/// then month (1-12), day (1-31), hour (0-23), minute (0-59), second (0-60)
/// and six reserved bits as bit fields from the least significant bit up.
struct VI_EXPORT tagVTime {
  unsigned int year;
  unsigned int month : 4;
  unsigned int day : 5;
  unsigned int hour : 5;
  unsigned int minute : 6;
  unsigned int second : 6;
  unsigned int reserved : 6;

  /// All fields zero.
  tagVTime() : year(0), month(0), day(0), hour(0), minute(0), second(0), reserved(0) {}
  /// Local time of `when` (seconds since 1970 UTC), reserved bits 0. When the
  /// platform cannot convert `when` the object stays all zero.
  tagVTime(const long& when);

  /// True when all six fields and the reserved bits are equal.
  bool operator==(const tagVTime& o) const;
  /// -1 when this time is earlier than `o`, 1 when later, 0 when equal;
  /// compares year, month, day, hour, minute, second (not the reserved bits).
  int Compare(const tagVTime& o) const;
};

static_assert(sizeof(tagVTimeStamp) == 8, "tagVTimeStamp is two 32-bit words");
static_assert(sizeof(tagVTime) == 8, "tagVTime is two 32-bit words");
static_assert(offsetof(tagVTimeStamp, msec) == 4, "seconds then milliseconds");

/// Current local time into the six fields of `t`; the reserved bits are left
/// as they were. Returns 1, or 0 for a null `t`.
VI_EXPORT int VTime_GetCurrentTime(tagVTime* t);
/// Local time of `secs` (seconds since 1970 UTC) into `t`, like
/// VTime_GetCurrentTime. Returns 1, or 0 for a null `t` or a failed conversion.
VI_EXPORT int VTime_GetTimeByUTCSecs(unsigned int secs, tagVTime* t);

}  // namespace _mirvo_vi

/// Milliseconds of the monotonic clock in 32-bit arithmetic: wraps every
/// 2^32 ms. For intervals, subtract as unsigned values.
VI_EXPORT unsigned int V_GetTickCount();
/// V_GetTickCount() as a signed 32-bit value.
VI_EXPORT int V_GetMsTickCount();
/// Milliseconds of the monotonic clock in 64-bit arithmetic (no wrap).
VI_EXPORT unsigned long long V_GetTickCountLL();
/// Whole seconds of the wall clock since 1970-01-01 00:00 UTC.
VI_EXPORT int V_GetTimeSecs();
/// Fills `stamp` with the wall clock (seconds, milliseconds). Returns 1, or 0
/// for a null `stamp`.
VI_EXPORT int V_GetTimeMilliSecs(_mirvo_vi::tagVTimeStamp* stamp);

#endif  // TESSEL_VI_VOS_VTIME_H
