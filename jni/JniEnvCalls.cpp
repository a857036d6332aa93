// The exported variadic _JNIEnv calls outside Android (see JniEnvCalls.h).
#include "JniEnvCalls.h"

#if !defined(__ANDROID__)

#include <cstdarg>
#include <type_traits>

// AsJniEnv's cast relies on this: a virtual function or a second field in _JNIEnv would stop the
// build here.
static_assert(sizeof(_JNIEnv) == sizeof(JNIEnv) && std::is_standard_layout<_JNIEnv>::value,
              "_JNIEnv is laid out as jni.h's JNIEnv: one pointer to the function table");

namespace {

// Same address, other type: the table's functions take jni.h's own JNIEnv as their first argument.
JNIEnv* AsJniEnv(_JNIEnv* env) { return reinterpret_cast<JNIEnv*>(env); }

}  // namespace

jobject _JNIEnv::CallObjectMethod(jobject obj, jmethodID methodID, ...) {
  va_list args;
  va_start(args, methodID);
  // A variadic function cannot pass on its own "...", hence the va_list form; the result waits in
  // a local so that va_end runs before the return.
  jobject result = functions->CallObjectMethodV(AsJniEnv(this), obj, methodID, args);
  va_end(args);
  return result;
}

jdouble _JNIEnv::CallDoubleMethod(jobject obj, jmethodID methodID, ...) {
  va_list args;
  va_start(args, methodID);
  jdouble result = functions->CallDoubleMethodV(AsJniEnv(this), obj, methodID, args);
  va_end(args);
  return result;
}

// Arguments are not converted to the Java signature, so callers cast first: an int 3 passed for a
// D parameter would be misread.
void _JNIEnv::CallVoidMethod(jobject obj, jmethodID methodID, ...) {
  va_list args;
  va_start(args, methodID);
  functions->CallVoidMethodV(AsJniEnv(this), obj, methodID, args);
  va_end(args);
}

jint _JNIEnv::CallIntMethod(jobject obj, jmethodID methodID, ...) {
  va_list args;
  va_start(args, methodID);
  // After a Java exception this value means nothing, so callers test ExceptionCheck before using
  // it.
  jint result = functions->CallIntMethodV(AsJniEnv(this), obj, methodID, args);
  va_end(args);
  return result;
}

jobject _JNIEnv::CallStaticObjectMethod(jclass clazz, jmethodID methodID, ...) {
  va_list args;
  va_start(args, methodID);
  jobject result = functions->CallStaticObjectMethodV(AsJniEnv(this), clazz, methodID, args);
  va_end(args);
  return result;
}

// methodID must name a constructor ("<init>") of clazz; the result is a local reference.
jobject _JNIEnv::NewObject(jclass clazz, jmethodID methodID, ...) {
  va_list args;
  va_start(args, methodID);
  jobject result = functions->NewObjectV(AsJniEnv(this), clazz, methodID, args);
  va_end(args);
  return result;
}

#endif  // !__ANDROID__
