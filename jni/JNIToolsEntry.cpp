// JNI entry points of com.mirvo.tesselplatform.comjni.tools.JNITools:
// distances, coordinate dispatch, the print-log switch, geometry strings
// decoded into the caller's Bundle, and the request token.
//
// The entry points read and write the caller's Bundle through the method
// identifiers cached by initClass. Without that cache, or given a null
// Bundle, they write nothing and return their failure value (0 or nothing).
// Native temporaries are freed and local references released before each
// returns. Any Java thread may call them once the cache is filled.
#include <jni.h>

#include "JniBundleAccess.h"
#include "JniLocal.h"
#include "jni/JniClassCache.h"
#include "jni/SdkTools.h"
#include "vi/com/util/VBundle.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/com/util/spatial/GeoMath.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"

using _mirvo_vi::CComplexPt;
using _mirvo_vi::CVArray;
using _mirvo_vi::CVBundle;
using _mirvo_vi::CVString;
using _mirvo_vi::_VDPoint;
using _mirvo_vi::_VPoint;
using _mirvo_vi::tagMBR;
using tessel_jni::BundleGetCVString;
using tessel_jni::BundleGetDouble;
using tessel_jni::BundlePutDouble;
using tessel_jni::BundlePutInt;

namespace {

// Writes the point as the doubles "x" and "y"; 1 when both were written.
jint PutXY(JNIEnv* env, jobject bundle, const _VDPoint& p) {
  if (!BundlePutDouble(env, bundle, "x", p.x)) return 0;
  if (!BundlePutDouble(env, bundle, "y", p.y)) return 0;
  return 1;
}

// Reads and parses the geometry string under "strkey". False when the
// string could not be read (no cache, or Java threw); a string that does
// not parse leaves `out` an empty geometry and still counts as read.
bool ReadGeometry(JNIEnv* env, jobject bundle, CComplexPt& out) {
  CVString text;
  if (!BundleGetCVString(env, bundle, "strkey", text)) return false;
  if (out.JsonToComplexPt(&text) != 1) out.Clean();
  return true;
}

// {"ptx": x, "pty": y} with the stored integer coordinates (x 100).
CVBundle PointBundle(const _VPoint& p) {
  CVBundle b;
  b.SetInt(CVString("ptx"), p.x);
  b.SetInt(CVString("pty"), p.y);
  return b;
}

CVBundle CornerBundle(int x, int y) {
  CVBundle b;
  b.SetDouble(CVString("ptx"), x / 100.0);
  b.SetDouble(CVString("pty"), y / 100.0);
  return b;
}

// "poly_line" (one bundle per part holding its "point_array"), "map_bound"
// (the rectangle in unscaled units) and "type".
void BuildGeometryBundle(CComplexPt& geometry, CVBundle& out) {
  const int parts = geometry.GetPartSize();
  if (parts > 0) {
    CVArray<CVBundle, CVBundle&> lines;
    for (int p = 0; p < parts; ++p) {
      CVArray<CVBundle, CVBundle&> points;
      const int n = geometry.GetPartContentSize(p);
      for (int i = 0; i < n; ++i) {
        CVBundle pt = PointBundle(geometry.GetPartPt(p, i));
        points.Add(pt);
      }
      CVBundle line;
      line.SetBundleArray(CVString("point_array"), points);
      lines.Add(line);
    }
    out.SetBundleArray(CVString("poly_line"), lines);
  }
  const tagMBR mbr = geometry.GetMBR();
  CVBundle bound;
  bound.SetBundle(CVString("ll"), CornerBundle(mbr.xmin, mbr.ymin));
  bound.SetBundle(CVString("ru"), CornerBundle(mbr.xmax, mbr.ymax));
  out.SetBundle(CVString("map_bound"), bound);
  out.SetInt(CVString("type"), geometry.GetType());
}

jint ConvertInto(JNIEnv* env, CVBundle& bundle, jobject javaBundle) {
  jobject target = javaBundle;
  return sdkConvertCVBundle2Object(env, &bundle, &target);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_GetDistanceByMC(
    JNIEnv* env, jclass, jobject bundle) {
  if (env == nullptr || bundle == nullptr) return;
  _VDPoint a{0.0, 0.0};
  _VDPoint b{0.0, 0.0};
  if (!BundleGetDouble(env, bundle, "x1", &a.x) || !BundleGetDouble(env, bundle, "y1", &a.y) ||
      !BundleGetDouble(env, bundle, "x2", &b.x) || !BundleGetDouble(env, bundle, "y2", &b.y)) {
    return;
  }
  BundlePutDouble(env, bundle, "distance", _mirvo_vi::getDistanceByMC(a, b));
}

JNIEXPORT jint JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_CoordinateEncryptMc(
    JNIEnv* env, jclass, jfloat x, jfloat y, jobject bundle) {
  if (env == nullptr || bundle == nullptr) return 0;
  return PutXY(env, bundle, _mirvo_vi::SDK_Coordinate_encryptMc(x, y));
}

JNIEXPORT jint JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_CoordinateEncryptEx(
    JNIEnv* env, jclass, jfloat x, jfloat y, jstring type, jobject bundle) {
  if (env == nullptr || bundle == nullptr) return 0;
  CVString name;
  if (type == nullptr) {
    name = CVString("mv09ll");
  } else {
    sdkConvertJStringToCVString(env, type, name);
  }
  return PutXY(env, bundle, _mirvo_vi::SDK_Coordinate_encryptEx(x, y, name));
}

JNIEXPORT void JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_openLogEnable(
    JNIEnv*, jclass, jboolean enable, jint which) {
  if (which == 0) g_mwsdk_print_log_open_sdktile = enable ? 1 : 0;
}

JNIEXPORT void JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_TransGeoStr2Pt(
    JNIEnv* env, jclass, jobject bundle) {
  if (env == nullptr || bundle == nullptr || g_SDK_Bundle_putIntFunc == nullptr) return;
  CComplexPt geometry;
  if (!ReadGeometry(env, bundle, geometry)) return;
  const _VPoint p = geometry.GetPartPt(0, 0);
  // Unscaled unit, each quotient truncated toward zero.
  if (!BundlePutInt(env, bundle, "ptx", static_cast<int>(p.x / 100.0))) return;
  BundlePutInt(env, bundle, "pty", static_cast<int>(p.y / 100.0));
}

JNIEXPORT jint JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_TransGeoStr2ComplexPt(
    JNIEnv* env, jclass, jobject bundle) {
  if (env == nullptr || bundle == nullptr) return 0;
  CComplexPt geometry;
  if (!ReadGeometry(env, bundle, geometry)) return 0;
  CVBundle result;
  BuildGeometryBundle(geometry, result);
  return ConvertInto(env, result, bundle);
}

JNIEXPORT jint JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_TransNodeStr2Pt(
    JNIEnv* env, jclass, jobject bundle) {
  if (env == nullptr || bundle == nullptr) return 0;
  CComplexPt geometry;
  if (!ReadGeometry(env, bundle, geometry)) return 0;
  if (geometry.GetPartContentSize(0) <= 0) return 0;
  CVBundle result = PointBundle(geometry.GetPartPt(0, 0));
  return ConvertInto(env, result, bundle);
}

JNIEXPORT jstring JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_GetToken(JNIEnv* env,
                                                                                      jclass) {
  if (env == nullptr) return nullptr;
  CVString token;
  getToken(token);
  if (token.IsEmpty()) return nullptr;
  const unsigned short* units = token;
  return env->NewString(reinterpret_cast<const jchar*>(units), token.GetLength());
}

}  // extern "C"
