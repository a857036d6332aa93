// Tests of the coordinate dispatchers, the token window arithmetic and the
// request token (with an injected clock, so no test waits for a window).
#include "jni/SdkTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

#include "SdkToolsInternal.h"
#include "tessel_secrets.h"
#include "vi/com/util/MD5.h"
#include "vi/com/util/spatial/CoordSys.h"

namespace _mirvo_vi {
namespace {

// Narrows each 16-bit unit to one char, which keeps ASCII text such as digits and hex intact but
// would mangle anything else.
std::string Ascii(const CVString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += static_cast<char>(s.GetAt(i));
  return out;
}

// The buffer holds 32 hex digits and a terminator. It is zero-filled, so the conversion to
// std::string finds an end after the digits.
std::string Md5Hex(const std::string& bytes) {
  unsigned char hex[33] = {};
  MD5 md5;
  md5.MD5Check(hex, reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
               static_cast<unsigned int>(bytes.size()));
  return reinterpret_cast<char*>(hex);
}

// --- Parameter text of the window end.

TEST(TokenParamText, SeparatorsEveryThreeDigitsUntilTheLastFour) {
  // A separator follows every third digit as long as at least four digits remain, alternating
  // between = and &. For 1234567, four digits remain after 123, giving 123=4567, and no separator
  // follows the 6 because only one digit is left. For 123456 only three remain after 123, so the
  // text has no separator.
  const struct {
    long long t;
    const char* expected;
  } cases[] = {
      {1234567890123LL, "123=456&789=0123"},  // the 13-digit times of today
      {1LL, "1"},
      {1234LL, "1234"},                       // at most 3 follow the third digit
      {12345LL, "12345"},
      {123456LL, "123456"},
      {1234567LL, "123=4567"},
      {123456789012LL, "123=456&789012"},
      {1234567890123456789LL, "123=456&789=012&345=6789"},
      {0LL, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(c.expected, Ascii(token_internal::ParamText(c.t)));
  }
}

// --- Window arithmetic.

// The window is a secret build setting: these tests compare values derived
// from it without printing them (EXPECT_TRUE instead of EXPECT_EQ).
TEST(TokenWindow, IsASixDigitNumberOfMilliseconds) {
  // The lower bound matters to the other tests as well, since they divide by this value.
  const long long w = token_internal::WindowMs();
  EXPECT_TRUE(w >= 1 && w <= 999999);
}

TEST(TokenWindow, EndOfTheCurrentWindow) {
  const long long w = token_internal::WindowMs();
  // Integer division gives the index of the window holding this time, so k * w is its first
  // instant. With a made-up w of 1000, k is 1700000000, and the times 1700000000000 to
  // 1700000000999 all end at 1700000001000. A time exactly on a boundary belongs to the window
  // that begins there.
  const long long k = 1700000000000LL / w;
  const struct {
    const char* what;
    long long ms;
    long long expected;
  } cases[] = {
      {"first instant of a window", k * w, (k + 1) * w},
      {"second instant", k * w + 1, (k + 1) * w},
      {"last instant", k * w + w - 1, (k + 1) * w},
      {"next window", (k + 1) * w, (k + 2) * w},
      {"zero", 0, w},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.expected == token_internal::WindowEnd(c.ms));
  }
}

// --- The token with an injected clock.

long long g_fakeNow = 0;
// The clock hook takes a plain function pointer, which cannot carry state, so the fake time
// travels through g_fakeNow.
long long FakeClock() { return g_fakeNow; }

class TokenTest : public ::testing::Test {
 protected:
  void SetUp() override { token_internal::SetClockForTesting(&FakeClock); }
  // The clock is shared by the whole test program. Leaving the fake installed would break the
  // TokenClock test that expects no previous clock, and later tests would read a frozen time.
  void TearDown() override { token_internal::SetClockForTesting(nullptr); }

