// The variadic JNI calls of libtessel_base's interface, _JNIEnv's
// CallObjectMethod, CallDoubleMethod, CallVoidMethod, CallIntMethod,
// CallStaticObjectMethod and NewObject, for builds whose jni.h (the JDK's)
// names its environment struct JNIEnv_ instead of the NDK's _JNIEnv.
//
// _JNIEnv here has the layout of jni.h's JNIEnv (one pointer to the JNI
// function table), so a JNIEnv* can be used as one; each call passes its
// arguments on to the matching ...V function of the table, as the NDK's
// inline members do. Android builds take the NDK's own struct instead
// (JniEnvExported.h) and do not see this header. Thread-safe as the JNI
// calls are: on the thread that owns the environment.
#ifndef TESSEL_JNI_JNIENVCALLS_H
#define TESSEL_JNI_JNIENVCALLS_H

#include <jni.h>

#include "vi/vos/VDefine.h"

#if !defined(__ANDROID__)

struct VI_EXPORT _JNIEnv {
  const JNINativeInterface_* functions;

  jobject CallObjectMethod(jobject obj, jmethodID methodID, ...);
  jdouble CallDoubleMethod(jobject obj, jmethodID methodID, ...);
  void CallVoidMethod(jobject obj, jmethodID methodID, ...);
  jint CallIntMethod(jobject obj, jmethodID methodID, ...);
  jobject CallStaticObjectMethod(jclass clazz, jmethodID methodID, ...);
  jobject NewObject(jclass clazz, jmethodID methodID, ...);
};

#endif  // !__ANDROID__

#endif  // TESSEL_JNI_JNIENVCALLS_H
