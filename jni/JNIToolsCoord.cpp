// JNI entry points of com.mirvo.tesselplatform.comjni.tools.JNITools that
// convert one position between WGS84, GCJ-02 and MV-09.
//
// Java passes (latitude, longitude) in degrees and gets a new double[2]
// {latitude, longitude} back, owned by the caller; null when the conversion
// fails or the array cannot be made (an OutOfMemoryError is then pending).
// No JNI class cache is needed. Stateless: any Java thread may call.
#include <jni.h>

#include "vi/com/util/spatial/CoordSys.h"

namespace {

using Conversion = int (*)(const _mirvo_vi::_VDPoint& in, _mirvo_vi::_VDPoint* out);

jdoubleArray Convert(JNIEnv* env, jdouble latitude, jdouble longitude, Conversion convert) {
  const _mirvo_vi::_VDPoint in = {longitude, latitude};
  _mirvo_vi::_VDPoint out = {0.0, 0.0};
  if (convert(in, &out) != 0) return nullptr;
  jdoubleArray result = env->NewDoubleArray(2);
  if (result == nullptr) return nullptr;
  const jdouble values[2] = {out.y, out.x};
  env->SetDoubleArrayRegion(result, 0, 2, values);
  return result;
}

}  // namespace

extern "C" {

JNIEXPORT jdoubleArray JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_wgsToMirvo(
    JNIEnv* env, jobject /*receiver*/, jdouble latitude, jdouble longitude) {
  return Convert(env, latitude, longitude, _mirvo_vi::wgsll_to_mvll);
}

JNIEXPORT jdoubleArray JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_gcjToMirvo(
    JNIEnv* env, jobject /*receiver*/, jdouble latitude, jdouble longitude) {
  return Convert(env, latitude, longitude, _mirvo_vi::gcjll_to_mvll);
}

JNIEXPORT jdoubleArray JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_mirvoToGcj(
    JNIEnv* env, jobject /*receiver*/, jdouble latitude, jdouble longitude) {
  return Convert(env, latitude, longitude, _mirvo_vi::mvll_to_gcjll);
}

}  // extern "C"
