// JNI entry points of com.mirvo.tesselplatform.comjni.util.JNISysOSAPI:
// hand the device facts to the system-information bundle (JSysOSAPI).
// Called from one Java thread (see JSysOSAPI.h); no result reaches Java.
#include <jni.h>

#include "jni/JSysOSAPI.h"
#include "jni/JniClassCache.h"

using _mirvo_vi::CVBundle;
using _mirvo_vi::CVString;
using mirvo_map::jni::JSysOSAPI;

extern "C" {

JNIEXPORT void JNICALL Java_com_mirvo_tesselplatform_comjni_util_JNISysOSAPI_create(JNIEnv*,
                                                                                   jclass) {}

// A null Bundle, an unfilled method cache or a Java getter that throws
// leaves the present bundle as it is.
JNIEXPORT void JNICALL Java_com_mirvo_tesselplatform_comjni_util_JNISysOSAPI_init(
    JNIEnv* env, jclass, jobject bundle) {
  if (env == nullptr || bundle == nullptr || g_SDK_Bundle_getStringFunc == nullptr ||
      g_SDK_Bundle_getIntFunc == nullptr) {
    return;
  }
  CVBundle info;
  mirvo_map::jni::convertJPhoneInfo2VBundle(env, bundle, info);
  if (env->ExceptionCheck()) return;
  JSysOSAPI::init(info);
}

// A null key changes nothing; a null value is stored as the empty string,
// as an absent value is by init.
JNIEXPORT void JNICALL Java_com_mirvo_tesselplatform_comjni_util_JNISysOSAPI_update(
    JNIEnv* env, jclass, jstring key, jstring value) {
  if (env == nullptr || key == nullptr) return;
  CVString k;
  CVString v;
  sdkConvertJStringToCVString(env, key, k);
  sdkConvertJStringToCVString(env, value, v);
  JSysOSAPI::setValue(k, v);
}

JNIEXPORT void JNICALL Java_com_mirvo_tesselplatform_comjni_util_JNISysOSAPI_unInit(JNIEnv*,
                                                                                   jclass) {
  JSysOSAPI::unInit();
}

}  // extern "C"
