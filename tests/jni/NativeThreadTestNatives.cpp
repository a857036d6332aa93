// Test-only JNI natives of com.mirvo.tesselplatform.comjni.tools.NativeThreadNatives:
// they call the JNI entry points of libtessel_base and libtessel_qorv (and
// the bundle conversion) the way engine code does from a thread it created
// itself and attached with AttachCurrentThread. Such a thread has no Java
// frame, so FindClass there resolves through the system class loader, as on
// Android. The same call can also run on the calling Java thread, so a test
// compares both results.
#include <jni.h>
#include <pthread.h>

#include <cstring>

#include "jni/JSysOSAPI.h"
#include "jni/JniClassCache.h"
#include "vi/com/util/VBundle.h"
#include "vi/vos/VString.h"

using _mirvo_vi::CVArray;
using _mirvo_vi::CVBundle;
using _mirvo_vi::CVString;

extern "C" {
// The pasted names must equal the JNI export symbols exactly: TOOLS(initClass) becomes
// Java_com_mirvo_tesselplatform_comjni_tools_JNITools_initClass. With C linkage the symbol carries
// no parameter types, so a declaration here that drifts from its definition still links and then
// passes wrong arguments.
#define TOOLS(name) Java_com_mirvo_tesselplatform_comjni_tools_JNITools_##name
#define UTIL(name) Java_com_mirvo_tesselplatform_comjni_util_##name
JNIEXPORT jint JNICALL TOOLS(initClass)(JNIEnv*, jclass, jobject);
JNIEXPORT void JNICALL TOOLS(GetDistanceByMC)(JNIEnv*, jclass, jobject);
JNIEXPORT jint JNICALL TOOLS(CoordinateEncryptMc)(JNIEnv*, jclass, jfloat, jfloat, jobject);
JNIEXPORT jint JNICALL TOOLS(CoordinateEncryptEx)(JNIEnv*, jclass, jfloat, jfloat, jstring,
                                                  jobject);
JNIEXPORT void JNICALL TOOLS(TransGeoStr2Pt)(JNIEnv*, jclass, jobject);
JNIEXPORT jint JNICALL TOOLS(TransGeoStr2ComplexPt)(JNIEnv*, jclass, jobject);
JNIEXPORT jint JNICALL TOOLS(TransNodeStr2Pt)(JNIEnv*, jclass, jobject);
JNIEXPORT jstring JNICALL TOOLS(GetToken)(JNIEnv*, jclass);
// The receiver is a jobject here, not a jclass. The table below still passes its jclass receiver,
// which converts implicitly because jclass derives from jobject in the C++ JNI types.
JNIEXPORT jdoubleArray JNICALL TOOLS(wgsToMirvo)(JNIEnv*, jobject, jdouble, jdouble);
JNIEXPORT jdoubleArray JNICALL TOOLS(gcjToMirvo)(JNIEnv*, jobject, jdouble, jdouble);
JNIEXPORT jdoubleArray JNICALL TOOLS(mirvoToGcj)(JNIEnv*, jobject, jdouble, jdouble);
JNIEXPORT void JNICALL UTIL(JNISysOSAPI_init)(JNIEnv*, jclass, jobject);
JNIEXPORT void JNICALL UTIL(JNISysOSAPI_update)(JNIEnv*, jclass, jstring, jstring);
// Overloaded natives carry their signature after a double underscore, where _3 encodes "[" and _2
// encodes ";". So this symbol is digest(byte[]) and the next one is digest(String).
JNIEXPORT jbyteArray JNICALL UTIL(JNIDigest_digest___3B)(JNIEnv*, jclass, jbyteArray);
JNIEXPORT jstring JNICALL UTIL(JNIDigest_digest__Ljava_lang_String_2)(JNIEnv*, jclass, jstring);
JNIEXPORT jstring JNICALL UTIL(JNIDigest_getSignDigestString)(JNIEnv*, jclass, jstring);
JNIEXPORT jstring JNICALL UTIL(JNIDigest_encodeUrlParamsValue)(JNIEnv*, jclass, jstring);
JNIEXPORT jbyteArray JNICALL Java_com_mirvo_tessel_util_common_MessageUtil_encryptNative(
    JNIEnv*, jclass, jbyteArray);
JNIEXPORT jbyteArray JNICALL Java_com_mirvo_tessel_util_common_MessageUtil_decryptNative(
    JNIEnv*, jclass, jbyteArray);
JNIEXPORT jbyteArray JNICALL Java_com_mirvo_map_qorv_util_MessageUtil_gk1(JNIEnv*, jobject);
JNIEXPORT jbyteArray JNICALL Java_com_mirvo_map_qorv_util_MessageUtil_gi1(JNIEnv*, jobject);
JNIEXPORT jbyteArray JNICALL Java_com_mirvo_map_qorv_util_MessageUtil_gk2(JNIEnv*, jobject);
JNIEXPORT jbyteArray JNICALL Java_com_mirvo_map_qorv_util_MessageUtil_gi2(JNIEnv*, jobject);
}

