// The system-information bundle and its filling from the Java Bundle of
// device facts. The bundle pointer is process-wide, constant-initialised to
// null (no static constructor) and, like the bundle, written only from the
// Java thread that calls JNISysOSAPI.
#include <jni.h>

#include "jni/JSysOSAPI.h"

#include <new>

#include "JniBundleAccess.h"
#include "JniLocal.h"
#include "jni/JniClassCache.h"

using _mirvo_vi::CVBundle;
using _mirvo_vi::CVString;

namespace mirvo_map {
namespace jni {

// Sibling libraries construct the class: it holds no data of its own.
static_assert(sizeof(JSysOSAPI) == 1, "JSysOSAPI is an empty class");

CVBundle* JSysOSAPI::mBundle = nullptr;

JSysOSAPI::JSysOSAPI() {}
JSysOSAPI::~JSysOSAPI() {}

int JSysOSAPI::init(const CVBundle& b) {
  // Copy before freeing: `b` may be the present bundle itself.
  CVBundle* fresh = new (std::nothrow) CVBundle(b);
  delete mBundle;
  mBundle = fresh;
  return 0;
}

int JSysOSAPI::setValue(CVString key, CVString value) {
  if (mBundle != nullptr) mBundle->SetString(key, value);
  return 0;
}

void JSysOSAPI::unInit() {
  delete mBundle;
  mBundle = nullptr;
}

CVBundle* JSysOSAPI::getBundle() { return mBundle; }

namespace {

struct PhoneInfoKey {
  const char* name;
  bool isInt;  // read with getInt and stored as an int, else a string
};

// Table order is the order of reading and of writing.
constexpr PhoneInfoKey kPhoneInfoKeys[] = {
    {"cpu", false},      {"resid", false},    {"channel", false}, {"glr", false},
    {"glv", false},      {"mb", false},       {"sv", false},      {"os", false},
    {"dpi_x", true},     {"dpi_y", true},     {"net", false},     {"pcn", false},
    {"screen_x", true},  {"screen_y", true},  {"appid", false},   {"uid", false},
    {"cuid", false},     {"token", false},
};
constexpr int kKeyCount = static_cast<int>(sizeof(kPhoneInfoKeys) / sizeof(kPhoneInfoKeys[0]));
static_assert(kKeyCount == 18, "eighteen device facts");
constexpr int kTokenIndex = kKeyCount - 1;

// Room for the key strings, the string results and the caller's references.
constexpr jint kLocalFrameCapacity = 2 * kKeyCount + 8;

}  // namespace

void convertJPhoneInfo2VBundle(JNIEnv* env, jobject javaBundle, CVBundle& out) {
  if (env == nullptr || javaBundle == nullptr || g_SDK_Bundle_getStringFunc == nullptr ||
      g_SDK_Bundle_getIntFunc == nullptr) {
    return;
  }
  if (env->PushLocalFrame(kLocalFrameCapacity) != 0) return;

  jstring keys[kKeyCount] = {};
  jstring strings[kKeyCount] = {};
  int ints[kKeyCount] = {};
  bool ok = true;
  for (int i = 0; i < kKeyCount && ok; ++i) {
    keys[i] = env->NewStringUTF(kPhoneInfoKeys[i].name);
    ok = keys[i] != nullptr;
  }
  for (int i = 0; i < kKeyCount && ok; ++i) {
    ok = kPhoneInfoKeys[i].isInt
             ? tessel_jni::BundleGetInt(env, javaBundle, keys[i], &ints[i])
             : tessel_jni::BundleGetString(env, javaBundle, keys[i], &strings[i]);
  }
  for (jstring key : keys) {
    if (key != nullptr) env->DeleteLocalRef(key);
  }

  CVString texts[kKeyCount];
  for (int i = 0; i < kKeyCount; ++i) {
    if (ok && !kPhoneInfoKeys[i].isInt && (i != kTokenIndex || strings[i] != nullptr)) {
      sdkConvertJStringToCVString(env, strings[i], texts[i]);
    }
    if (strings[i] != nullptr) env->DeleteLocalRef(strings[i]);
  }
  env->PopLocalFrame(nullptr);
  if (!ok) return;

  for (int i = 0; i < kKeyCount; ++i) {
    const CVString key(kPhoneInfoKeys[i].name);
    if (kPhoneInfoKeys[i].isInt) {
      out.SetInt(key, ints[i]);
    } else if (i != kTokenIndex || !texts[i].IsEmpty()) {
      out.SetString(key, texts[i]);
    }
  }
}

}  // namespace jni
}  // namespace mirvo_map
