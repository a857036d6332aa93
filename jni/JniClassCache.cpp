// The Java method cache: the exported globals, their filling from a Bundle
// instance, and the JNITools.initClass entry point.
//
// Written once by initClass at start-up and read without locking afterwards
// (the Java layer calls initClass before any bundle-based entry point).
#include "jni/JniClassCache.h"

#include <jni.h>

// Constant-initialised: nothing runs at load.
jobject g_SDK_BundleObject = nullptr;
jmethodID g_SDK_Bundle_BundleFunc = nullptr;
jmethodID g_SDK_Bundle_getIntFunc = nullptr;
jmethodID g_SDK_Bundle_putIntFunc = nullptr;
jmethodID g_SDK_Bundle_putDoubleFunc = nullptr;
jmethodID g_SDK_Bundle_getDoubleFunc = nullptr;
jmethodID g_SDK_Bundle_getStringFunc = nullptr;
jmethodID g_SDK_Bundle_putParcelableArrayFunc = nullptr;
jmethodID g_SDK_Bundle_putBundleFunc = nullptr;
jmethodID g_SDK_Bundle_putStringFunc = nullptr;
jmethodID g_SDK_Bundle_putDoubleArrayFunc = nullptr;
jmethodID g_SDK_Bundle_putStringArrayFunc = nullptr;
jmethodID ParcelItem_GetBundleFunc = nullptr;

namespace {

constexpr char kParcelItemClass[] = "com/mirvo/tesselplatform/comjni/tools/ParcelItem";

struct MethodSlot {
  jmethodID* global;
  const char* name;
  const char* signature;
};

// The Bundle methods in lookup order.
const MethodSlot kBundleMethods[] = {
    {&g_SDK_Bundle_BundleFunc, "<init>", "()V"},
    {&g_SDK_Bundle_getIntFunc, "getInt", "(Ljava/lang/String;)I"},
    {&g_SDK_Bundle_putIntFunc, "putInt", "(Ljava/lang/String;I)V"},
    {&g_SDK_Bundle_putDoubleFunc, "putDouble", "(Ljava/lang/String;D)V"},
    {&g_SDK_Bundle_getDoubleFunc, "getDouble", "(Ljava/lang/String;)D"},
    {&g_SDK_Bundle_getStringFunc, "getString", "(Ljava/lang/String;)Ljava/lang/String;"},
    {&g_SDK_Bundle_putParcelableArrayFunc, "putParcelableArray",
     "(Ljava/lang/String;[Landroid/os/Parcelable;)V"},
    {&g_SDK_Bundle_putBundleFunc, "putBundle", "(Ljava/lang/String;Landroid/os/Bundle;)V"},
    {&g_SDK_Bundle_putStringFunc, "putString", "(Ljava/lang/String;Ljava/lang/String;)V"},
    {&g_SDK_Bundle_putDoubleArrayFunc, "putDoubleArray", "(Ljava/lang/String;[D)V"},
    {&g_SDK_Bundle_putStringArrayFunc, "putStringArray",
     "(Ljava/lang/String;[Ljava/lang/String;)V"},
};

// A failed lookup raises NoSuchMethodError / NoClassDefFoundError; the
// cache reports it through its result instead.
void ClearPendingException(JNIEnv* env) {
  if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace

int checkJNIClass(JNIEnv* env, jobject* in, jobject* outGlobal, jclass* outClass) {
  if (env == nullptr || in == nullptr || *in == nullptr || outGlobal == nullptr ||
      outClass == nullptr) {
    return 0;
  }
  *outGlobal = env->NewGlobalRef(*in);
  *outClass = env->GetObjectClass(*in);
  return *outGlobal != nullptr && *outClass != nullptr ? 1 : 0;
}

int initJNIClass(JNIEnv* env, jobject* bundleObject) {
  if (env == nullptr || bundleObject == nullptr || *bundleObject == nullptr) return 0;
  jobject global = nullptr;
  jclass clazz = nullptr;
  const int found = checkJNIClass(env, bundleObject, &global, &clazz);
  if (global != nullptr) g_SDK_BundleObject = global;
  if (found == 0) {
    if (clazz != nullptr) env->DeleteLocalRef(clazz);
    ClearPendingException(env);
    return 0;
  }
  int result = 1;
  for (const MethodSlot& slot : kBundleMethods) {
    jmethodID id = env->GetMethodID(clazz, slot.name, slot.signature);
    if (id == nullptr) {
      ClearPendingException(env);
      result = 0;
      break;
    }
    *slot.global = id;
  }
  env->DeleteLocalRef(clazz);
  return result;
}

extern "C" JNIEXPORT jint JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_initClass(
    JNIEnv* env, jclass /*clazz*/, jobject bundle) {
  jclass parcelItem = env->FindClass(kParcelItemClass);
  if (parcelItem != nullptr) {
    jmethodID getBundle = env->GetMethodID(parcelItem, "getBundle", "()Landroid/os/Bundle;");
    if (getBundle != nullptr) ParcelItem_GetBundleFunc = getBundle;
    env->DeleteLocalRef(parcelItem);
  }
  ClearPendingException(env);
  return initJNIClass(env, &bundle);
}
