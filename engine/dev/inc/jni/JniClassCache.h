// The Java method cache of the JNI bridge and the conversions between core
// types and Java values: Java strings to CVString and to UTF-8 bytes, and a
// whole CVBundle into an android.os.Bundle (nested bundles, arrays, and
// arrays of bundles as ParcelItem[]).
//
// JNITools.initClass fills the cache once, before any entry point that reads
// or builds bundles; the globals are never released. It also looks up the
// SDK's own class ParcelItem and keeps it: no conversion looks up an app
// class by name, so conversions and entry points work on threads that
// native code created and attached, whose FindClass sees only the system
// class loader. Conversions leave no local reference behind except what
// they hand to the caller.
//
// Thread contract: the cache is written once at start-up without a lock and
// only read afterwards; the conversions are thread-safe, each running on the
// calling thread with that thread's JNIEnv.
#ifndef TESSEL_JNI_JNICLASSCACHE_H
#define TESSEL_JNI_JNICLASSCACHE_H

#include <jni.h>

#include "vi/com/util/VBundle.h"
#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"

/// A global reference to the Bundle passed to initClass; its class is the
/// class of every bundle the library creates. Null until initClass.
extern VI_EXPORT jobject g_SDK_BundleObject;
/// Bundle methods: "<init>" "()V" and the typed getters and putters.
extern VI_EXPORT jmethodID g_SDK_Bundle_BundleFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_getIntFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_putIntFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_putDoubleFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_getDoubleFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_getStringFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_putParcelableArrayFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_putBundleFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_putStringFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_putDoubleArrayFunc;
extern VI_EXPORT jmethodID g_SDK_Bundle_putStringArrayFunc;
/// "getBundle" "()Landroid/os/Bundle;" of
/// com/mirvo/tesselplatform/comjni/tools/ParcelItem.
extern VI_EXPORT jmethodID ParcelItem_GetBundleFunc;

/// Fills the Bundle part of the cache from `*bundleObject`: the global
/// reference, then the methods in the order of the globals above, each
/// stored as soon as it is found. 1 when every method was found; 0 when the
/// argument is null or a method is missing (later globals keep their old
/// values; the lookup error is cleared).
VI_EXPORT int initJNIClass(JNIEnv* env, jobject* bundleObject);

/// `*outGlobal` = a new global reference to `*in`, `*outClass` = its class
/// (a local reference the caller deletes). 1 when both exist, else 0.
VI_EXPORT int checkJNIClass(JNIEnv* env, jobject* in, jobject* outGlobal, jclass* outClass);

/// `out` = the UTF-16 units of `s`, unchanged (surrogate pairs included);
/// empty for a null `s`.
VI_EXPORT void sdkConvertJStringToCVString(JNIEnv* env, jstring s, _mirvo_vi::CVString& out);

/// The bytes of s.getBytes("utf-8") with a terminating zero, in a buffer
/// from the process heap the caller releases with free(); null for a null
/// or empty string or when Java fails (its exception is then pending).
VI_EXPORT char* sdkJstringTochar(JNIEnv* env, jstring s);

/// Writes every entry of `bundle` into the existing Java bundle
/// `*javaBundle`, in the order of CVBundle::GetKeys: bools with putInt,
/// numbers with putDouble, strings, nested bundles (new Bundle objects),
/// double and string arrays, and bundle arrays as ParcelItem[] (the class
/// JNITools.initClass cached; when the cache was filled without it, the
/// class found by name, which only the app's Java threads can do: elsewhere
/// a bundle array then gives 0). A handle
/// entry stops the conversion with 0; entries written before it stay.
/// 1 when every entry was written; 0 for null arguments, an empty bundle, a
/// handle, a cache without the methods needed, or a Java failure (its
/// exception is then pending).
VI_EXPORT int sdkConvertCVBundle2Object(JNIEnv* env, _mirvo_vi::CVBundle* bundle,
                                        jobject* javaBundle);

#endif  // TESSEL_JNI_JNICLASSCACHE_H
