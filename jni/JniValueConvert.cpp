// Conversions between core types and Java values: Java strings to CVString
// and to UTF-8 bytes, and a CVBundle into an android.os.Bundle.
//
// Each bundle level runs in its own local frame, and references made in
// loops are deleted as they go, so neither deep nesting nor long arrays
// exhaust the JVM's local reference capacity. After every call that may
// throw, a pending exception ends the conversion with 0 and stays pending
// for the Java caller.
#include <jni.h>

#include <cstdlib>
#include <cstring>

#include "JniAppClasses.h"
#include "jni/JniClassCache.h"
#include "vi/com/util/VBundle.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"

using _mirvo_vi::CVArray;
using _mirvo_vi::CVBundle;
using _mirvo_vi::CVString;

namespace {

// Local references a bundle level holds at once: its frame, the key, one
// value, an array element and the classes an array needs.
constexpr jint kFrameCapacity = 16;

// The units of `s` as a new Java string (local reference), or null with an
// exception pending.
jstring NewJavaString(JNIEnv* env, const CVString& s) {
  static const jchar kEmpty[1] = {0};
  const unsigned short* units = s;
  const jsize length = s.GetLength();
  if (units == nullptr || length <= 0) return env->NewString(kEmpty, 0);
  return env->NewString(reinterpret_cast<const jchar*>(units), length);
}

bool Failed(JNIEnv* env) { return env->ExceptionCheck() == JNI_TRUE; }

// Writes one entry; false ends the whole conversion with 0.
class EntryWriter {
 public:
  EntryWriter(JNIEnv* env, jobject target) : env_(env), target_(target) {}

  bool Write(jstring key, const CVBundle& bundle, const CVString& name) {
    switch (bundle.GetType(name)) {
      case CVBundle::kBool:
        return PutInt(key, bundle.GetBool(name));
      case CVBundle::kNumber:
        return PutDouble(key, bundle.GetDouble(name));
      case CVBundle::kString:
        return PutString(key, *bundle.GetString(name));
      case CVBundle::kBundle:
        return PutBundle(key, *bundle.GetBundle(name));
      case CVBundle::kDoubleArray:
        return PutDoubleArray(key, *bundle.GetDoubleArray(name));
      case CVBundle::kStringArray:
        return PutStringArray(key, *bundle.GetStringArray(name));
      case CVBundle::kBundleArray:
        return PutBundleArray(key, *bundle.GetBundleArray(name));
      default:
        return false;  // a handle has no Java form: the conversion stops
    }
  }

 private:
  bool PutInt(jstring key, int v) {
    if (g_SDK_Bundle_putIntFunc == nullptr) return false;
    env_->CallVoidMethod(target_, g_SDK_Bundle_putIntFunc, key, static_cast<jint>(v));
    return !Failed(env_);
  }

  bool PutDouble(jstring key, double v) {
    if (g_SDK_Bundle_putDoubleFunc == nullptr) return false;
    env_->CallVoidMethod(target_, g_SDK_Bundle_putDoubleFunc, key, static_cast<jdouble>(v));
    return !Failed(env_);
  }

  bool PutString(jstring key, const CVString& v) {
    if (g_SDK_Bundle_putStringFunc == nullptr) return false;
    jstring value = NewJavaString(env_, v);
    if (value == nullptr) return false;
    env_->CallVoidMethod(target_, g_SDK_Bundle_putStringFunc, key, value);
    env_->DeleteLocalRef(value);
    return !Failed(env_);
  }

  // A new Java Bundle holding the conversion of `v`, or null. The nested
  // result is not the caller's: an empty or handle-stopped nested bundle is
  // still written, as far as it got.
  jobject NewConvertedBundle(const CVBundle& v) {
    if (g_SDK_BundleObject == nullptr || g_SDK_Bundle_BundleFunc == nullptr) return nullptr;
    jclass bundleClass = env_->GetObjectClass(g_SDK_BundleObject);
    if (bundleClass == nullptr) return nullptr;
    jobject nested = env_->NewObject(bundleClass, g_SDK_Bundle_BundleFunc);
    env_->DeleteLocalRef(bundleClass);
    if (nested == nullptr) return nullptr;
    sdkConvertCVBundle2Object(env_, const_cast<CVBundle*>(&v), &nested);
    if (Failed(env_)) {
      env_->DeleteLocalRef(nested);
      return nullptr;
    }
    return nested;
  }

