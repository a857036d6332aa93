// Typed reads and writes of one Java Bundle entry through the method
// identifiers cached by JNITools.initClass. Hidden; inline.
//
// Each call makes and releases its own key string. A false result means the
// cache is not filled, the key string could not be made, or the Java method
// threw; in the last two cases the exception stays pending and the caller
// must stop calling into Java. Call only on the thread owning `env`.
#ifndef TESSEL_JNI_JNIBUNDLEACCESS_H
#define TESSEL_JNI_JNIBUNDLEACCESS_H

#include <jni.h>

#include "JniLocal.h"
#include "jni/JniClassCache.h"
#include "vi/vos/VString.h"

namespace tessel_jni {

inline bool BundleGetDouble(JNIEnv* env, jobject bundle, const char* key, double* out) {
  if (g_SDK_Bundle_getDoubleFunc == nullptr) return false;
  LocalRef<jstring> k = NewAsciiString(env, key);
  if (!k) return false;
  const jdouble v = env->CallDoubleMethod(bundle, g_SDK_Bundle_getDoubleFunc, k.get());
  if (env->ExceptionCheck()) return false;
  *out = v;
  return true;
}

inline bool BundleGetInt(JNIEnv* env, jobject bundle, jstring key, int* out) {
  if (g_SDK_Bundle_getIntFunc == nullptr) return false;
  const jint v = env->CallIntMethod(bundle, g_SDK_Bundle_getIntFunc, key);
  if (env->ExceptionCheck()) return false;
  *out = v;
  return true;
}

/// `*out` = a new local reference to the string value (null when absent).
inline bool BundleGetString(JNIEnv* env, jobject bundle, jstring key, jstring* out) {
  if (g_SDK_Bundle_getStringFunc == nullptr) return false;
  jobject v = env->CallObjectMethod(bundle, g_SDK_Bundle_getStringFunc, key);
  if (env->ExceptionCheck()) {
    if (v != nullptr) env->DeleteLocalRef(v);
    return false;
  }
  *out = static_cast<jstring>(v);
  return true;
}

/// The string under `key` as UTF-16 units; empty when absent.
inline bool BundleGetCVString(JNIEnv* env, jobject bundle, const char* key,
                              _mirvo_vi::CVString& out) {
  out.Empty();
  if (g_SDK_Bundle_getStringFunc == nullptr) return false;
  LocalRef<jstring> k = NewAsciiString(env, key);
  if (!k) return false;
  jstring raw = nullptr;
  if (!BundleGetString(env, bundle, k.get(), &raw)) return false;
  LocalRef<jstring> value(env, raw);
  sdkConvertJStringToCVString(env, value.get(), out);
  return true;
}

inline bool BundlePutDouble(JNIEnv* env, jobject bundle, const char* key, double v) {
  if (g_SDK_Bundle_putDoubleFunc == nullptr) return false;
  LocalRef<jstring> k = NewAsciiString(env, key);
  if (!k) return false;
  env->CallVoidMethod(bundle, g_SDK_Bundle_putDoubleFunc, k.get(), static_cast<jdouble>(v));
  return !env->ExceptionCheck();
}

inline bool BundlePutInt(JNIEnv* env, jobject bundle, const char* key, int v) {
  if (g_SDK_Bundle_putIntFunc == nullptr) return false;
  LocalRef<jstring> k = NewAsciiString(env, key);
  if (!k) return false;
  env->CallVoidMethod(bundle, g_SDK_Bundle_putIntFunc, k.get(), static_cast<jint>(v));
  return !env->ExceptionCheck();
}

}  // namespace tessel_jni

#endif  // TESSEL_JNI_JNIBUNDLEACCESS_H
