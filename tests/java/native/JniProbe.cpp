// Test-only JNI library (libtessel_jni_probe) that lets the JUnit tests look
// at native state the SDK's Java classes cannot see: the system-information
// bundle, the print-log flag and a direct request signature. It links the
// shared libtessel_base and uses only its exported interface, so it sees the
// same process-wide state as the entry points under test.
#include <jni.h>

#include "jni/JSysOSAPI.h"
#include "jni/JniClassCache.h"
#include "jni/SdkTools.h"
#include "jni/VUrlUtility.h"
#include "vi/com/util/VBundle.h"
#include "vi/vos/VString.h"

extern "C" {

// Copies the system-information bundle into `out`; -1 when there is none,
// else its entry count (the entries are converted as any CVBundle is: ints
// arrive as doubles).
JNIEXPORT jint JNICALL Java_tessel_probe_NativeProbe_sysInfoInto(JNIEnv* env, jclass,
                                                                jobject out) {
  _mirvo_vi::CVBundle* info = mirvo_map::jni::JSysOSAPI::getBundle();
  if (info == nullptr) return -1;
  if (info->GetSize() > 0) sdkConvertCVBundle2Object(env, info, &out);
  return info->GetSize();
}

JNIEXPORT jint JNICALL Java_tessel_probe_NativeProbe_printLogFlag(JNIEnv*, jclass) {
  return g_mwsdk_print_log_open_sdktile;
}

// CVUrlUtility::Sign with the default key, or null when it fails.
JNIEXPORT jstring JNICALL Java_tessel_probe_NativeProbe_sign(JNIEnv* env, jclass,
                                                            jstring params) {
  _mirvo_vi::CVString text;
  sdkConvertJStringToCVString(env, params, text);
  _mirvo_vi::CVString out;
  if (_mirvo_vi::CVUrlUtility::Sign(text, out, _mirvo_vi::CVString()) != 1) return nullptr;
  const unsigned short* units = out;
  return env->NewString(reinterpret_cast<const jchar*>(units), out.GetLength());
}

}  // extern "C"
