// The exported variadic _JNIEnv calls pass the receiver, the method and
// their variable arguments on to the matching ...V function of the JNI
// function table, and hand its result back.
#include "JniEnvCalls.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#if !defined(__ANDROID__)

namespace {

// What the fake table's ...V functions received, read as (int, double,
// jobject) from the va_list.
struct Seen {
  std::string function;
  JNIEnv* env = nullptr;
  void* target = nullptr;
  jmethodID method = nullptr;
  jint i = 0;
  jdouble d = 0.0;
  jobject o = nullptr;
};
// Overwritten by each fake call and reset before each case, so a call that never reaches the table
// leaves an empty function name and fails the comparison.
Seen g_seen;

// The reads must follow the order and types the test passes: int, double, object. A va_list
// carries no type information, so a changed argument list in the test needs the same change here.
// jint and jdouble can be read as they are, because default argument promotion leaves int and
// double unchanged.
void Record(const char* function, JNIEnv* env, void* target, jmethodID method, va_list args) {
  g_seen.function = function;
  g_seen.env = env;
  g_seen.target = target;
  g_seen.method = method;
  g_seen.i = va_arg(args, jint);
  g_seen.d = va_arg(args, jdouble);
  g_seen.o = va_arg(args, jobject);
}

// An arbitrary non-null value that is only compared, never dereferenced.
jobject g_objectResult = reinterpret_cast<jobject>(0x5a5a0);

jobject JNICALL CallObjectMethodV(JNIEnv* e, jobject o, jmethodID m, va_list a) {
  Record("CallObjectMethodV", e, o, m, a);
  return g_objectResult;
}
jdouble JNICALL CallDoubleMethodV(JNIEnv* e, jobject o, jmethodID m, va_list a) {
  Record("CallDoubleMethodV", e, o, m, a);
  return 2.5;
}
void JNICALL CallVoidMethodV(JNIEnv* e, jobject o, jmethodID m, va_list a) {
  Record("CallVoidMethodV", e, o, m, a);
}
jint JNICALL CallIntMethodV(JNIEnv* e, jobject o, jmethodID m, va_list a) {
  Record("CallIntMethodV", e, o, m, a);
  return -7;
}
// The two fakes that take a class record it in the same `target` field as the object receivers, so
// one comparison serves every case.
jobject JNICALL CallStaticObjectMethodV(JNIEnv* e, jclass c, jmethodID m, va_list a) {
  Record("CallStaticObjectMethodV", e, c, m, a);
  return g_objectResult;
}
jobject JNICALL NewObjectV(JNIEnv* e, jclass c, jmethodID m, va_list a) {
  Record("NewObjectV", e, c, m, a);
  return g_objectResult;
}

TEST(JniEnvCalls, EachCallPassesItsArgumentsToTheMatchingVFunction) {
  JNINativeInterface_ table;
  std::memset(&table, 0, sizeof table);  // any other call crashes the test
  table.CallObjectMethodV = CallObjectMethodV;
  table.CallDoubleMethodV = CallDoubleMethodV;
  table.CallVoidMethodV = CallVoidMethodV;
  table.CallIntMethodV = CallIntMethodV;
  table.CallStaticObjectMethodV = CallStaticObjectMethodV;
  table.NewObjectV = NewObjectV;
  JNIEnv jni;
  jni.functions = &table;
  // The exported calls are members of _JNIEnv, while the table was set through JNIEnv. The cast
  // relies on both types keeping the function table pointer in the same place.
  _JNIEnv* env = reinterpret_cast<_JNIEnv*>(&jni);

  // Made-up handles, each different, so that swapping receiver, method and argument would be
  // noticed. Nothing dereferences them.
  jobject obj = reinterpret_cast<jobject>(0x1000);
  jclass clazz = reinterpret_cast<jclass>(0x2000);
  jmethodID method = reinterpret_cast<jmethodID>(0x3000);
  jobject arg = reinterpret_cast<jobject>(0x4000);

  const struct {
    const char* function;  // the ...V function expected
    void* target;          // object or class passed on
    int call;              // which variadic call makes it
  } cases[] = {
      {"CallObjectMethodV", obj, 0},        {"CallDoubleMethodV", obj, 1},
      {"CallVoidMethodV", obj, 2},          {"CallIntMethodV", obj, 3},
      {"CallStaticObjectMethodV", clazz, 4}, {"NewObjectV", clazz, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    g_seen = Seen();
    // The values vary with the case, so stale or mixed-up arguments do not match: case 3 passes 44
    // and 0.75, case 5 passes 46 and 1.25.
    const jint i = 41 + c.call;
    const jdouble d = 0.25 * c.call;
    switch (c.call) {
      case 0: EXPECT_EQ(env->CallObjectMethod(obj, method, i, d, arg), g_objectResult); break;
      case 1: EXPECT_EQ(env->CallDoubleMethod(obj, method, i, d, arg), 2.5); break;
      // This call has no result to compare. Its forwarding is proved by the recorded fields alone.
      case 2: env->CallVoidMethod(obj, method, i, d, arg); break;
      case 3: EXPECT_EQ(env->CallIntMethod(obj, method, i, d, arg), -7); break;
      case 4: EXPECT_EQ(env->CallStaticObjectMethod(clazz, method, i, d, arg), g_objectResult); break;
      default: EXPECT_EQ(env->NewObject(clazz, method, i, d, arg), g_objectResult); break;
    }
    EXPECT_EQ(g_seen.function, c.function);
    // The function must receive the very environment the call was made on, since real JNI
    // environments are bound to a thread.
    EXPECT_EQ(g_seen.env, &jni);
    EXPECT_EQ(g_seen.target, c.target);
    EXPECT_EQ(g_seen.method, method);
    EXPECT_EQ(g_seen.i, i);
    EXPECT_EQ(g_seen.d, d);
    EXPECT_EQ(g_seen.o, arg);
  }
}

}  // namespace

#endif  // !__ANDROID__
