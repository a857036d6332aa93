#include "vi/vos/VCheck.h"

#include <functional>

#include <gtest/gtest.h>

#include "jni/VUrlUtility.h"
#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/CoordSysInternal.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"
#include "vi/vos/VWChar.h"
#include "vi/vos/vbase/VMapSimple.h"
#include "vi/vos/vbase/VRect.h"
#include "vi/vos/vbase/VStringBlock.h"
#include "vi/vos/vsi/android/VSpinLock.h"

namespace _mirvo_vi {
namespace {

// The checks follow NDEBUG: on in the Debug lanes (sanitize, tsan), off in
// the RelWithDebInfo and Release builds (host, x86, the shipped libraries).
#ifdef NDEBUG
static_assert(VI_DCHECK_IS_ON == 0, "checks are off in builds with NDEBUG");
#else
static_assert(VI_DCHECK_IS_ON == 1, "checks are on in builds without NDEBUG");
#endif

#if VI_DCHECK_IS_ON

class VCheckDeathTest : public ::testing::Test {
 protected:
  // Re-executes the test binary for each death test instead of forking a
  // copy of a process that may hold sanitizer or gtest threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(VCheckDeathTest, AFalseConditionAbortsNamingItAndItsPlace) {
  const int units = 3;
  EXPECT_DEATH(VI_DCHECK(units > 4), "tessel: check failed: units > 4 at .*VCheck_test.cpp:[0-9]+");
}

TEST_F(VCheckDeathTest, ATrueConditionIsEvaluatedOnceAndPasses) {
  int calls = 0;
  VI_DCHECK(++calls == 1);
  EXPECT_EQ(calls, 1);
}

// Each backed `REQUIRES:` of the library, broken once: the call aborts with
// its condition before it touches memory it was not given.
TEST_F(VCheckDeathTest, EveryBackedContractAbortsWhenBroken) {
  const _VDPoint p = {116.404, 39.915};
  const struct {
    const char* name;
    std::function<void()> call;
    const char* condition;  // a fragment of the message
  } cases[] = {
      // Core runtime.
      {"CVArray::operator[] at the size",
       [] {
         CVArray<int, int> a;
         a.Add(1);
         (void)a[1];
       },
       "i >= 0 && i < size"},
      {"CVArray::GetAt before the start",
       [] {
         CVArray<int, int> a;
         a.Add(1);
         (void)a.GetAt(-1);
       },
       "i >= 0 && i < size"},
      {"CVArray::ElementAt of an empty array", [] { (void)CVArray<int, int>().ElementAt(0); },
       "i >= 0 && i < size"},
      {"CVArray::SetAt past the size",
       [] {
         CVArray<int, int> a;
         a.Add(1);
         a.SetAt(1, 2);
       },
       "i >= 0 && i < size"},
      {"CVString::operator[] past the terminator", [] { (void)CVString("ab")[3]; },
       "i <= LengthOf"},
      {"CVString::operator[] before the start", [] { (void)CVString("ab")[-1]; }, "i >= 0"},
      {"CVString::Mid from a negative first", [] { (void)CVString("abc").Mid(-1, 2); },
       "first >= 0"},
      {"CVString::Mid to the end from a negative first", [] { (void)CVString("abc").Mid(-1); },
       "first >= 0"},
      {"string block copy of no units", [] { vstring::NewCopy(nullptr, 0, __LINE__); }, "n >= 1"},
      {"V_wcsncpy into null",
       [] {
         const unsigned short src[] = {'a', 0};
         V_wcsncpy(nullptr, src, 1);
       },
       "d != nullptr"},
      {"FormatNumber into null", [] { FormatNumber(nullptr, 7, 10, -1, -1, 0); },
       "out != nullptr"},
      // Containers and plane geometry.
      {"hash map with block size 0", [] { CVMapWordToPtr m(0); }, "nBlockSize >= 1"},
      {"hash map with a negative block size", [] { CVMapStringToString m(-3); },
       "nBlockSize >= 1"},
      {"CVRect::IsEqual of null",
       [] {
         const _VRect r = {0, 0, 1, 1};
         CVRect::IsEqual(nullptr, &r);
       },
       "a != nullptr && b != nullptr"},
      // Synchronisation.
      {"CVSpinLock::Unlock while free",
       [] {
         CVSpinLock lock;
         lock.Create(nullptr);
         lock.Unlock();
       },
       "== 1"},
      {"CVSpinLock destroyed while held",
       [] {
         CVSpinLock lock;
         lock.Create(nullptr);
         lock.Lock();
       },
       "== 0"},
      // Coordinate systems.
      {"wgsll_to_gcjll into null", [p] { wgsll_to_gcjll(p, nullptr); }, "out != nullptr"},
      {"gcjll_to_mvll into null", [p] { gcjll_to_mvll(p, nullptr); }, "out != nullptr"},
      {"wgsll_to_mvll into null", [p] { wgsll_to_mvll(p, nullptr); }, "out != nullptr"},
      {"mvll_to_gcjll outside the MV-09 range into null",
       [] { mvll_to_gcjll(_VDPoint{0.0, 0.0}, nullptr); }, "out != nullptr"},
      {"gcj_shift into null", [p] { gcj_shift(p, nullptr); }, "out != nullptr"},
      {"is_in_china over null tables", [p] { is_in_china(p, nullptr, nullptr, 2); },
       "lng != nullptr && lat != nullptr"},
      {"_conv_ without a band row", [p] { _conv_(p, nullptr); }, "row != nullptr"},
      // URL signing.
      {"string_to_hex into null",
       [] {
         char src[] = "a";
         CVUrlUtility::string_to_hex(src, nullptr, 1);
       },
       "dst != nullptr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.call(), std::string("check failed: .*") + c.condition);
  }
}

#else

TEST(VCheckTest, OffTheConditionIsNeverEvaluated) {
  int calls = 0;
  VI_DCHECK(++calls == 0);
  VI_DCHECK(false);
  EXPECT_EQ(calls, 0);
}

#endif  // VI_DCHECK_IS_ON

// The edges the interface defines stay results, never checks, in every build.
TEST(VCheckTest, DefinedEdgesNextToTheChecksKeepTheirResults) {
  // Inside the MV-09 boxes the inverse is mv_decrypt, which reports a null
  // output as -1.
  EXPECT_EQ(mvll_to_gcjll(_VDPoint{116.416633, 39.922704}, nullptr), -1);
  EXPECT_FALSE(is_in_china(_VDPoint{1.0, 1.0}, nullptr, nullptr, 0));
  const CVString none;
  EXPECT_EQ(none[5], 0);  // no storage: 0 at any index
  CVArray<int, int> a;
  EXPECT_TRUE(a.SetSize(0));  // never allocated, emptied again
  CVSpinLock never;
  never.Unlock();  // never created: nothing to release
}

}  // namespace
}  // namespace _mirvo_vi
