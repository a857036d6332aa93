// libtessel_qorv: hands the Java message cipher its key material as fresh
// byte arrays. Stateless; any Java thread may call any entry point. Each
// result is a new local reference owned by the caller.
//
// The three values live in one 56-character constant from the build
// settings: secondary key (0-23), primary vector (24-31), primary key
// (32-55). They are never logged.
#include <jni.h>

#include "tessel_secrets.h"

namespace {

constexpr char kKeyMaterial[] = TESSEL_KEY_MATERIAL;
static_assert(sizeof(kKeyMaterial) == 56 + 1, "key material is 56 characters");

constexpr jsize kSecondaryKeyAt = 0;
constexpr jsize kSecondaryKeyLength = 24;
constexpr jsize kPrimaryIvAt = 24;
constexpr jsize kPrimaryIvLength = 8;
constexpr jsize kPrimaryKeyAt = 32;
constexpr jsize kPrimaryKeyLength = 24;

// New Java byte[] holding a slice of the key material, or null (with the
// runtime's OutOfMemoryError pending) when the array cannot be created.
jbyteArray NewSlice(JNIEnv* env, jsize at, jsize length) {
  jbyteArray array = env->NewByteArray(length);
  if (array == nullptr) return nullptr;
  env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(kKeyMaterial + at));
  return array;
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_mirvo_map_qorv_util_MessageUtil_gk1(JNIEnv* env, jobject) {
  return NewSlice(env, kPrimaryKeyAt, kPrimaryKeyLength);
}

JNIEXPORT jbyteArray JNICALL Java_com_mirvo_map_qorv_util_MessageUtil_gi1(JNIEnv* env, jobject) {
  return NewSlice(env, kPrimaryIvAt, kPrimaryIvLength);
}

JNIEXPORT jbyteArray JNICALL Java_com_mirvo_map_qorv_util_MessageUtil_gk2(JNIEnv* env, jobject) {
  return NewSlice(env, kSecondaryKeyAt, kSecondaryKeyLength);
}

// The secondary vector is the secondary key itself (same 24 bytes).
JNIEXPORT jbyteArray JNICALL Java_com_mirvo_map_qorv_util_MessageUtil_gi2(JNIEnv* env, jobject) {
  return NewSlice(env, kSecondaryKeyAt, kSecondaryKeyLength);
}

}  // extern "C"
