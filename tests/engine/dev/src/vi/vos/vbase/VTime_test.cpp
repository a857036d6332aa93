/*
 * Checks the tick counters, the wall-clock readings and the packed calendar type tagVTime. Clock
 * tests bracket or order their readings, since time moves on between two calls. Tests that expect
 * exact calendar fields first fix the zone through ScopedTimeZone, which changes the TZ variable
 * of the whole process. Make builds the expected values, and Compare is used where the reserved
 * bits should not matter.
 */
#include "vi/vos/VTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace _mirvo_vi {
namespace {

// Sets TZ for the lifetime of the object and restores the previous value.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied into a string because the pointer from getenv may become invalid once setenv changes
    // the variable.
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    // Makes the C library reread TZ, so later local-time conversions use the new zone.
    tzset();
  }
  ~ScopedTimeZone() {
    // An unset TZ and an empty one mean different things, so had_ decides between restoring and
    // removing it.
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Leaves reserved as the default constructor set it; PackedLayout relies on that being 0.
tagVTime Make(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
  tagVTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  return t;
}

TEST(VTimeTest, TickCountsNeverGoBackwards) {
  unsigned int prev = V_GetTickCount();
  unsigned long long prevLL = V_GetTickCountLL();
  for (int i = 0; i < 100000; ++i) {
    unsigned int now = V_GetTickCount();
    unsigned long long nowLL = V_GetTickCountLL();
    // Unsigned difference stays small across the 2^32 wrap as well.
    EXPECT_LT(now - prev, 1000u);
    EXPECT_GE(nowLL, prevLL);
    prev = now;
    prevLL = nowLL;
  }
}

TEST(VTimeTest, TickFormsAgree) {
  // The readings must be taken in this order. Each later value is at least the earlier one, so the
  // unsigned differences stay small; swapped, a one-tick step would wrap to about 2^32.
  unsigned long long ll = V_GetTickCountLL();
  unsigned int t32 = V_GetTickCount();
  int ms = V_GetMsTickCount();
  // The 32-bit forms are the 64-bit count reduced modulo 2^32.
  EXPECT_LT(t32 - static_cast<unsigned int>(ll), 1000u);
  EXPECT_LT(static_cast<unsigned int>(ms) - t32, 1000u);
}

TEST(VTimeTest, SecondsAgreeWithStamp) {
  tagVTimeStamp stamp{0, 0};
  int secs = 0;
  // Retry when a second boundary falls between the two readings.
  for (int tries = 0; tries < 5; ++tries) {
    secs = V_GetTimeSecs();
    ASSERT_EQ(V_GetTimeMilliSecs(&stamp), 1);
    if (static_cast<unsigned int>(secs) == stamp.sec) break;
  }
  EXPECT_EQ(static_cast<unsigned int>(secs), stamp.sec);
  EXPECT_LT(stamp.msec, 1000u);
  EXPECT_EQ(V_GetTimeMilliSecs(nullptr), 0);
}

TEST(VTimeTest, PackedLayout) {
  tagVTime t = Make(2024, 12, 31, 23, 59, 60);
  uint32_t words[2];
  std::memcpy(words, &t, sizeof words);
  EXPECT_EQ(words[0], 2024u);
  // From the low end: month in 4 bits, day in 5, hour in 5, minute in 6, then second from bit 20.
  // A second of 60 still fits, as six bits reach 63.
  EXPECT_EQ(words[1], 12u | 31u << 4 | 23u << 9 | 59u << 14 | 60u << 20);
}

TEST(VTimeTest, FromZeroSecondsInUtcPlus8) {
  // POSIX zone strings count west of Greenwich as positive, so -8 means UTC+8 and second 0 falls
  // at 08:00.
  ScopedTimeZone tz("CST-8");
  tagVTime t(0L);
  EXPECT_EQ(t.year, 1970u);
  EXPECT_EQ(t.month, 1u);
  EXPECT_EQ(t.day, 1u);
  EXPECT_EQ(t.hour, 8u);
  EXPECT_EQ(t.minute, 0u);
  EXPECT_EQ(t.second, 0u);
  EXPECT_EQ(t.reserved, 0u);
}

TEST(VTimeTest, ByUtcSecondsKeepsReservedBits) {
  ScopedTimeZone tz("UTC0");
  tagVTime t;
  // Set before the call to show that the conversion writes the calendar fields and leaves these
  // bits alone. Compare ignores them, so they get their own check.
  t.reserved = 0x2A;
  // 2024-03-05 07:08:09 UTC.
  ASSERT_EQ(VTime_GetTimeByUTCSecs(1709622489u, &t), 1);
  EXPECT_TRUE(Make(2024, 3, 5, 7, 8, 9).Compare(t) == 0);
  EXPECT_EQ(t.reserved, 0x2Au);
  EXPECT_EQ(VTime_GetTimeByUTCSecs(0, nullptr), 0);
}

TEST(VTimeTest, CurrentTimeMatchesClock) {
  tagVTime t;
  time_t before = time(nullptr);
  ASSERT_EQ(VTime_GetCurrentTime(&t), 1);
  time_t after = time(nullptr);
  // The clock may tick during the call, so the result has to lie between the two readings and need
  // not equal either.
  tagVTime lo(static_cast<long>(before)), hi(static_cast<long>(after));
  EXPECT_GE(t.Compare(lo), 0);
  EXPECT_LE(t.Compare(hi), 0);
  EXPECT_EQ(VTime_GetCurrentTime(nullptr), 0);
}

TEST(VTimeTest, Compare) {
  // In several cases the lower fields point the other way: 1 May 00:00:00 must beat 30 April
  // 23:59:59, although its day, hour, minute and second are smaller.
  const struct {
    tagVTime a, b;
    int expected;
  } cases[] = {
      {Make(2024, 5, 1, 0, 0, 0), Make(2024, 4, 30, 23, 59, 59), 1},
      {Make(2024, 4, 30, 23, 59, 59), Make(2024, 5, 1, 0, 0, 0), -1},
      {Make(2024, 5, 1, 0, 0, 0), Make(2024, 5, 1, 0, 0, 0), 0},
      {Make(2023, 12, 31, 23, 59, 59), Make(2024, 1, 1, 0, 0, 0), -1},
      {Make(2024, 1, 2, 0, 0, 0), Make(2024, 1, 1, 23, 0, 0), 1},
      {Make(2024, 1, 1, 5, 0, 0), Make(2024, 1, 1, 4, 59, 59), 1},
      {Make(2024, 1, 1, 0, 1, 0), Make(2024, 1, 1, 0, 0, 59), 1},
      {Make(2024, 1, 1, 0, 0, 1), Make(2024, 1, 1, 0, 0, 2), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.year << "-" << c.a.month << "-" << c.a.day << " "
                                    << c.a.hour << ":" << c.a.minute << ":" << c.a.second);
    EXPECT_EQ(c.a.Compare(c.b), c.expected);
  }
}

TEST(VTimeTest, EqualityIncludesReservedBitsCompareIgnoresThem) {
  tagVTime a = Make(2024, 5, 1, 0, 0, 0), b = a;
  EXPECT_TRUE(a == b);
  b.reserved = 1;
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.Compare(b), 0);
  b = a;
  b.second = 1;
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace _mirvo_vi
