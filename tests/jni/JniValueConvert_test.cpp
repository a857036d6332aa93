// The class cache and the conversions against a fake JNI function table:
// local-reference balance, the empty cache, Java exceptions midway and
// failed lookups, which a real JVM cannot be made to show on demand. Runs in
// the sanitizer lanes too.
#include <jni.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "JniAppClasses.h"
#include "jni/JniClassCache.h"
#include "vi/com/util/VBundle.h"
#include "vi/vos/VString.h"

// Declared here so that FillCache can call the Java entry point directly, with the fake
// environment.
extern "C" JNIEXPORT jint JNICALL Java_com_mirvo_tesselplatform_comjni_tools_JNITools_initClass(
    JNIEnv* env, jclass clazz, jobject bundle);

using _mirvo_vi::CVArray;
using _mirvo_vi::CVBundle;
using _mirvo_vi::CVString;

namespace {

// Put and FakeObject refer to each other, so one of them has to be declared ahead.
struct FakeObject;

// One recorded call of a put method (or ParcelItem.setBundle).
struct Put {
  // The method name decides which value field counts: `i` for putInt, `d` for putDouble and
  // `object` for the other puts. The remaining fields keep their defaults.
  std::string method;
  std::u16string key;
  int i = 0;
  double d = 0.0;
  FakeObject* object = nullptr;
};

// Stands for every Java object and class the conversions touch. `kind` tells which of the other
// fields are meaningful, and handles such as jobject or jstring are simply the address of one of
// these.
struct FakeObject {
  explicit FakeObject(std::string k) : kind(std::move(k)) {}
  std::string kind;  // "Bundle", "String", "double[]", "String[]", "ParcelItem[]", ...
  std::u16string text;
  std::vector<double> doubles;
  // Plain pointers without ownership. The objects they point to are held by FakeJvm::objects, or
  // are null where an array slot was never set.
  std::vector<FakeObject*> elements;
  std::vector<signed char> bytes;
  std::vector<Put> puts;
  FakeObject* bundle = nullptr;  // ParcelItem.setBundle
};

// Method identifiers: the addresses of their names.
struct FakeMethod {
  const char* name;
};

// The state behind the fake function table: the objects and methods handed out, the reference
// counts, and switches that make chosen calls fail.
struct FakeJvm {
  // Handles are addresses of these elements, so the container must be one that does not move them
  // when it grows. A deque's push_back keeps existing addresses valid, where a vector's could not.
  // Nothing is removed before the test ends, so puts can still be inspected after their local
  // references were deleted.
  std::deque<FakeObject> objects;
  std::deque<FakeMethod> methods;
  int live = 0;  // live local references
  // The value of `live` at each PushLocalFrame that has not been popped yet, innermost last.
  std::vector<int> frames;
  // The highest number of references held above the innermost frame's starting count, over the
  // whole test. It is never lowered.
  int maxInFrame = 0;
  bool pending = false;
  int putCalls = 0;
  int throwOnPut = 0;  // the n-th put raises an exception (0: never)
  // Names for which GetMethodID fails and leaves an exception pending.
  std::vector<std::string> missingMethods;
  int releasedChars = 0;
  FakeObject bundleClass{"class Bundle"};
  FakeObject itemClass{"class ParcelItem"};
  int parcelItemLookups = 0;  // FindClass calls for ParcelItem
  bool parcelItemVisible = true;  // false: FindClass of ParcelItem fails
  FakeObject stringClass{"class String"};