  bool PutBundle(jstring key, const CVBundle& v) {
    if (g_SDK_Bundle_putBundleFunc == nullptr) return false;
    jobject nested = NewConvertedBundle(v);
    if (nested == nullptr) return false;
    env_->CallVoidMethod(target_, g_SDK_Bundle_putBundleFunc, key, nested);
    env_->DeleteLocalRef(nested);
    return !Failed(env_);
  }

  bool PutDoubleArray(jstring key, const CVArray<double, double&>& v) {
    if (g_SDK_Bundle_putDoubleArrayFunc == nullptr) return false;
    const jsize n = v.GetSize();
    jdoubleArray array = env_->NewDoubleArray(n);
    if (array == nullptr) return false;
    if (n > 0) env_->SetDoubleArrayRegion(array, 0, n, v.GetData());
    if (!Failed(env_)) env_->CallVoidMethod(target_, g_SDK_Bundle_putDoubleArrayFunc, key, array);
    env_->DeleteLocalRef(array);
    return !Failed(env_);
  }

  bool PutStringArray(jstring key, const CVArray<CVString, CVString&>& v) {
    if (g_SDK_Bundle_putStringArrayFunc == nullptr) return false;
    jclass stringClass = env_->FindClass("java/lang/String");
    if (stringClass == nullptr) return false;
    const jsize n = v.GetSize();
    jobjectArray array = env_->NewObjectArray(n, stringClass, nullptr);
    env_->DeleteLocalRef(stringClass);
    if (array == nullptr) return false;
    bool ok = true;
    for (jsize i = 0; ok && i < n; ++i) {
      jstring item = NewJavaString(env_, v[i]);
      if (item == nullptr) {
        ok = false;
        break;
      }
      env_->SetObjectArrayElement(array, i, item);
      env_->DeleteLocalRef(item);
      ok = !Failed(env_);
    }
    if (ok) {
      env_->CallVoidMethod(target_, g_SDK_Bundle_putStringArrayFunc, key, array);
      ok = !Failed(env_);
    }
    env_->DeleteLocalRef(array);
    return ok;
  }

  // ParcelItem as initClass cached it: an app class cannot be found by name
  // on a thread attached from native code. When the cache was filled
  // without it (initJNIClass alone), the class is looked up here, which
  // works on the app's Java threads; `*local` then holds a local reference
  // to release. False, with nothing pending, when there is no class.
  bool FindParcelItem(tessel_jni::ParcelItemClass* out, jclass* local) {
    *local = nullptr;
    const tessel_jni::ParcelItemClass& cached = tessel_jni::CachedParcelItem();
    if (cached.clazz != nullptr) {
      *out = cached;
      return true;
    }
    jclass found = env_->FindClass("com/mirvo/tesselplatform/comjni/tools/ParcelItem");
    if (found == nullptr) {
      env_->ExceptionClear();  // NoClassDefFoundError: reported as a 0 result
      return false;
    }
    jmethodID init = env_->GetMethodID(found, "<init>", "()V");
    jmethodID setBundle =
        init != nullptr ? env_->GetMethodID(found, "setBundle", "(Landroid/os/Bundle;)V") : nullptr;
    if (setBundle == nullptr) {
      env_->ExceptionClear();  // NoSuchMethodError
      env_->DeleteLocalRef(found);
      return false;
    }
    *out = {found, init, setBundle};
    *local = found;
    return true;
  }

  bool PutBundleArray(jstring key, const CVArray<CVBundle, CVBundle&>& v) {
    if (g_SDK_Bundle_putParcelableArrayFunc == nullptr) return false;
    tessel_jni::ParcelItemClass parcelItem;
    jclass localClass = nullptr;
    if (!FindParcelItem(&parcelItem, &localClass)) return false;
    const bool ok = PutBundleArrayOf(key, v, parcelItem);
    if (localClass != nullptr) env_->DeleteLocalRef(localClass);
    return ok;
  }

