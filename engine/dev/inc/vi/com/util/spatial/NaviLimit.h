// CVNaviLimit: the process-wide table of limit values read by the SDK's
// navigation and drawing code. Each member is named after the function or
// record that reads it; this library itself never reads them.
//
// Plain static data without locking: thread-hostile. The table holds the
// mainland preset from load (constant-initialised, no static constructor);
// callers switch presets before any reader runs.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_NAVILIMIT_H
#define TESSEL_VI_COM_UTIL_SPATIAL_NAVILIMIT_H

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

class VI_EXPORT CVNaviLimit {
 public:
  /// Writes the mainland preset (the load values) into all nine members.
  static void InitMainlandLimit();
  /// Writes the abroad preset: every limit becomes a very large negative
  /// number (-3.6e9 / -3.6e8 for doubles, INT32_MIN for ints).
  static void InitAbroadLImit();

  static double get_mwvariantanimation_getMapValue();
  static double get_CCarExtensionLayer_GetNavigationLayerCarPosition();
  static double get_CNaviCarDrawObj_Draw();
  static double get_CarNavigationLayer_GetNavigationLayerCarPosition();
  static int get_guidance_control_stPos();
  static int get_guidance_control_carpos();
  static int get_navi_logic_map_control_stMinusParam();
  static int get_navi_logic_map_data_stCurStartPos();
  static double get_naviengine_NE_GPS_Pos_t();

  static double mwvariantanimation_getMapValue;
  static double CCarExtensionLayer_GetNavigationLayerCarPosition;
  static double CNaviCarDrawObj_Draw;
  static double CarNavigationLayer_GetNavigationLayerCarPosition;
  static int guidance_control_stPos;
  static int guidance_control_carpos;
  static int navi_logic_map_control_stMinusParam;
  static int navi_logic_map_data_stCurStartPos;
  static double naviengine_NE_GPS_Pos_t;
};

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_NAVILIMIT_H