  static std::string TokenAt(long long ms) {
    g_fakeNow = ms;
    // The old content shows that getToken replaces its output: appending would give 37 characters
    // and fail the length check of 32.
    CVString out("stale");
    getToken(out);
    return Ascii(out);
  }
};

TEST_F(TokenTest, SameWithinOneWindowDifferentAcrossWindows) {
  const long long w = token_internal::WindowMs();
  // Rounds down to the first instant of a window, so the offsets 0, 1, w / 2 and w - 1 share one
  // token, and start + w is the first instant of the next.
  const long long start = (1700000000000LL / w) * w;
  const std::string first = TokenAt(start);
  EXPECT_EQ(first, TokenAt(start + 1));
  EXPECT_EQ(first, TokenAt(start + w / 2));
  EXPECT_EQ(first, TokenAt(start + w - 1));
  const std::string next = TokenAt(start + w);
  EXPECT_NE(first, next);
  EXPECT_EQ(next, TokenAt(start + 2 * w - 1));
  EXPECT_NE(next, TokenAt(start + 2 * w));
  // One millisecond before the start lies in the preceding window, so the boundary is checked from
  // below too.
  EXPECT_NE(first, TokenAt(start - 1));
}

TEST_F(TokenTest, IsTheDigestOfTheWindowEndTextAndTheDefaultSignKey) {
  const long long w = token_internal::WindowMs();
  const long long now = 1734567890123LL;
  // Computes the window end without WindowEnd, so an error there cannot hide in the expected
  // value. With a made-up w of 1000, 1734567890123 loses its remainder 123 and gains 1000, giving
  // 1734567891000.
  const long long end = now - now % w + w;
  const std::string params = Ascii(token_internal::ParamText(end));
  const std::string token = TokenAt(now);
  ASSERT_EQ(32u, token.size());
  for (char c : token) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << token;
  // The text is already in key order, so the signature covers it unchanged.
  EXPECT_EQ(Md5Hex(params + TESSEL_SIGN_KEY), token);
}

// The three calls depend on their order: each one returns what the call before it installed. The
// second also removes the fake, so the test leaves no clock behind.
TEST(TokenClock, SetClockReturnsThePreviousOne) {
  EXPECT_EQ(nullptr, token_internal::SetClockForTesting(&FakeClock));
  EXPECT_EQ(&FakeClock, token_internal::SetClockForTesting(nullptr));
  EXPECT_EQ(nullptr, token_internal::SetClockForTesting(nullptr));
}

TEST(TokenClock, WallClockIsMillisecondsSince1970) {
  // std::time may read a coarser clock than the millisecond one, so the
  // bounds come from the same kind of clock, with a second of slack.
  const auto nowMs = [] {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
  };
  const long long before = nowMs() - 1000;
  const long long ms = token_internal::WallClockMs();
  const long long after = nowMs() + 1000;
  EXPECT_GE(ms, before);
  EXPECT_LE(ms, after);
}

TEST(Token, FromTheWallClockIs32HexDigits) {
  CVString out;
  getToken(out);
  EXPECT_EQ(32, out.GetLength());
}

// --- Coordinate dispatchers.

void ExpectSame(const _VDPoint& expected, const _VDPoint& actual) {
  // Compares within four units in the last place, so tiny rounding differences pass.
  EXPECT_DOUBLE_EQ(expected.x, actual.x);
  EXPECT_DOUBLE_EQ(expected.y, actual.y);
}

TEST(SdkCoordinate, EncryptMcIsMercatorOfTheWidenedPoint) {
  const float x = 116.404f, y = 39.915f;
  _VDPoint ll;
  // The expected value has to start from the same float. Widening 116.404f does not give the
  // double 116.404, and that difference far exceeds the tolerance of ExpectSame.
  ll.x = static_cast<double>(x);
  ll.y = static_cast<double>(y);
  ExpectSame(ll2mc(ll), SDK_Coordinate_encryptMc(x, y));
}

TEST(SdkCoordinate, EncryptExDispatchesOnTheTypeNameWithoutCase) {
  const float x = 116.404f, y = 39.915f;
  _VDPoint p;
  p.x = static_cast<double>(x);
  p.y = static_cast<double>(y);
  // The expected points come from the conversion functions themselves: gcj02 takes a single step,
  // while wgs84 goes through an intermediate point and a second conversion.
  _VDPoint gcj02;
  mv_encrypt(p, &gcj02);
  _VDPoint viaGcj;
  wgsll_to_gcjll(p, &viaGcj);
  _VDPoint wgs84;
  gcjll_to_mvll(viaGcj, &wgs84);
  _VDPoint mc;
  // Whole numbers below 2^24 are exact in a float, so narrowing these doubles again for the call
  // loses nothing.
  mc.x = 12958000.0f;
  mc.y = 4825000.0f;
  const struct {
    const char* type;
    _VDPoint in;
    _VDPoint expected;
  } cases[] = {
      {"gcj02", p, gcj02},   {"GCJ02", p, gcj02},   {"Gcj02", p, gcj02},
      {"wgs84", p, wgs84},   {"WGS84", p, wgs84},   {"wGs84", p, wgs84},
      {"mv09mc", mc, mc2ll(mc)}, {"MV09MC", mc, mc2ll(mc)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ExpectSame(c.expected, SDK_Coordinate_encryptEx(static_cast<float>(c.in.x),
                                                    static_cast<float>(c.in.y), CVString(c.type)));
  }
}

TEST(SdkCoordinate, EncryptExOfAnyOtherTypeIsTheOrigin) {
  // The name must match as a whole: a prefix (wgs), a trailing space or an extra letter all miss.
  // The mv09ll name gives the origin too, not the input point.
  const char* types[] = {"mv09ll", "MV09LL", "", "wgs", "gcj02 ", "xy99ll", "wgs84x"};
  for (const char* type : types) {
    SCOPED_TRACE(type);
    const _VDPoint p = SDK_Coordinate_encryptEx(116.404f, 39.915f, CVString(type));
    EXPECT_EQ(0.0, p.x);
    EXPECT_EQ(0.0, p.y);
  }
  // A default-constructed string is tried apart from the empty literal above. The nonzero input
  // ensures that zeros cannot be the input passed through.
  const _VDPoint none = SDK_Coordinate_encryptEx(1.0f, 2.0f, CVString());
  EXPECT_EQ(0.0, none.x);
  EXPECT_EQ(0.0, none.y);
}

TEST(SdkCoordinate, Wgs84OutsideTheShiftZoneComesBackUnchanged) {
  const _VDPoint p = SDK_Coordinate_encryptEx(2.35f, 48.85f, CVString("WGS84"));
  // The input reaches the function as a float, so the unchanged point equals the widened float and
  // not the double 2.35.
  EXPECT_DOUBLE_EQ(static_cast<double>(2.35f), p.x);
  EXPECT_DOUBLE_EQ(static_cast<double>(48.85f), p.y);
}

}  // namespace
}  // namespace _mirvo_vi