namespace {

// Fixed inputs of the coordinate entry points (latitude, longitude of
// Beijing; the float forms as x = longitude, y = latitude).
constexpr jdouble kLatitude = 39.915;
constexpr jdouble kLongitude = 116.404;
constexpr jfloat kX = 116.404f;
constexpr jfloat kY = 39.915f;

// Yields null for a missing array or an index past its end, so a test can leave out trailing
// arguments and the entry point gets null instead of an ArrayIndexOutOfBoundsException being
// raised. The element comes back as a local reference, which Invoke's local frame releases.
jobject Arg(JNIEnv* env, jobjectArray args, jsize i) {
  if (args == nullptr || i >= env->GetArrayLength(args)) return nullptr;
  return env->GetObjectArrayElement(args, i);
}

// `v` as a java.lang.Integer; null when an exception is pending.
jobject Box(JNIEnv* env, jint v) {
  // FindClass and the static call may not run with an exception pending. Returning early also
  // leaves the entry point's own exception in place for Invoke to collect.
  if (env->ExceptionCheck()) return nullptr;
  jclass integer = env->FindClass("java/lang/Integer");
  if (integer == nullptr) return nullptr;
  jmethodID valueOf = env->GetStaticMethodID(integer, "valueOf", "(I)Ljava/lang/Integer;");
  jobject boxed = valueOf != nullptr ? env->CallStaticObjectMethod(integer, valueOf, v) : nullptr;
  if (env->ExceptionCheck()) boxed = nullptr;
  env->DeleteLocalRef(integer);
  return boxed;
}

// 1 when FindClass finds the app class ParcelItem on this thread, else 0
// (the lookup error is cleared): what the test's premise rests on.
jobject ProbeFindClass(JNIEnv* env) {
  jclass found = env->FindClass("com/mirvo/tesselplatform/comjni/tools/ParcelItem");
  if (found == nullptr) {
    // The lookup error has to go before Box is called, since Box returns null while an exception
    // is pending and the 0 would be lost.
    env->ExceptionClear();
    return Box(env, 0);
  }
  env->DeleteLocalRef(found);
  return Box(env, 1);
}

// Copies the UTF-16 units with an explicit length, so embedded zeros survive. The cast relies on
// unsigned short and jchar both being 16 bits wide. A string without a buffer is given kEmpty, so
// NewString gets a valid pointer.
jstring JavaString(JNIEnv* env, const CVString& s) {
  const unsigned short* units = s;
  static const jchar kEmpty[1] = {0};
  return env->NewString(units != nullptr ? reinterpret_cast<const jchar*>(units) : kEmpty,
                        s.GetLength());
}

// The system-information bundle as JSON text, or null when there is none.
jobject SystemInfo(JNIEnv* env) {
  // Runs right after init or update. If either threw, the exception must stay pending for Invoke,
  // and NewString may not be called meanwhile.
  if (env->ExceptionCheck()) return nullptr;
  CVBundle* info = mirvo_map::jni::JSysOSAPI::getBundle();
  if (info == nullptr) return nullptr;
  CVString json;
  info->SerializeToString(json);
  return JavaString(env, json);
}

// A bundle of every kind a conversion writes: a bundle array (ParcelItem[],
// the app class), a nested bundle, a string array and plain values.
jobject ConvertSample(JNIEnv* env, jobject out) {
  CVArray<CVBundle, CVBundle&> items;
  // The items carry k = 0, 1, 2, so a test can tell a wrong order or a repeated element from a
  // correct array.
  for (int i = 0; i < 3; ++i) {
    CVBundle item;
    item.SetInt(CVString("k"), i);
    items.Add(item);
  }
  CVBundle nested;
  nested.SetString(CVString("tag"), CVString("inner"));
  CVArray<CVString, CVString&> strings;
  // The array is declared with CVString& as its argument type, and a non-const reference cannot
  // bind to a temporary, hence the named strings.
  CVString a("a"), b("b");
  strings.Add(a);
  strings.Add(b);
  CVBundle bundle;
  bundle.SetBundleArray(CVString("items"), items);
  bundle.SetBundle(CVString("nested"), nested);
  bundle.SetStringArray(CVString("strings"), strings);
  bundle.SetInt(CVString("n"), 3);
  // This is the address of the function's own copy of the handle. If the conversion replaced the
  // handle, the caller would not notice; what a test can inspect is the content written into the
  // object itself.
  return Box(env, sdkConvertCVBundle2Object(env, &bundle, &out));
}

using EntryFn = jobject (*)(JNIEnv*, jclass receiver, jobjectArray args);

// A row of the dispatch table: FindEntry compares the name, Invoke runs the function. The call
// member is a plain function pointer, so the lambdas must stay without captures and take all their
// input from the receiver and the argument array.
struct Entry {
  const char* name;
  EntryFn call;
};

// Each entry point with the arguments the Java side passes in `args`.
const Entry kEntries[] = {
    {"FindClass(ParcelItem)", [](JNIEnv* e, jclass, jobjectArray) -> jobject {
       return ProbeFindClass(e);
     }},
    {"initClass", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       return Box(e, TOOLS(initClass)(e, r, Arg(e, a, 0)));
     }},
    // initClass declared without static: Java passes an instance of
    // JNITools where a static method passes the class. getBundle is
    // forgotten first, so the result shows whether ParcelItem was found.
    {"initClass(instance receiver)", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       // AllocObject makes the instance without running a constructor. On failure it leaves an
       // exception pending, so the null return here surfaces in the test as that exception.
       jobject self = e->AllocObject(r);
       if (self == nullptr) return nullptr;
       // This pointer is a global that outlives the call, so entries run later see whatever
       // initClass has left in it.
       ParcelItem_GetBundleFunc = nullptr;
       // The cast only satisfies the C++ parameter type; the handle still refers to an instance,
       // which is the point of this entry.
       const jint found = TOOLS(initClass)(e, static_cast<jclass>(self), Arg(e, a, 0));
       e->DeleteLocalRef(self);
       return Box(e, found);
     }},
    {"sdkConvertCVBundle2Object", [](JNIEnv* e, jclass, jobjectArray a) -> jobject {
       return ConvertSample(e, Arg(e, a, 0));
     }},
    {"GetDistanceByMC", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       TOOLS(GetDistanceByMC)(e, r, Arg(e, a, 0));
       // The entry point returns nothing, so Java gets null, and a test has to look at the object
       // it passed as the first argument.
       return nullptr;
     }},
    {"CoordinateEncryptMc", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       return Box(e, TOOLS(CoordinateEncryptMc)(e, r, kX, kY, Arg(e, a, 0)));
     }},
    {"CoordinateEncryptEx", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       // The string comes first in the array and the object second. The casts are not checked at
       // run time, so a test that swaps them hands the entry point a reference of the wrong type.
       return Box(e, TOOLS(CoordinateEncryptEx)(e, r, kX, kY, static_cast<jstring>(Arg(e, a, 0)),
                                                Arg(e, a, 1)));
     }},
    {"TransGeoStr2Pt", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       TOOLS(TransGeoStr2Pt)(e, r, Arg(e, a, 0));
       return nullptr;
     }},
    {"TransGeoStr2ComplexPt", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       return Box(e, TOOLS(TransGeoStr2ComplexPt)(e, r, Arg(e, a, 0)));
     }},
    {"TransNodeStr2Pt", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       return Box(e, TOOLS(TransNodeStr2Pt)(e, r, Arg(e, a, 0)));
     }},
    {"GetToken", [](JNIEnv* e, jclass r, jobjectArray) -> jobject {
       return TOOLS(GetToken)(e, r);
     }},
    {"wgsToMirvo", [](JNIEnv* e, jclass r, jobjectArray) -> jobject {
       return TOOLS(wgsToMirvo)(e, r, kLatitude, kLongitude);
     }},
    {"gcjToMirvo", [](JNIEnv* e, jclass r, jobjectArray) -> jobject {
       return TOOLS(gcjToMirvo)(e, r, kLatitude, kLongitude);
     }},
    {"mirvoToGcj", [](JNIEnv* e, jclass r, jobjectArray) -> jobject {
       return TOOLS(mirvoToGcj)(e, r, kLatitude, kLongitude);
     }},
    {"JNISysOSAPI.init", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       UTIL(JNISysOSAPI_init)(e, r, Arg(e, a, 0));
       return SystemInfo(e);
     }},
    {"JNISysOSAPI.update", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       UTIL(JNISysOSAPI_update)(e, r, static_cast<jstring>(Arg(e, a, 0)),
                                static_cast<jstring>(Arg(e, a, 1)));
       return SystemInfo(e);
     }},
    {"JNIDigest.digest(byte[])", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       // The two digest overloads need distinct table names, because the lookup knows only the
       // name and not the argument types.
       return UTIL(JNIDigest_digest___3B)(e, r, static_cast<jbyteArray>(Arg(e, a, 0)));
     }},
    {"JNIDigest.digest(String)", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       return UTIL(JNIDigest_digest__Ljava_lang_String_2)(e, r, static_cast<jstring>(Arg(e, a, 0)));
     }},
    {"getSignDigestString", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       return UTIL(JNIDigest_getSignDigestString)(e, r, static_cast<jstring>(Arg(e, a, 0)));
     }},
    {"encodeUrlParamsValue", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       return UTIL(JNIDigest_encodeUrlParamsValue)(e, r, static_cast<jstring>(Arg(e, a, 0)));
     }},
    {"encryptNative", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       return Java_com_mirvo_tessel_util_common_MessageUtil_encryptNative(
           e, r, static_cast<jbyteArray>(Arg(e, a, 0)));
     }},
    {"decryptNative", [](JNIEnv* e, jclass r, jobjectArray a) -> jobject {
       return Java_com_mirvo_tessel_util_common_MessageUtil_decryptNative(
           e, r, static_cast<jbyteArray>(Arg(e, a, 0)));
     }},
    {"gk1", [](JNIEnv* e, jclass r, jobjectArray) -> jobject {
       return Java_com_mirvo_map_qorv_util_MessageUtil_gk1(e, r);
     }},
    {"gi1", [](JNIEnv* e, jclass r, jobjectArray) -> jobject {
       return Java_com_mirvo_map_qorv_util_MessageUtil_gi1(e, r);
     }},
    {"gk2", [](JNIEnv* e, jclass r, jobjectArray) -> jobject {
       return Java_com_mirvo_map_qorv_util_MessageUtil_gk2(e, r);
     }},
    {"gi2", [](JNIEnv* e, jclass r, jobjectArray) -> jobject {
       return Java_com_mirvo_map_qorv_util_MessageUtil_gi2(e, r);
     }},
};