  // Creates an object together with one local reference to it, and updates the peak. With 3
  // references live when the frame was pushed and 5 live now, the frame holds 2. Outside any frame
  // the count starts from 0.
  jobject NewLocal(FakeObject o) {
    objects.push_back(std::move(o));
    ++live;
    const int base = frames.empty() ? 0 : frames.back();
    if (live - base > maxInFrame) maxInFrame = live - base;
    return reinterpret_cast<jobject>(&objects.back());
  }
  // Classes are fixed members rather than new objects, so the same class always gives the same
  // address. The reference is counted in `live` but does not itself update maxInFrame.
  jclass LocalClass(FakeObject* c) {
    ++live;
    return reinterpret_cast<jclass>(c);
  }
};

// The table functions take no user data, so they find the running test's state here. It is null
// outside SetUp and TearDown.
FakeJvm* g_jvm = nullptr;

FakeObject* Obj(jobject o) { return reinterpret_cast<FakeObject*>(o); }
// Accepts only identifiers made by GetMethodID below; null would be dereferenced.
const char* MethodName(jmethodID id) { return reinterpret_cast<FakeMethod*>(id)->name; }

// A null string becomes a visible marker, so a null key shows up as a failed comparison and not as
// a crash.
std::u16string Text(jstring s) { return s == nullptr ? u"<null>" : Obj(s)->text; }

jclass JNICALL GetObjectClass(JNIEnv*, jobject o) {
  EXPECT_EQ(Obj(o)->kind, "Bundle");
  return g_jvm->LocalClass(&g_jvm->bundleClass);
}

// Knows two classes. Any other name fails the test, then behaves like a Java lookup failure: null
// with an exception pending.
jclass JNICALL FindClass(JNIEnv*, const char* name) {
  if (std::strcmp(name, "java/lang/String") == 0) return g_jvm->LocalClass(&g_jvm->stringClass);
  if (std::strcmp(name, "com/mirvo/tesselplatform/comjni/tools/ParcelItem") == 0) {
    ++g_jvm->parcelItemLookups;
    if (!g_jvm->parcelItemVisible) {
      g_jvm->pending = true;  // NoClassDefFoundError
      return nullptr;
    }
    return g_jvm->LocalClass(&g_jvm->itemClass);
  }
  ADD_FAILURE() << "unexpected class " << name;
  g_jvm->pending = true;
  return nullptr;
}

// Ignores class and signature and makes a new identifier on every call, so identifiers are
// compared by name and not by address. The name pointer is stored without copying and must stay
// valid as long as the identifier is used.
jmethodID JNICALL GetMethodID(JNIEnv*, jclass, const char* name, const char*) {
  // JNI does not allow a lookup while an exception is pending, so code that misses a failed lookup
  // is caught at the next one.
  EXPECT_FALSE(g_jvm->pending);
  for (const std::string& missing : g_jvm->missingMethods) {
    if (missing == name) {
      g_jvm->pending = true;  // NoSuchMethodError
      return nullptr;
    }
  }
  g_jvm->methods.push_back(FakeMethod{name});
  return reinterpret_cast<jmethodID>(&g_jvm->methods.back());
}

jobject JNICALL NewObjectV(JNIEnv*, jclass c, jmethodID id, va_list) {
  EXPECT_NE(id, nullptr);
  EXPECT_STREQ(MethodName(id), "<init>");
  FakeObject* cls = reinterpret_cast<FakeObject*>(c);
  // The class address alone decides the kind: anything other than itemClass counts as a Bundle.
  // Constructor arguments are not read.
  return g_jvm->NewLocal(FakeObject{cls == &g_jvm->itemClass ? "ParcelItem" : "Bundle"});
}

void JNICALL CallVoidMethodV(JNIEnv*, jobject target, jmethodID id, va_list args) {
  // A fatal assertion returns from the function at once, so the null identifier is not
  // dereferenced below. It can be used here because the function returns void.
  ASSERT_NE(id, nullptr) << "a Java call with a null method";
  EXPECT_FALSE(g_jvm->pending) << "a Java call with an exception pending";
  Put put;
  put.method = MethodName(id);
  // setBundle takes a single object and no key, so it must be handled before a key is read from
  // the arguments. It is also left out of putCalls.
  if (put.method == "setBundle") {
    Obj(target)->bundle = Obj(va_arg(args, jobject));
    return;
  }
  put.key = Text(va_arg(args, jstring));
  // The type read must match what the caller passed, since va_arg with a wrong type is undefined
  // behaviour. Every put other than these two takes an object.
  if (put.method == "putInt") {
    put.i = va_arg(args, jint);
  } else if (put.method == "putDouble") {
    put.d = va_arg(args, jdouble);
  } else {
    put.object = Obj(va_arg(args, jobject));
  }
  // The put is recorded before the exception is raised, so the throwing call itself is both
  // counted and present in `puts`.
  Obj(target)->puts.push_back(put);
  if (++g_jvm->putCalls == g_jvm->throwOnPut) g_jvm->pending = true;
}

// Serves String.getBytes("utf-8") only. Each unit becomes one byte, which equals UTF-8 just for
// ASCII text, so tests through this path must keep to ASCII.
jobject JNICALL CallObjectMethodV(JNIEnv*, jobject s, jmethodID id, va_list args) {
  EXPECT_STREQ(MethodName(id), "getBytes");
  EXPECT_EQ(Text(va_arg(args, jstring)), u"utf-8");
  FakeObject bytes{"byte[]"};
  for (char16_t c : Obj(s)->text) bytes.bytes.push_back(static_cast<signed char>(c));
  return g_jvm->NewLocal(bytes);
}

jstring JNICALL NewString(JNIEnv*, const jchar* units, jsize n) {
  // The pointer must be non-null even for a length of 0, so an empty native string still needs a
  // buffer to point at.
  EXPECT_NE(units, nullptr);
  FakeObject s{"String"};
  s.text.assign(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(n));
  return static_cast<jstring>(g_jvm->NewLocal(s));
}

// Widens byte by byte, which is correct for ASCII input only.
jstring JNICALL NewStringUTF(JNIEnv*, const char* utf) {
  FakeObject s{"String"};
  for (; *utf != 0; ++utf) s.text += static_cast<char16_t>(*utf);
  return static_cast<jstring>(g_jvm->NewLocal(s));
}

// Only the balance is tracked, not which reference was dropped. The object itself stays in place
// for later inspection.
void JNICALL DeleteLocalRef(JNIEnv*, jobject) { --g_jvm->live; }

jint JNICALL PushLocalFrame(JNIEnv*, jint capacity) {
  // JNI promises room for 16 local references without a frame, so a frame asking for fewer would
  // gain nothing.
  EXPECT_GE(capacity, 16);
  g_jvm->frames.push_back(g_jvm->live);
  return 0;
}

// Drops everything created since the matching push in one step: pushed at 2 and now at 5, the
// count returns to 2. Each pop needs an earlier push, and no reference may be carried out of the
// frame.
jobject JNICALL PopLocalFrame(JNIEnv*, jobject result) {
  EXPECT_EQ(result, nullptr);
  g_jvm->live = g_jvm->frames.back();
  g_jvm->frames.pop_back();
  return nullptr;
}

jboolean JNICALL ExceptionCheck(JNIEnv*) { return g_jvm->pending ? JNI_TRUE : JNI_FALSE; }
void JNICALL ExceptionClear(JNIEnv*) { g_jvm->pending = false; }
// Returns its argument uncounted, so tests can compare a cached global directly with the object it
// came from.
jobject JNICALL NewGlobalRef(JNIEnv*, jobject o) { return o; }

jobjectArray JNICALL NewObjectArray(JNIEnv*, jsize n, jclass c, jobject) {
  FakeObject a{reinterpret_cast<FakeObject*>(c) == &g_jvm->itemClass ? "ParcelItem[]"
                                                                       : "String[]"};
  // Elements start as null and the initial-element argument is ignored, so a slot the conversion
  // forgets to fill stays visible as null.
  a.elements.assign(static_cast<size_t>(n), nullptr);
  return static_cast<jobjectArray>(g_jvm->NewLocal(a));
}

void JNICALL SetObjectArrayElement(JNIEnv*, jobjectArray a, jsize i, jobject v) {
  // at() throws on a bad index, so a write outside the array cannot pass unnoticed.
  Obj(a)->elements.at(static_cast<size_t>(i)) = Obj(v);
}

jdoubleArray JNICALL NewDoubleArray(JNIEnv*, jsize n) {
  FakeObject a{"double[]"};
  a.doubles.assign(static_cast<size_t>(n), 0.0);
  return static_cast<jdoubleArray>(g_jvm->NewLocal(a));
}

void JNICALL SetDoubleArrayRegion(JNIEnv*, jdoubleArray a, jsize start, jsize n,
                                  const jdouble* v) {
  for (jsize i = 0; i < n; ++i) Obj(a)->doubles.at(static_cast<size_t>(start + i)) = v[i];
}

jsize JNICALL GetStringLength(JNIEnv*, jstring s) { return static_cast<jsize>(Obj(s)->text.size()); }

// Hands out a separate heap copy, so a missing release or a read after the release is visible to a
// sanitizer. The extra unit at the end is not set: JNI does not promise a terminator, and callers
// must use the length.
const jchar* JNICALL GetStringChars(JNIEnv*, jstring s, jboolean*) {
  const std::u16string& t = Obj(s)->text;
  jchar* copy = static_cast<jchar*>(std::malloc(sizeof(jchar) * (t.size() + 1)));
  std::memcpy(copy, t.data(), sizeof(jchar) * t.size());
  return copy;
}

void JNICALL ReleaseStringChars(JNIEnv*, jstring, const jchar* chars) {
  ++g_jvm->releasedChars;
  std::free(const_cast<jchar*>(chars));
}

// Reports the size of `bytes`, so it gives a meaningful length for byte arrays only.
jsize JNICALL GetArrayLength(JNIEnv*, jarray a) {
  return static_cast<jsize>(Obj(a)->bytes.size());
}

void JNICALL GetByteArrayRegion(JNIEnv*, jbyteArray a, jsize start, jsize n, jbyte* out) {
  std::memcpy(out, Obj(a)->bytes.data() + start, static_cast<size_t>(n));
}

// The order is the order in which initJNIClass fills these globals, and the test of a missing
// method depends on the indices. ParcelItem_GetBundleFunc is not in the list and is reset
// separately.
jmethodID* const kCacheGlobals[] = {
    &g_SDK_Bundle_BundleFunc,       &g_SDK_Bundle_getIntFunc,
    &g_SDK_Bundle_putIntFunc,       &g_SDK_Bundle_putDoubleFunc,
    &g_SDK_Bundle_getDoubleFunc,    &g_SDK_Bundle_getStringFunc,
    &g_SDK_Bundle_putParcelableArrayFunc, &g_SDK_Bundle_putBundleFunc,
    &g_SDK_Bundle_putStringFunc,    &g_SDK_Bundle_putDoubleArrayFunc,
    &g_SDK_Bundle_putStringArrayFunc,
};

// The cached identifiers point into one test's FakeJvm, so they would dangle in the next test. The
// fixture therefore clears them at both ends.
void ResetCache() {
  g_SDK_BundleObject = nullptr;
  for (jmethodID* g : kCacheGlobals) *g = nullptr;
  ParcelItem_GetBundleFunc = nullptr;
  tessel_jni::ResetAppClassesForTesting(nullptr);  // the fake's global refs need no release
}

CVString Ascii(const char* s) { return CVString(s); }

// Installs the fake table and starts each test with an empty cache. Tests that need the Java
// method identifiers call FillCache first.
class JniValueConvertTest : public testing::Test {
 protected:
  void SetUp() override {
    std::memset(&table_, 0, sizeof(table_));  // any other call crashes the test
    table_.GetObjectClass = GetObjectClass;
    table_.FindClass = FindClass;
    table_.GetMethodID = GetMethodID;
    table_.NewObjectV = NewObjectV;
    table_.CallVoidMethodV = CallVoidMethodV;
    table_.CallObjectMethodV = CallObjectMethodV;
    table_.NewString = NewString;
    table_.NewStringUTF = NewStringUTF;
    table_.DeleteLocalRef = DeleteLocalRef;
    table_.PushLocalFrame = PushLocalFrame;
    table_.PopLocalFrame = PopLocalFrame;
    table_.ExceptionCheck = ExceptionCheck;
    table_.ExceptionClear = ExceptionClear;
    table_.NewGlobalRef = NewGlobalRef;
    table_.NewObjectArray = NewObjectArray;
    table_.SetObjectArrayElement = SetObjectArrayElement;
    table_.NewDoubleArray = NewDoubleArray;
    table_.SetDoubleArrayRegion = SetDoubleArrayRegion;
    table_.GetStringLength = GetStringLength;
    table_.GetStringChars = GetStringChars;
    table_.ReleaseStringChars = ReleaseStringChars;
    table_.GetArrayLength = GetArrayLength;
    table_.GetByteArrayRegion = GetByteArrayRegion;
    env_.functions = &table_;
    g_jvm = &jvm_;
    ResetCache();
    target_ = reinterpret_cast<jobject>(&targetObject_);
  }
  void TearDown() override {
    ResetCache();
    g_jvm = nullptr;
  }

