// JNI bridge of the Java message cipher (com.mirvo.tessel.util.common.MessageUtil).
//
// The cipher itself runs in Java; these entry points supply the key and
// initialisation vector (build settings, never logged) as fresh byte arrays
// and call back the static Java method "encrypt" or "decrypt" with
// (key, iv, payload). Thread-safe: the only shared state is one cached
// method identifier per direction, published once under a lock.
#include <jni.h>

#include <atomic>
#include <mutex>

#include "tessel_secrets.h"

namespace {

constexpr char kCipherKey[] = TESSEL_CIPHER_KEY;
constexpr char kCipherIv[] = TESSEL_CIPHER_IV;
static_assert(sizeof(kCipherKey) == 24 + 1, "cipher key is 24 bytes");
static_assert(sizeof(kCipherIv) == 8 + 1, "cipher vector is 8 bytes");

constexpr char kCallbackSignature[] = "([B[B[B)[B";

// One cached static method identifier. A failed look-up (the Java runtime
// then has NoSuchMethodError pending) is not cached, so a later call with a
// class that does have the method still succeeds.
class CachedStaticMethod {
 public:
  explicit CachedStaticMethod(const char* name) : name_(name) {}

  jmethodID Get(JNIEnv* env, jclass clazz) {
    jmethodID id = id_.load(std::memory_order_acquire);
    if (id != nullptr) return id;
    std::lock_guard<std::mutex> lock(mutex_);
    id = id_.load(std::memory_order_relaxed);
    if (id == nullptr) {
      id = env->GetStaticMethodID(clazz, name_, kCallbackSignature);
      if (id != nullptr) id_.store(id, std::memory_order_release);
    }
    return id;
  }

 private:
  const char* const name_;
  std::mutex mutex_;
  std::atomic<jmethodID> id_{nullptr};
};

// Built on first use (never at load) and kept for the life of the process.
CachedStaticMethod& EncryptMethod() {
  static CachedStaticMethod* method = new CachedStaticMethod("encrypt");
  return *method;
}
CachedStaticMethod& DecryptMethod() {
  static CachedStaticMethod* method = new CachedStaticMethod("decrypt");
  return *method;
}

jbyteArray NewByteArrayFrom(JNIEnv* env, const char* bytes, jsize length) {
  jbyteArray array = env->NewByteArray(length);
  if (array == nullptr) return nullptr;
  env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(bytes));
  return array;
}

jbyteArray CallCipher(JNIEnv* env, jclass clazz, jbyteArray payload, CachedStaticMethod& method) {
  if (env == nullptr || clazz == nullptr) return nullptr;
  jbyteArray key = NewByteArrayFrom(env, kCipherKey, 24);
  if (key == nullptr) return nullptr;
  jbyteArray iv = NewByteArrayFrom(env, kCipherIv, 8);
  if (iv == nullptr) {
    env->DeleteLocalRef(key);
    return nullptr;
  }
  jmethodID id = method.Get(env, clazz);
  jobject result = nullptr;
  if (id != nullptr) {
    // The payload (possibly null) goes to Java unchanged; a Java exception
    // thrown by the cipher stays pending for the caller.
    result = env->CallStaticObjectMethod(clazz, id, key, iv, payload);
  }
  env->DeleteLocalRef(iv);
  env->DeleteLocalRef(key);
  return static_cast<jbyteArray>(result);
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_mirvo_tessel_util_common_MessageUtil_encryptNative(
    JNIEnv* env, jclass clazz, jbyteArray payload) {
  return CallCipher(env, clazz, payload, EncryptMethod());
}

JNIEXPORT jbyteArray JNICALL Java_com_mirvo_tessel_util_common_MessageUtil_decryptNative(
    JNIEnv* env, jclass clazz, jbyteArray payload) {
  return CallCipher(env, clazz, payload, DecryptMethod());
}

}  // extern "C"