// The match is exact and case-sensitive, including the text in parentheses. The result points into
// the static table, not into the Java string, so it stays valid after the characters are released
// and on the other thread.
const Entry* FindEntry(JNIEnv* env, jstring name) {
  const char* utf = env->GetStringUTFChars(name, nullptr);
  if (utf == nullptr) return nullptr;
  const Entry* found = nullptr;
  for (const Entry& entry : kEntries) {
    if (std::strcmp(entry.name, utf) == 0) found = &entry;
  }
  env->ReleaseStringUTFChars(name, utf);
  return found;
}

// One call, handed between threads through global references.
struct Call {
  // A JavaVM pointer may be shared between threads, but a JNIEnv belongs to one thread, so the new
  // thread uses this to obtain its own.
  JavaVM* vm = nullptr;
  const Entry* entry = nullptr;
  // The receiver and args are global references created and deleted by Dispatch, because a local
  // reference is valid only on the thread that made it. Either may be null.
  jclass receiver = nullptr;
  jobjectArray args = nullptr;
  // One run sets at most one of result, thrown and failure. All three stay null when the entry
  // point returned null or has no result.
  jobject result = nullptr;      // global reference, or null
  jthrowable thrown = nullptr;   // global reference to what the entry threw
  // Invoke and Dispatch also set this for their own setup errors. It points to string literals, so
  // nobody frees it.
  const char* failure = nullptr; // set when the thread could not attach
};