  // As the Java layer does: JNITools.initClass, which also caches ParcelItem.
  void FillCache() {
    jobject prototype = reinterpret_cast<jobject>(&prototype_);
    // A fatal failure here leaves only this helper and not the calling test, which then goes on
    // with an incomplete cache.
    ASSERT_EQ(Java_com_mirvo_tesselplatform_comjni_tools_JNITools_initClass(&env_, nullptr,
                                                                             prototype),
              1);
    EXPECT_EQ(jvm_.live, 0);  // the class references were released
  }

  JNINativeInterface_ table_;
  JNIEnv env_;
  FakeJvm jvm_;
  // The prototype only supplies the class for the lookups, while targetObject_ collects the
  // converted entries. Both are members and not made by NewLocal, so they do not count as live
  // references.
  FakeObject prototype_{"Bundle"};
  FakeObject targetObject_{"Bundle"};
  jobject target_;
};

TEST_F(JniValueConvertTest, EmptyCacheMakesNoJavaCall) {
  CVBundle b;
  b.SetInt(Ascii("n"), 1);
  b.SetString(Ascii("s"), Ascii("x"));
  // A bundle with entries but no cached methods gives 0, the same as other refusals, and leaves no
  // reference behind.
  EXPECT_EQ(sdkConvertCVBundle2Object(&env_, &b, &target_), 0);
  EXPECT_EQ(jvm_.putCalls, 0);
  EXPECT_EQ(jvm_.live, 0);
}

TEST_F(JniValueConvertTest, InitFillsInOrderAndStopsAtAMissingMethod) {
  jvm_.missingMethods = {"putBundle"};
  jobject prototype = reinterpret_cast<jobject>(&prototype_);
  EXPECT_EQ(initJNIClass(&env_, &prototype), 0);
  EXPECT_FALSE(jvm_.pending);  // the lookup error is cleared
  EXPECT_EQ(jvm_.live, 0);
  // The object is stored before the methods are looked up, so it is set even though the run
  // failed.
  EXPECT_EQ(g_SDK_BundleObject, prototype);
  for (size_t i = 0; i < sizeof(kCacheGlobals) / sizeof(kCacheGlobals[0]); ++i) {
    SCOPED_TRACE(i);
    // Globals before "putBundle" (index 7) are filled, the rest untouched.
    EXPECT_EQ(*kCacheGlobals[i] != nullptr, i < 7);
  }
  jvm_.missingMethods.clear();
  // A run over a half-filled cache must complete it, so a failed initialization can simply be
  // repeated.
  EXPECT_EQ(initJNIClass(&env_, &prototype), 1);
  for (jmethodID* g : kCacheGlobals) EXPECT_NE(*g, nullptr);
  EXPECT_STREQ(MethodName(g_SDK_Bundle_BundleFunc), "<init>");
  EXPECT_STREQ(MethodName(g_SDK_Bundle_putStringArrayFunc), "putStringArray");
}

TEST_F(JniValueConvertTest, EveryTypeWithBalancedReferences) {
  FillCache();
  CVBundle inner;
  inner.SetDouble(Ascii("x"), 7.0);
  CVArray<double, double&> doubles;
  double d = 0.5;
  doubles.Add(d);
  CVArray<CVString, CVString&> strings;
  CVString s = Ascii("a");
  strings.Add(s);
  strings.Add(s);
  CVArray<CVBundle, CVBundle&> items;
  // The same bundle is added twice, so each array element has to become a Java object of its own
  // with one put.
  items.Add(inner);
  items.Add(inner);
  CVBundle b;
  b.SetBool(Ascii("t"), 1);
  b.SetInt(Ascii("i"), 3);
  b.SetString(Ascii("s"), Ascii("text"));
  b.SetBundle(Ascii("b"), inner);
  b.SetDoubleArray(Ascii("da"), doubles);
  b.SetStringArray(Ascii("sa"), strings);
  b.SetBundleArray(Ascii("ba"), items);
  EXPECT_EQ(sdkConvertCVBundle2Object(&env_, &b, &target_), 1);
  EXPECT_EQ(jvm_.live, 0);
  EXPECT_LE(jvm_.maxInFrame, 16);

  // One put per top-level entry. Entries arrive in the bundle's key order, so they are matched by
  // key and not by position.
  ASSERT_EQ(targetObject_.puts.size(), 7u);
  for (const Put& p : targetObject_.puts) {
    SCOPED_TRACE(p.method);
    if (p.key == u"t") {
      // Booleans go through putInt as 0 or 1, while integers go through putDouble: true arrives as
      // 1 and the integer 3 as 3.0.
      EXPECT_EQ(p.method, "putInt");
      EXPECT_EQ(p.i, 1);
    } else if (p.key == u"i") {
      EXPECT_EQ(p.method, "putDouble");
      EXPECT_EQ(p.d, 3.0);
    } else if (p.key == u"s") {
      EXPECT_EQ(p.method, "putString");
      EXPECT_EQ(p.object->text, u"text");
    } else if (p.key == u"b") {
      EXPECT_EQ(p.method, "putBundle");
      // The nested entry is recorded on the nested object, so it does not add to the seven puts of
      // the target.
      ASSERT_EQ(p.object->puts.size(), 1u);
      EXPECT_EQ(p.object->puts[0].d, 7.0);
    } else if (p.key == u"da") {
      EXPECT_EQ(p.method, "putDoubleArray");
      EXPECT_EQ(p.object->doubles, std::vector<double>{0.5});
    } else if (p.key == u"sa") {
      EXPECT_EQ(p.method, "putStringArray");
      ASSERT_EQ(p.object->elements.size(), 2u);
      EXPECT_EQ(p.object->elements[1]->text, u"a");
    } else {
      EXPECT_EQ(p.key, u"ba");
      EXPECT_EQ(p.method, "putParcelableArray");
      EXPECT_EQ(p.object->kind, "ParcelItem[]");
      ASSERT_EQ(p.object->elements.size(), 2u);
      for (FakeObject* item : p.object->elements) {
        ASSERT_NE(item, nullptr);
        // Array elements are wrapped: the converted bundle hangs on a ParcelItem through setBundle
        // and is not itself the element.
        ASSERT_NE(item->bundle, nullptr);
        ASSERT_EQ(item->bundle->puts.size(), 1u);
        EXPECT_EQ(item->bundle->puts[0].key, u"x");
      }
    }
  }
}

// An app class cannot be found by name on a thread attached from native
// code, so conversions use the ParcelItem class initClass cached and look
// it up themselves only when the cache was filled without it.
TEST_F(JniValueConvertTest, BundleArraysUseTheClassCachedByInitClass) {
  CVArray<CVBundle, CVBundle&> items;
  ASSERT_TRUE(items.SetSize(2));
  items[0].SetInt(Ascii("k"), 1);
  items[1].SetInt(Ascii("k"), 2);
  CVBundle b;
  b.SetBundleArray(Ascii("ba"), items);

  // The Bundle methods alone (initJNIClass) cache no ParcelItem class: each
  // conversion finds it by name, which fails where the class is not visible
  // (a 0 result with nothing pending).
  jobject prototype = reinterpret_cast<jobject>(&prototype_);
  ASSERT_EQ(initJNIClass(&env_, &prototype), 1);
  jvm_.parcelItemVisible = false;
  EXPECT_EQ(sdkConvertCVBundle2Object(&env_, &b, &target_), 0);
  EXPECT_FALSE(jvm_.pending);
  EXPECT_EQ(jvm_.parcelItemLookups, 1);
  EXPECT_EQ(jvm_.live, 0);
  jvm_.parcelItemVisible = true;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    targetObject_.puts.clear();
    EXPECT_EQ(sdkConvertCVBundle2Object(&env_, &b, &target_), 1);
    ASSERT_EQ(targetObject_.puts.size(), 1u);
    EXPECT_EQ(targetObject_.puts[0].object->kind, "ParcelItem[]");
    ASSERT_EQ(targetObject_.puts[0].object->elements.size(), 2u);
    EXPECT_NE(targetObject_.puts[0].object->elements[1]->bundle, nullptr);
  }
  // The failed conversion looked the class up once and the two successful rounds once each, giving
  // 1 + 2 = 3.
  EXPECT_EQ(jvm_.parcelItemLookups, 3);  // once per conversion
  EXPECT_EQ(tessel_jni::CachedParcelItem().clazz, nullptr);  // nothing cached
  EXPECT_EQ(jvm_.live, 0);

