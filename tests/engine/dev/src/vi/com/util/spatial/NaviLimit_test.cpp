/*
 * Checks the two presets of the CVNaviLimit limits, one loaded at start and restored by
 * InitMainlandLimit, the other set by InitAbroadLImit. The limits are static, so the tests share
 * them: the load check must run before anything switches the preset, and the switching test puts
 * the mainland values back.
 */
#include "vi/com/util/spatial/NaviLimit.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace _mirvo_vi {
namespace {

// Compares with literals exactly. 0.10000000149011612 is the float 0.1 widened to double, so a
// limit stored as the double 0.1 would fail.
void ExpectMainland() {
  EXPECT_EQ(CVNaviLimit::get_mwvariantanimation_getMapValue(), 100000.0);
  EXPECT_EQ(CVNaviLimit::get_CCarExtensionLayer_GetNavigationLayerCarPosition(), 10000.0);
  EXPECT_EQ(CVNaviLimit::get_CNaviCarDrawObj_Draw(), 0.10000000149011612);
  EXPECT_EQ(CVNaviLimit::get_CarNavigationLayer_GetNavigationLayerCarPosition(), 10000.0);
  EXPECT_EQ(CVNaviLimit::get_guidance_control_stPos(), 1000000);
  EXPECT_EQ(CVNaviLimit::get_guidance_control_carpos(), 1);
  EXPECT_EQ(CVNaviLimit::get_navi_logic_map_control_stMinusParam(), 1);
  EXPECT_EQ(CVNaviLimit::get_navi_logic_map_data_stCurStartPos(), 1000000);
  EXPECT_EQ(CVNaviLimit::get_naviengine_NE_GPS_Pos_t(), 0.10000000149011612);
}

// Runs first in this executable's NaviLimit suite: the load values.
TEST(CVNaviLimitTest, HoldsMainlandPresetAtLoad) {
  ExpectMainland();
  EXPECT_NE(CVNaviLimit::get_CNaviCarDrawObj_Draw(), 0.1);  // widened float, not double 0.1
}

TEST(CVNaviLimitTest, AbroadPresetThenMainlandRestores) {
  CVNaviLimit::InitAbroadLImit();
  EXPECT_EQ(CVNaviLimit::get_mwvariantanimation_getMapValue(), -3600000000.0);
  EXPECT_EQ(CVNaviLimit::get_CCarExtensionLayer_GetNavigationLayerCarPosition(), -3600000000.0);
  EXPECT_EQ(CVNaviLimit::get_CNaviCarDrawObj_Draw(), -3600000000.0);
  EXPECT_EQ(CVNaviLimit::get_CarNavigationLayer_GetNavigationLayerCarPosition(), -3600000000.0);
  // This limit is ten times smaller in magnitude than the other double limits.
  EXPECT_EQ(CVNaviLimit::get_naviengine_NE_GPS_Pos_t(), -360000000.0);
  // -3600000000 does not fit in 32 bits, whose minimum is -2147483648; the integer limits hold
  // that minimum instead.
  EXPECT_EQ(CVNaviLimit::get_guidance_control_stPos(), INT32_MIN);
  EXPECT_EQ(CVNaviLimit::get_guidance_control_carpos(), INT32_MIN);
  EXPECT_EQ(CVNaviLimit::get_navi_logic_map_control_stMinusParam(), INT32_MIN);
  EXPECT_EQ(CVNaviLimit::get_navi_logic_map_data_stCurStartPos(), INT32_MIN);
  EXPECT_EQ(CVNaviLimit::guidance_control_stPos, INT32_MIN);  // members are the storage
  CVNaviLimit::InitMainlandLimit();
  ExpectMainland();
}

}  // namespace
}  // namespace _mirvo_vi
