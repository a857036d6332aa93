// Test-only JNI natives of com.mirvo.tesselplatform.comjni.tools.JniTestNatives:
// they build native bundles and strings and drive the exported cache and
// conversions of libtessel_base, which this test library links dynamically
// so that it shares the cache filled by JNITools.initClass.
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "jni/JniClassCache.h"
#include "vi/com/util/VBundle.h"
#include "vi/vos/VString.h"

using _mirvo_vi::CVArray;
using _mirvo_vi::CVBundle;
using _mirvo_vi::CVString;

namespace {

CVString Ascii(const char* s) { return CVString(s); }

CVString FromUnits(std::initializer_list<unsigned short> units) {
  CVString s;
  unsigned short* p = s.GetBufferSetLength(static_cast<int>(units.size()));
  if (p != nullptr) std::copy(units.begin(), units.end(), p);
  return s;
}

// Writes the keys of `b` in GetKeys order into `out` (as far as it reaches).
void ReportKeys(JNIEnv* env, const CVBundle& b, jobjectArray out) {
  if (out == nullptr) return;
  CVArray<CVString, CVString&> keys;
  b.GetKeys(keys);
  const jsize room = env->GetArrayLength(out);
  for (int i = 0; i < keys.GetSize() && i < room; ++i) {
    const unsigned short* units = keys[i];
    jstring key = env->NewString(reinterpret_cast<const jchar*>(units), keys[i].GetLength());
    env->SetObjectArrayElement(out, i, key);
    env->DeleteLocalRef(key);
  }
}

}  // namespace