// Runs the call on the current thread; every local reference it makes is
// gone afterwards.
void Invoke(JNIEnv* env, Call* call) {
  // The 64 is the number of local references guaranteed to fit. A failed push leaves an
  // OutOfMemoryError pending, which is cleared below so that Dispatch can raise its own exception
  // from the failure text.
  if (env->PushLocalFrame(64) != 0) {
    call->failure = "PushLocalFrame failed";
    env->ExceptionClear();
    return;
  }
  jobject result = call->entry->call(env, call->receiver, call->args);
  // An exception takes precedence: a value returned alongside it is ignored.
  if (env->ExceptionCheck()) {
    jthrowable thrown = env->ExceptionOccurred();
    // Clearing comes before NewGlobalRef, which is not among the calls allowed with an exception
    // pending. The local reference in thrown keeps the object alive in between.
    env->ExceptionClear();
    call->thrown = static_cast<jthrowable>(env->NewGlobalRef(thrown));
  } else if (result != nullptr) {
    call->result = env->NewGlobalRef(result);
  }
  // Popping frees the local references, so the global ones had to be made first. Null means that
  // no local reference is carried out of the frame.
  env->PopLocalFrame(nullptr);
}

void* RunAttached(void* p) {
  Call* call = static_cast<Call*>(p);
  JNIEnv* env = nullptr;
  // The name field is a non-const char pointer, hence the cast. The null last member names no
  // thread group.
  JavaVMAttachArgs attach = {JNI_VERSION_1_6, const_cast<char*>("tessel-native-thread"), nullptr};
  if (call->vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &attach) != JNI_OK) {
    call->failure = "AttachCurrentThread failed";
    return nullptr;
  }
  Invoke(env, call);
  // An attached thread must detach before it exits. Detaching drops its local references, but the
  // result and the exception are already global and remain usable by Dispatch.
  call->vm->DetachCurrentThread();
  return nullptr;
}

