// Coordinate dispatchers, the request token and the print-log flag.
//
// The token window is a build setting (TESSEL_TOKEN_WINDOW_MS, six decimal
// digits); it is read from its digits as text so that a value with leading
// zeros keeps its decimal meaning instead of becoming an octal literal.
#include "jni/SdkTools.h"

#include <atomic>
#include <cstdio>

#include "SdkToolsInternal.h"
#include "jni/VUrlUtility.h"
#include "tessel_secrets.h"
#include "vi/com/util/spatial/CoordSys.h"
#include "vi/vos/VTime.h"

int g_mwsdk_print_log_open_sdktile = 0;

namespace _mirvo_vi {

namespace {

#define TESSEL_TOKEN_STR2(x) #x
#define TESSEL_TOKEN_STR(x) TESSEL_TOKEN_STR2(x)
constexpr char kWindowText[] = TESSEL_TOKEN_STR(TESSEL_TOKEN_WINDOW_MS);
#undef TESSEL_TOKEN_STR
#undef TESSEL_TOKEN_STR2

constexpr long long ParseDecimal(const char* s) {
  long long v = 0;
  for (; *s != '\0'; ++s) v = v * 10 + (*s - '0');
  return v;
}

constexpr bool AllDigits(const char* s) {
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

static_assert(sizeof(kWindowText) == 7 && AllDigits(kWindowText),
              "the token window is six decimal digits of milliseconds");
constexpr long long kWindowMs = ParseDecimal(kWindowText);
static_assert(kWindowMs > 0, "the token window is not empty");

// Constant-initialised: no static constructor runs for it.
std::atomic<token_internal::ClockFn> g_clockForTesting{nullptr};

long long NowMs() {
  token_internal::ClockFn clock = g_clockForTesting.load(std::memory_order_acquire);
  return clock != nullptr ? clock() : token_internal::WallClockMs();
}

}  // namespace

namespace token_internal {

long long WindowMs() { return kWindowMs; }

long long WallClockMs() {
  tagVTimeStamp stamp{0, 0};
  V_GetTimeMilliSecs(&stamp);
  return static_cast<long long>(stamp.sec) * 1000 + static_cast<long long>(stamp.msec);
}

ClockFn SetClockForTesting(ClockFn clock) {
  return g_clockForTesting.exchange(clock, std::memory_order_acq_rel);
}

long long WindowEnd(long long ms) { return ms - (ms % kWindowMs) + kWindowMs; }

CVString ParamText(long long t) {
  char digits[32];
  const int n = std::snprintf(digits, sizeof(digits), "%lld", t);
  // At most 20 digits and 6 separators, plus the terminator.
  unsigned short units[64];
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    units[k++] = static_cast<unsigned char>(digits[i - 1]);
    if (n - i > 3) {
      if (i % 6 == 0) {
        units[k++] = '&';
      } else if (i % 3 == 0) {
        units[k++] = '=';
      }
    }
  }
  units[k] = 0;
  return CVString(units);
}

}  // namespace token_internal

_VDPoint SDK_Coordinate_encryptMc(float x, float y) {
  _VDPoint ll;
  ll.x = x;
  ll.y = y;
  return ll2mc(ll);
}

_VDPoint SDK_Coordinate_encryptEx(float x, float y, CVString type) {
  _VDPoint p;
  p.x = x;
  p.y = y;
  _VDPoint out;
  out.x = 0.0;
  out.y = 0.0;
  if (type.CompareNoCase("gcj02") == 0) {
    mv_encrypt(p, &out);
  } else if (type.CompareNoCase("wgs84") == 0) {
    _VDPoint gcj = p;
    wgsll_to_gcjll(p, &gcj);
    gcjll_to_mvll(gcj, &out);
  } else if (type.CompareNoCase("mv09mc") == 0) {
    out = mc2ll(p);
  }
  return out;
}

}  // namespace _mirvo_vi

void getToken(_mirvo_vi::CVString& out) {
  using namespace _mirvo_vi;
  CVString params = token_internal::ParamText(token_internal::WindowEnd(NowMs()));
  CVString token;
  if (CVUrlUtility::Sign(params, token, CVString()) == 1 && !token.IsEmpty()) {
    out = token;
  } else {
    out.Empty();
  }
}
