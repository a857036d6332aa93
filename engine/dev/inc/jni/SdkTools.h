// Native side of the SDK's Java toolbox (JNITools) that the SDK's other
// native libraries link against: the two coordinate dispatchers, the
// time-limited request token and the print-log switch.
//
// Every function is a pure function of its arguments and the wall clock and
// returns values the caller owns: thread-safe. The print-log flag is a plain
// int written by JNITools.openLogEnable without locking and read by the other
// libraries; readers see the value of the last write once it is visible.
#ifndef TESSEL_JNI_SDKTOOLS_H
#define TESSEL_JNI_SDKTOOLS_H

#include "vi/vos/VBaseType.h"
#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"

/// 1 while the SDK's print log is switched on, 0 at load. Written only by
/// JNITools.openLogEnable(enable, 0).
extern VI_EXPORT int g_mwsdk_print_log_open_sdktile;

namespace _mirvo_vi {

/// MV-09 longitude `x` and latitude `y` (degrees) to MV-09 Mercator metres.
VI_EXPORT _VDPoint SDK_Coordinate_encryptMc(float x, float y);

/// The point (x = longitude, y = latitude in degrees, or Mercator x, y in
/// metres) in the system named by `type` to MV-09 longitude/latitude. Type
/// names, compared without regard to ASCII case: "gcj02" (the closed-form
/// MV-09 distortion), "wgs84" (WGS84 -> GCJ-02 -> MV-09), "mv09mc" (MV-09
/// Mercator to longitude/latitude). Any other name, "mv09ll" included,
/// gives (0, 0).
VI_EXPORT _VDPoint SDK_Coordinate_encryptEx(float x, float y, CVString type);

}  // namespace _mirvo_vi

/// `out` = the request token of the current token window: the signature of
/// the window's end time written as a parameter text, 32 lowercase
/// hexadecimal characters. Two calls within one window give the same token.
/// `out` is emptied when the signature cannot be formed.
VI_EXPORT void getToken(_mirvo_vi::CVString& out);

#endif  // TESSEL_JNI_SDKTOOLS_H