  jvm_.parcelItemLookups = 0;
  FillCache();
  EXPECT_EQ(jvm_.parcelItemLookups, 1);
  EXPECT_NE(ParcelItem_GetBundleFunc, nullptr);
  // From here on a lookup by name would fail, so the three conversions can succeed only with the
  // cached class.
  jvm_.parcelItemVisible = false;  // as on a thread attached from native code
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    targetObject_.puts.clear();
    EXPECT_EQ(sdkConvertCVBundle2Object(&env_, &b, &target_), 1);
    ASSERT_EQ(targetObject_.puts.size(), 1u);
    EXPECT_EQ(targetObject_.puts[0].object->kind, "ParcelItem[]");
  }
  jvm_.parcelItemVisible = true;
  EXPECT_EQ(jvm_.parcelItemLookups, 1);  // looked up once, at initClass
  // A second initClass keeps the class it has.
  FillCache();
  // The fake's global reference is its argument, so the cached class must equal the address of
  // itemClass.
  EXPECT_EQ(tessel_jni::CachedParcelItem().clazz, reinterpret_cast<jclass>(&jvm_.itemClass));
  EXPECT_EQ(jvm_.live, 0);
}

TEST_F(JniValueConvertTest, LongArraysKeepFewReferencesAlive) {
  FillCache();
  CVArray<CVBundle, CVBundle&> items;
  ASSERT_TRUE(items.SetSize(2000));
  for (int i = 0; i < 2000; ++i) items[i].SetInt(Ascii("k"), i);
  CVArray<CVString, CVString&> strings;
  CVString s = Ascii("s");
  for (int i = 0; i < 2000; ++i) strings.Add(s);
  CVBundle b;
  b.SetBundleArray(Ascii("ba"), items);
  b.SetStringArray(Ascii("sa"), strings);
  EXPECT_EQ(sdkConvertCVBundle2Object(&env_, &b, &target_), 1);
  EXPECT_EQ(jvm_.live, 0);
  // Both arrays have 2000 elements, so a bound of 8 holds only if each element's references are
  // released inside the loop. Keeping just one per element would push the peak past 2000.
  EXPECT_LE(jvm_.maxInFrame, 8);
}

