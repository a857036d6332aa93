// Tick counts, wall-clock readings and local-time conversion.
//
// Local time: tzset() is called before each conversion so that a change of
// TZ is seen the way the non-reentrant localtime() sees it, and localtime_r
// keeps the result private to the caller's thread.
#include "vi/vos/VTime.h"

#include <sys/time.h>
#include <time.h>

namespace _mirvo_vi {
namespace {

// Returns false when the local year does not fit the tm fields; no caller then stores anything
// from out.
bool ToLocal(time_t when, struct tm* out) {
  tzset();
  return localtime_r(&when, out) != nullptr;
}

// tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is stored as 2024 and
// 1. The masks keep four bits for the month, five for day and hour, six for minute and second,
// which still holds a leap second of 60. The reserved field is not written here.
void StoreFields(const struct tm& tm, tagVTime* t) {
  t->year = static_cast<unsigned int>(tm.tm_year + 1900);
  t->month = static_cast<unsigned int>(tm.tm_mon + 1) & 0xFu;
  t->day = static_cast<unsigned int>(tm.tm_mday) & 0x1Fu;
  t->hour = static_cast<unsigned int>(tm.tm_hour) & 0x1Fu;
  t->minute = static_cast<unsigned int>(tm.tm_min) & 0x3Fu;
  t->second = static_cast<unsigned int>(tm.tm_sec) & 0x3Fu;
}

int Order(unsigned int a, unsigned int b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

// Delegating first means a failed conversion leaves the default-constructed value.
tagVTime::tagVTime(const long& when) : tagVTime() {
  struct tm tm;
  if (!ToLocal(static_cast<time_t>(when), &tm)) return;
  StoreFields(tm, this);
  reserved = 0;
}

bool tagVTime::operator==(const tagVTime& o) const {
  return year == o.year && month == o.month && day == o.day && hour == o.hour &&
         minute == o.minute && second == o.second && reserved == o.reserved;
}

// Goes from year down to second and lets the first difference decide. The reserved field takes no
// part, so two values can compare as 0 here and still differ under operator==.
int tagVTime::Compare(const tagVTime& o) const {
  const unsigned int mine[] = {year, month, day, hour, minute, second};
  const unsigned int theirs[] = {o.year, o.month, o.day, o.hour, o.minute, o.second};
  for (int i = 0; i < 6; ++i) {
    if (int r = Order(mine[i], theirs[i])) return r;
  }
  return 0;
}

int VTime_GetCurrentTime(tagVTime* t) {
  if (t == nullptr) return 0;
  struct tm tm;
  if (!ToLocal(time(nullptr), &tm)) return 0;
  StoreFields(tm, t);
  return 1;
}

int VTime_GetTimeByUTCSecs(unsigned int secs, tagVTime* t) {
  if (t == nullptr) return 0;
  struct tm tm;
  if (!ToLocal(static_cast<time_t>(secs), &tm)) return 0;
  StoreFields(tm, t);
  return 1;
}

}  // namespace _mirvo_vi

// Wraps to 0 after 2^32 ms, about 49.7 days; an unsigned subtraction of two readings still gives
// the elapsed time across one wrap.
unsigned int V_GetTickCount() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned int>(ts.tv_sec) * 1000u +
         static_cast<unsigned int>(ts.tv_nsec / 1000000);
}

int V_GetMsTickCount() { return static_cast<int>(V_GetTickCount()); }

// Widened before multiplying, so the count does not wrap as the 32-bit one does.
unsigned long long V_GetTickCountLL() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000ull +
         static_cast<unsigned long long>(ts.tv_nsec / 1000000);
}

int V_GetTimeSecs() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int>(tv.tv_sec);
}

int V_GetTimeMilliSecs(_mirvo_vi::tagVTimeStamp* stamp) {
  if (stamp == nullptr) return 0;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  stamp->sec = static_cast<unsigned int>(tv.tv_sec);
  stamp->msec = static_cast<unsigned int>(tv.tv_usec / 1000);
  return 1;
}
