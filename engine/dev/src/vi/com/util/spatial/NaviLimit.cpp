// Coordinate limit presets. The members are constant-initialised to the
// mainland preset, so no code runs at load.
#include "vi/com/util/spatial/NaviLimit.h"

#include <cstdint>

namespace _mirvo_vi {

namespace {

// 0.1 is kept as the single-precision value widened to double
// (0.10000000149011612), which is what readers compare against.
constexpr double kFloatTenth = static_cast<double>(0.1f);
// Below the int range (-3600000000 < -2147483648), so this value can only go into the double
// members; the int members take kAbroadInt.
constexpr double kAbroadDouble = -3600000000.0;
constexpr double kAbroadGpsPos = -360000000.0;
// The lowest int: negating it or subtracting a positive int from it overflows, so arithmetic on a
// limit must allow for this value.
constexpr int kAbroadInt = INT32_MIN;

}  // namespace

// These initialisers must match InitMainlandLimit value for value; otherwise the state at load
// would differ from the one restored after an abroad preset.
double CVNaviLimit::mwvariantanimation_getMapValue = 100000.0;
double CVNaviLimit::CCarExtensionLayer_GetNavigationLayerCarPosition = 10000.0;
double CVNaviLimit::CNaviCarDrawObj_Draw = kFloatTenth;
double CVNaviLimit::CarNavigationLayer_GetNavigationLayerCarPosition = 10000.0;
int CVNaviLimit::guidance_control_stPos = 1000000;
int CVNaviLimit::guidance_control_carpos = 1;
int CVNaviLimit::navi_logic_map_control_stMinusParam = 1;
int CVNaviLimit::navi_logic_map_data_stCurStartPos = 1000000;
double CVNaviLimit::naviengine_NE_GPS_Pos_t = kFloatTenth;

// Assigns all nine members, so nothing of the abroad preset survives a switch back. A new member
// needs a line here, in InitAbroadLImit and among the definitions above.
void CVNaviLimit::InitMainlandLimit() {
  mwvariantanimation_getMapValue = 100000.0;
  CCarExtensionLayer_GetNavigationLayerCarPosition = 10000.0;
  // A plain 0.1 here would be a slightly smaller double than the load-time value, and an exact
  // comparison between the two would fail.
  CNaviCarDrawObj_Draw = kFloatTenth;
  CarNavigationLayer_GetNavigationLayerCarPosition = 10000.0;
  guidance_control_stPos = 1000000;
  guidance_control_carpos = 1;
  navi_logic_map_control_stMinusParam = 1;
  navi_logic_map_data_stCurStartPos = 1000000;
  naviengine_NE_GPS_Pos_t = kFloatTenth;
}

// Every value set here is negative and every mainland one positive, so after either call the two
// presets share no value in any member.
void CVNaviLimit::InitAbroadLImit() {
  mwvariantanimation_getMapValue = kAbroadDouble;
  CCarExtensionLayer_GetNavigationLayerCarPosition = kAbroadDouble;
  CNaviCarDrawObj_Draw = kAbroadDouble;
  CarNavigationLayer_GetNavigationLayerCarPosition = kAbroadDouble;
  guidance_control_stPos = kAbroadInt;
  guidance_control_carpos = kAbroadInt;
  navi_logic_map_control_stMinusParam = kAbroadInt;
  navi_logic_map_data_stCurStartPos = kAbroadInt;
  // The one double that takes kAbroadGpsPos, a tenth of the value the other four get.
  naviengine_NE_GPS_Pos_t = kAbroadGpsPos;
}

// The getters return copies of the current values, so a result held across an Init call still
// belongs to the earlier preset.
double CVNaviLimit::get_mwvariantanimation_getMapValue() { return mwvariantanimation_getMapValue; }
double CVNaviLimit::get_CCarExtensionLayer_GetNavigationLayerCarPosition() {
  return CCarExtensionLayer_GetNavigationLayerCarPosition;
}
double CVNaviLimit::get_CNaviCarDrawObj_Draw() { return CNaviCarDrawObj_Draw; }
double CVNaviLimit::get_CarNavigationLayer_GetNavigationLayerCarPosition() {
  return CarNavigationLayer_GetNavigationLayerCarPosition;
}
int CVNaviLimit::get_guidance_control_stPos() { return guidance_control_stPos; }
int CVNaviLimit::get_guidance_control_carpos() { return guidance_control_carpos; }
int CVNaviLimit::get_navi_logic_map_control_stMinusParam() {
  return navi_logic_map_control_stMinusParam;
}
int CVNaviLimit::get_navi_logic_map_data_stCurStartPos() { return navi_logic_map_data_stCurStartPos; }
double CVNaviLimit::get_naviengine_NE_GPS_Pos_t() { return naviengine_NE_GPS_Pos_t; }

}  // namespace _mirvo_vi