extern "C" {

// Bit i set when the i-th global of the cache is filled, in the order of
// the header (g_SDK_BundleObject first, ParcelItem_GetBundleFunc last).
JNIEXPORT jint JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JniTestNatives_cacheState(
    JNIEnv*, jclass) {
  const void* globals[] = {
      g_SDK_BundleObject,
      g_SDK_Bundle_BundleFunc,
      g_SDK_Bundle_getIntFunc,
      g_SDK_Bundle_putIntFunc,
      g_SDK_Bundle_putDoubleFunc,
      g_SDK_Bundle_getDoubleFunc,
      g_SDK_Bundle_getStringFunc,
      g_SDK_Bundle_putParcelableArrayFunc,
      g_SDK_Bundle_putBundleFunc,
      g_SDK_Bundle_putStringFunc,
      g_SDK_Bundle_putDoubleArrayFunc,
      g_SDK_Bundle_putStringArrayFunc,
      ParcelItem_GetBundleFunc,
  };
  jint bits = 0;
  for (int i = 0; i < 13; ++i) {
    if (globals[i] != nullptr) bits |= 1 << i;
  }
  return bits;
}

// A bundle with every convertible type; keys reported in conversion order.
JNIEXPORT jint JNICALL
Java_com_mirvo_tesselplatform_comjni_tools_JniTestNatives_convertEveryType(
    JNIEnv* env, jclass, jobject out, jobjectArray keyOrder) {
  CVBundle inner;
  inner.SetInt(Ascii("x"), 7);
  CVBundle middle;
  middle.SetBundle(Ascii("inner"), inner);
  middle.SetString(Ascii("tag"), Ascii("mid"));

  CVArray<double, double&> doubles;
  double d1 = 1.5, d2 = -2.0;
  doubles.Add(d1);
  doubles.Add(d2);
  CVArray<CVString, CVString&> strings;
  CVString s1 = Ascii("a"), s2 = FromUnits({0x4E2D}), s3;
  strings.Add(s1);
  strings.Add(s2);
  strings.Add(s3);
  CVArray<CVBundle, CVBundle&> items;
  for (int i = 0; i < 3; ++i) {
    CVBundle item;
    item.SetInt(Ascii("k"), i);
    items.Add(item);
  }

  CVBundle b;
  b.SetInt(Ascii("i"), 3);
  b.SetBool(Ascii("t"), 1);
  b.SetBool(Ascii("f"), 0);
  b.SetDouble(Ascii("d"), 2.5);
  b.SetString(Ascii("s"), FromUnits({'x', 0xD83D, 0xDE00, 0x4E2D}));
  b.SetString(Ascii("empty"), CVString());
  b.SetBundle(Ascii("nested"), middle);
  b.SetBundle(Ascii("none"), CVBundle());
  b.SetDoubleArray(Ascii("da"), doubles);
  b.SetStringArray(Ascii("sa"), strings);
  b.SetBundleArray(Ascii("ba"), items);
  ReportKeys(env, b, keyOrder);
  return sdkConvertCVBundle2Object(env, &b, &out);
}

// Two entries, the second in key order a handle; keys[0] and keys[1] get
// the two keys in key order.
JNIEXPORT jint JNICALL
Java_com_mirvo_tesselplatform_comjni_tools_JniTestNatives_convertWithHandleSecond(
    JNIEnv* env, jclass, jobject out, jobjectArray keys) {
  static int object = 0;
  CVBundle b;
  b.SetInt(Ascii("first"), 1);
  b.SetInt(Ascii("second"), 2);
  CVArray<CVString, CVString&> order;
  b.GetKeys(order);
  // Replace the entry that comes second by a handle, then check the order
  // still holds (a replacement may move an entry).
  CVString second = order[1];
  b.SetHandle(second, &object);
  CVArray<CVString, CVString&> now;
  b.GetKeys(now);
  if (b.GetType(now[1]) != CVBundle::kHandle) {
    CVString first = now[0];
    b.SetHandle(first, &object);
    b.SetInt(now[1], 1);
  }
  ReportKeys(env, b, keys);
  return sdkConvertCVBundle2Object(env, &b, &out);
}

JNIEXPORT jint JNICALL
Java_com_mirvo_tesselplatform_comjni_tools_JniTestNatives_convertBundleArray(
    JNIEnv* env, jclass, jobject out, jint n) {
  CVArray<CVBundle, CVBundle&> items;
  if (!items.SetSize(n)) return -1;
  for (int i = 0; i < n; ++i) {
    items[i].SetInt(Ascii("index"), i);
    items[i].SetString(Ascii("name"), Ascii(std::to_string(i).c_str()));
  }
  CVBundle b;
  b.SetBundleArray(Ascii("items"), items);
  return sdkConvertCVBundle2Object(env, &b, &out);
}

// A chain of `depth` bundles, each under "child", the last holding "leaf".
JNIEXPORT jint JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JniTestNatives_convertDeep(
    JNIEnv* env, jclass, jobject out, jint depth) {
  CVBundle chain;
  chain.SetInt(Ascii("leaf"), depth);
  for (int i = 0; i < depth; ++i) {
    CVBundle parent;
    parent.SetBundle(Ascii("child"), chain);
    chain.Swap(parent);
  }
  return sdkConvertCVBundle2Object(env, &chain, &out);
}

// The units of `s` through CVString and back; the length is reported in
// length[0].
JNIEXPORT jstring JNICALL
Java_com_mirvo_tesselplatform_comjni_tools_JniTestNatives_throughCVString(
    JNIEnv* env, jclass, jstring s, jintArray length) {
  CVString text = Ascii("stale");
  sdkConvertJStringToCVString(env, s, text);
  const jint n = text.GetLength();
  env->SetIntArrayRegion(length, 0, 1, &n);
  const unsigned short* units = text;
  static const jchar kEmpty[1] = {0};
  return env->NewString(units != nullptr ? reinterpret_cast<const jchar*>(units) : kEmpty, n);
}

JNIEXPORT jbyteArray JNICALL
Java_com_mirvo_tesselplatform_comjni_tools_JniTestNatives_utf8Bytes(JNIEnv* env, jclass,
                                                                    jstring s) {
  char* bytes = sdkJstringTochar(env, s);
  if (bytes == nullptr) return nullptr;
  const jsize n = static_cast<jsize>(std::strlen(bytes));
  jbyteArray out = env->NewByteArray(n);
  if (out != nullptr) env->SetByteArrayRegion(out, 0, n, reinterpret_cast<const jbyte*>(bytes));
  std::free(bytes);
  return out;
}

// The results of the calls that must refuse null or empty arguments,
// summed (0 when every one refused).
JNIEXPORT jint JNICALL
Java_com_mirvo_tesselplatform_comjni_tools_JniTestNatives_refusedArguments(JNIEnv* env, jclass,
                                                                           jobject out) {
  CVBundle empty;
  CVBundle one;
  one.SetInt(Ascii("n"), 1);
  jobject none = nullptr;
  jobject global = nullptr;
  jclass clazz = nullptr;
  int sum = 0;
  sum += sdkConvertCVBundle2Object(env, nullptr, &out);
  sum += sdkConvertCVBundle2Object(env, &one, nullptr);
  sum += sdkConvertCVBundle2Object(env, &one, &none);
  sum += sdkConvertCVBundle2Object(env, &empty, &out);
  sum += sdkConvertCVBundle2Object(nullptr, &one, &out);
  sum += initJNIClass(env, nullptr);
  sum += initJNIClass(env, &none);
  sum += initJNIClass(nullptr, &out);
  sum += checkJNIClass(env, &none, &global, &clazz);
  sum += checkJNIClass(env, nullptr, &global, &clazz);
  sum += checkJNIClass(env, &out, nullptr, &clazz);
  if (sdkJstringTochar(env, nullptr) != nullptr) ++sum;
  CVString text = Ascii("x");
  sdkConvertJStringToCVString(nullptr, nullptr, text);
  if (!text.IsEmpty()) ++sum;
  return sum;
}

}  // extern "C"