// If the class lookup fails, its own error stays pending, so the Java caller gets an exception
// either way.
void ThrowIllegalState(JNIEnv* env, const char* message) {
  jclass type = env->FindClass("java/lang/IllegalStateException");
  if (type != nullptr) env->ThrowNew(type, message);
}

// Both natives end up here, and only the thread that runs Invoke differs. References are made
// global in both modes, so the two runs share the same path and their results can be compared.
jobject Dispatch(JNIEnv* env, jstring name, jclass receiver, jobjectArray args,
                 bool onNativeThread) {
  Call call;
  call.entry = FindEntry(env, name);
  if (call.entry == nullptr) {
    ThrowIllegalState(env, "no such entry point in the native-thread table");
    return nullptr;
  }
  if (env->GetJavaVM(&call.vm) != JNI_OK) {
    ThrowIllegalState(env, "GetJavaVM failed");
    return nullptr;
  }
  call.receiver = receiver != nullptr ? static_cast<jclass>(env->NewGlobalRef(receiver)) : nullptr;
  call.args = args != nullptr ? static_cast<jobjectArray>(env->NewGlobalRef(args)) : nullptr;
  if (onNativeThread) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, RunAttached, &call) != 0) {
      call.failure = "pthread_create failed";
    } else {
      // The Call lives on this stack frame, so the function may not return while the thread still
      // uses it. The join also makes the thread's writes visible here, which is why Call needs no
      // lock.
      pthread_join(thread, nullptr);
    }
  } else {
    Invoke(env, &call);
  }
  // The local reference must exist before the global one is deleted, since afterwards nothing else
  // here would keep the object alive for the return to Java.
  jobject result = call.result != nullptr ? env->NewLocalRef(call.result) : nullptr;
  if (call.result != nullptr) env->DeleteGlobalRef(call.result);
  if (call.receiver != nullptr) env->DeleteGlobalRef(call.receiver);
  if (call.args != nullptr) env->DeleteGlobalRef(call.args);
  if (call.thrown != nullptr) {
    // Rethrows the same throwable object, so type, message and stack trace reach the test
    // unchanged. The global reference is deleted only after Throw has used it, and DeleteGlobalRef
    // is allowed while an exception is pending.
    env->Throw(call.thrown);
    env->DeleteGlobalRef(call.thrown);
    return nullptr;
  }
  if (call.failure != nullptr) {
    if (result != nullptr) env->DeleteLocalRef(result);
    ThrowIllegalState(env, call.failure);
    return nullptr;
  }
  return result;
}

}  // namespace

extern "C" {

// The unnamed jclass is the class declaring this native and is ignored. The entry point gets the
// receiver parameter instead, so the test chooses the class it sees.
JNIEXPORT jobject JNICALL
Java_com_mirvo_tesselplatform_comjni_tools_NativeThreadNatives_onNativeThread(
    JNIEnv* env, jclass, jstring entry, jclass receiver, jobjectArray args) {
  return Dispatch(env, entry, receiver, args, true);
}

JNIEXPORT jobject JNICALL
Java_com_mirvo_tesselplatform_comjni_tools_NativeThreadNatives_onThisThread(
    JNIEnv* env, jclass, jstring entry, jclass receiver, jobjectArray args) {
  return Dispatch(env, entry, receiver, args, false);
}

}  // extern "C"