  bool PutBundleArrayOf(jstring key, const CVArray<CVBundle, CVBundle&>& v,
                        const tessel_jni::ParcelItemClass& parcelItem) {
    jclass itemClass = parcelItem.clazz;
    jmethodID setBundle = parcelItem.setBundle;
    jmethodID init = parcelItem.init;
    const jsize n = v.GetSize();
    jobjectArray array = env_->NewObjectArray(n, itemClass, nullptr);
    bool ok = array != nullptr;
    for (jsize i = 0; ok && i < n; ++i) {
      jobject nested = NewConvertedBundle(v[i]);
      if (nested == nullptr) {
        ok = false;
        break;
      }
      jobject item = env_->NewObject(itemClass, init);
      if (item != nullptr) {
        env_->CallVoidMethod(item, setBundle, nested);
        if (!Failed(env_)) env_->SetObjectArrayElement(array, i, item);
        env_->DeleteLocalRef(item);
      }
      env_->DeleteLocalRef(nested);
      ok = item != nullptr && !Failed(env_);
    }
    if (ok) {
      env_->CallVoidMethod(target_, g_SDK_Bundle_putParcelableArrayFunc, key, array);
      ok = !Failed(env_);
    }
    if (array != nullptr) env_->DeleteLocalRef(array);
    return ok;
  }

  JNIEnv* env_;
  jobject target_;
};

}  // namespace

void sdkConvertJStringToCVString(JNIEnv* env, jstring s, CVString& out) {
  out.Empty();
  if (env == nullptr || s == nullptr) return;
  const jsize length = env->GetStringLength(s);
  const jchar* chars = env->GetStringChars(s, nullptr);
  if (chars == nullptr) return;  // OutOfMemoryError pending
  if (length > 0) {
    unsigned short* units = out.GetBufferSetLength(length);
    if (units != nullptr) std::memcpy(units, chars, sizeof(jchar) * static_cast<size_t>(length));
  }
  env->ReleaseStringChars(s, chars);
}

char* sdkJstringTochar(JNIEnv* env, jstring s) {
  if (env == nullptr || s == nullptr) return nullptr;
  jclass stringClass = env->FindClass("java/lang/String");
  if (stringClass == nullptr) return nullptr;
  jmethodID getBytes = env->GetMethodID(stringClass, "getBytes", "(Ljava/lang/String;)[B");
  env->DeleteLocalRef(stringClass);
  if (getBytes == nullptr) return nullptr;
  jstring encoding = env->NewStringUTF("utf-8");
  if (encoding == nullptr) return nullptr;
  jbyteArray bytes = static_cast<jbyteArray>(env->CallObjectMethod(s, getBytes, encoding));
  env->DeleteLocalRef(encoding);
  if (Failed(env) || bytes == nullptr) {
    if (bytes != nullptr) env->DeleteLocalRef(bytes);
    return nullptr;
  }
  const jsize n = env->GetArrayLength(bytes);
  char* text = nullptr;
  if (n > 0) {
    text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (text != nullptr) {
      env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(text));
      text[n] = 0;
    }
  }
  env->DeleteLocalRef(bytes);
  return text;
}

int sdkConvertCVBundle2Object(JNIEnv* env, CVBundle* bundle, jobject* javaBundle) {
  if (env == nullptr || bundle == nullptr || javaBundle == nullptr || *javaBundle == nullptr) {
    return 0;
  }
  CVArray<CVString, CVString&> keys;
  bundle->GetKeys(keys);
  if (keys.GetSize() == 0) return 0;
  if (env->PushLocalFrame(kFrameCapacity) != 0) return 0;
  EntryWriter writer(env, *javaBundle);
  int result = 1;
  for (int i = 0; i < keys.GetSize(); ++i) {
    jstring key = NewJavaString(env, keys[i]);
    if (key == nullptr) {
      result = 0;
      break;
    }
    const bool written = writer.Write(key, *bundle, keys[i]);
    env->DeleteLocalRef(key);
    if (!written) {
      result = 0;
      break;
    }
  }
  env->PopLocalFrame(nullptr);
  return result;
}
