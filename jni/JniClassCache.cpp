// The Java method cache: the exported globals, their filling from a Bundle
// instance, the cached app classes (JniAppClasses.h) and the
// JNITools.initClass entry point.
//
// Written once by initClass at start-up and read without locking afterwards
// (the Java layer calls initClass before any bundle-based entry point).
#include "jni/JniClassCache.h"

#include <jni.h>

#include "JniAppClasses.h"
#include "JniLocal.h"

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
// The same class by its binary name, for ClassLoader.loadClass.
constexpr char kParcelItemBinaryName[] = "com.mirvo.tesselplatform.comjni.tools.ParcelItem";

tessel_jni::ParcelItemClass g_parcelItem = {nullptr, nullptr, nullptr};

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

// The class through the class loader that defined the receiver of
// initClass: the road that still works where FindClass only sees the
// system class loader. The receiver is the class JNITools when the Java
// method is static, an instance of it when it is not. A local reference, or
// null with nothing pending.
jclass LoadThroughLoaderOf(JNIEnv* env, jobject receiver, const char* binaryName) {
  using tessel_jni::LocalRef;
  if (receiver == nullptr) return nullptr;
  LocalRef<jclass> classClass(env, env->FindClass("java/lang/Class"));
  if (!classClass) return nullptr;
  LocalRef<jclass> anchor(env, env->IsInstanceOf(receiver, classClass.get())
                                   ? static_cast<jclass>(env->NewLocalRef(receiver))
                                   : env->GetObjectClass(receiver));
  if (!anchor) return nullptr;
  jmethodID getClassLoader =
      env->GetMethodID(classClass.get(), "getClassLoader", "()Ljava/lang/ClassLoader;");
  if (getClassLoader == nullptr) return nullptr;
  LocalRef<jobject> loader(env, env->CallObjectMethod(anchor.get(), getClassLoader));
  if (env->ExceptionCheck() || !loader) return nullptr;
  LocalRef<jclass> loaderClass(env, env->FindClass("java/lang/ClassLoader"));
  if (!loaderClass) return nullptr;
  jmethodID loadClass =
      env->GetMethodID(loaderClass.get(), "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
  if (loadClass == nullptr) return nullptr;
  LocalRef<jstring> name = tessel_jni::NewAsciiString(env, binaryName);
  if (!name) return nullptr;
  jobject found = env->CallObjectMethod(loader.get(), loadClass, name.get());
  if (env->ExceptionCheck()) {
    if (found != nullptr) env->DeleteLocalRef(found);
    return nullptr;
  }
  return static_cast<jclass>(found);
}

// Looks up ParcelItem: stores "getBundle" in ParcelItem_GetBundleFunc when
// found, and caches the class with "<init>" and "setBundle" for the
// conversions, unless an earlier initClass already did. Leaves no exception
// pending.
void CacheParcelItem(JNIEnv* env, jobject receiver) {
  jclass local = env->FindClass(kParcelItemClass);
  if (local == nullptr) {
    ClearPendingException(env);
    local = LoadThroughLoaderOf(env, receiver, kParcelItemBinaryName);
    ClearPendingException(env);
  }
  if (local == nullptr) return;
  jmethodID getBundle = env->GetMethodID(local, "getBundle", "()Landroid/os/Bundle;");
  ClearPendingException(env);
  if (getBundle != nullptr) ParcelItem_GetBundleFunc = getBundle;
  if (g_parcelItem.clazz == nullptr) {
    jmethodID init = env->GetMethodID(local, "<init>", "()V");
    ClearPendingException(env);
    jmethodID setBundle = env->GetMethodID(local, "setBundle", "(Landroid/os/Bundle;)V");
    ClearPendingException(env);
    if (init != nullptr && setBundle != nullptr) {
      jclass global = static_cast<jclass>(env->NewGlobalRef(local));
      if (global != nullptr) g_parcelItem = {global, init, setBundle};
    }
    ClearPendingException(env);
  }
  env->DeleteLocalRef(local);
}

}  // namespace

namespace tessel_jni {

const ParcelItemClass& CachedParcelItem() { return g_parcelItem; }

void ResetAppClassesForTesting(JNIEnv* env) {
  if (env != nullptr && g_parcelItem.clazz != nullptr) env->DeleteGlobalRef(g_parcelItem.clazz);
  g_parcelItem = {nullptr, nullptr, nullptr};
}

}  // namespace tessel_jni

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

// Every app class a later conversion needs is looked up here, never at
// conversion time (see JniAppClasses.h); the class loader of JNITools (the
// receiver, or the receiver's class) serves when FindClass cannot see the
// app's classes.
extern "C" JNIEXPORT jint JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_initClass(
    JNIEnv* env, jclass receiver, jobject bundle) {
  if (env == nullptr) return 0;
  CacheParcelItem(env, receiver);
  return initJNIClass(env, &bundle);
}