TEST_F(JniValueConvertTest, JavaExceptionStopsTheConversion) {
  FillCache();
  CVBundle inner;
  inner.SetInt(Ascii("a"), 1);
  inner.SetInt(Ascii("b"), 2);
  CVBundle b;
  b.SetInt(Ascii("n"), 1);
  b.SetBundle(Ascii("in"), inner);
  b.SetString(Ascii("s"), Ascii("x"));
  // The order of the puts depends on the bundle's key order, so every position is tried in turn
  // and none is tied to a particular key.
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    // The conversion leaves the exception pending, so each round has to clear it, or the next Java
    // call would be reported as made during an exception.
    jvm_.pending = false;
    jvm_.putCalls = 0;
    jvm_.throwOnPut = n;
    targetObject_.puts.clear();
    const int result = sdkConvertCVBundle2Object(&env_, &b, &target_);
    // Five puts in all: three at the top, two inside the nested bundle.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(jvm_.pending);  // left for the Java caller
    // Exactly n puts: with n = 2 the second one throws and the remaining three must not be made,
    // whether the throw came from the top level or from the nested bundle.
    EXPECT_EQ(jvm_.putCalls, n);
    EXPECT_EQ(jvm_.live, 0);
  }
}

TEST_F(JniValueConvertTest, HandleStopsAtItsEntry) {
  FillCache();
  static int object;
  CVBundle b;
  // A native pointer has no Java counterpart, so the conversion ends with 0 at this entry and
  // makes no put for it. Only the address of `object` is used.
  b.SetHandle(Ascii("h"), &object);
  EXPECT_EQ(sdkConvertCVBundle2Object(&env_, &b, &target_), 0);
  EXPECT_TRUE(targetObject_.puts.empty());
  EXPECT_EQ(jvm_.live, 0);
}

TEST_F(JniValueConvertTest, JavaStringUnitsCopyUnchanged) {
  // One letter, one valid surrogate pair and one lone low surrogate, four units in all. The lone
  // one would not survive a detour through strict UTF-8, so the units have to be copied as they
  // are.
  jstring s = NewString(&env_, reinterpret_cast<const jchar*>(u"a\xD83D\xDE00\xDC00"), 4);
  CVString out = Ascii("stale");
  sdkConvertJStringToCVString(&env_, s, out);
  ASSERT_EQ(out.GetLength(), 4);
  EXPECT_EQ(out.GetAt(1), 0xD83D);
  EXPECT_EQ(out.GetAt(2), 0xDE00);
  EXPECT_EQ(out.GetAt(3), 0xDC00);
  EXPECT_EQ(jvm_.releasedChars, 1);
  // A null string must clear the old content of `out`. There are no characters to fetch, so no
  // release is expected for it.
  sdkConvertJStringToCVString(&env_, nullptr, out);
  EXPECT_TRUE(out.IsEmpty());
  jstring empty = NewString(&env_, reinterpret_cast<const jchar*>(u""), 0);
  sdkConvertJStringToCVString(&env_, empty, out);
  EXPECT_TRUE(out.IsEmpty());
  // The first string and the empty one were each fetched and released once; the null string added
  // nothing.
  EXPECT_EQ(jvm_.releasedChars, 2);
  DeleteLocalRef(&env_, s);
  DeleteLocalRef(&env_, empty);
  EXPECT_EQ(jvm_.live, 0);
}

TEST_F(JniValueConvertTest, Utf8BytesOfAJavaString) {
  jstring s = NewStringUTF(&env_, "bytes");
  char* text = sdkJstringTochar(&env_, s);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "bytes");
  // The caller owns the returned buffer and must release it with free, not delete.
  std::free(text);
  jstring empty = NewStringUTF(&env_, "");
  // An empty string gives null and not an empty buffer, so callers have to check before using the
  // result.
  EXPECT_EQ(sdkJstringTochar(&env_, empty), nullptr);
  DeleteLocalRef(&env_, s);
  DeleteLocalRef(&env_, empty);
  // Only the two strings made by the test were deleted above, so zero shows that the helper
  // released every reference it made itself.
  EXPECT_EQ(jvm_.live, 0);
}

}  // namespace
