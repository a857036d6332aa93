// JNI entry points of com.mirvo.tesselplatform.comjni.util.JNIDigest: MD5
// digests of bytes and strings, request signatures and URL escaping.
//
// Stateless apart from the signer's start-up statics: any Java thread may
// call them. A digest is accepted only as exactly 32 hexadecimal characters;
// otherwise (null or empty input) the result is null. Native buffers are
// freed before each entry point returns.
#include <jni.h>

#include <cstring>

#include "jni/JniClassCache.h"
#include "jni/VUrlUtility.h"
#include "vi/com/util/MD5.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"
#include "vi/vos/VTempl.h"

using _mirvo_vi::CVCMMap;
using _mirvo_vi::CVString;
using _mirvo_vi::CVUrlUtility;

namespace {

constexpr int kDigestChars = 32;

// The lowercase hexadecimal MD5 of `len` bytes in a zeroed 33-byte counted
// block (release with DeleteCounted<char>), or null when no 32-character
// digest results (an empty input) or the block cannot be allocated.
char* DigestText(const void* bytes, unsigned int len) {
  char* hex = _mirvo_vi::NewCounted<char>(kDigestChars + 1);
  if (hex == nullptr) return nullptr;
  _mirvo_vi::MD5 md5;
  md5.MD5Check(reinterpret_cast<unsigned char*>(hex),
               static_cast<unsigned char*>(const_cast<void*>(bytes)), len);
  if (std::strlen(hex) != kDigestChars) {
    _mirvo_vi::DeleteCounted(hex);
    return nullptr;
  }
  return hex;
}

jstring NewJavaString(JNIEnv* env, const CVString& s) {
  const unsigned short* units = s;
  static const jchar kEmpty = 0;
  return env->NewString(units != nullptr ? reinterpret_cast<const jchar*>(units) : &kEmpty,
                        s.GetLength());
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_mirvo_tesselplatform_comjni_util_JNIDigest_digest___3B(
    JNIEnv* env, jclass, jbyteArray data) {
  if (env == nullptr || data == nullptr) return nullptr;
  const jsize n = env->GetArrayLength(data);
  if (n <= 0) return nullptr;
  jbyte* bytes = env->GetByteArrayElements(data, nullptr);
  if (bytes == nullptr) return nullptr;
  char* hex = DigestText(bytes, static_cast<unsigned int>(n));
  env->ReleaseByteArrayElements(data, bytes, JNI_ABORT);
  if (hex == nullptr) return nullptr;
  jbyteArray out = env->NewByteArray(kDigestChars);
  if (out != nullptr) {
    env->SetByteArrayRegion(out, 0, kDigestChars, reinterpret_cast<const jbyte*>(hex));
  }
  _mirvo_vi::DeleteCounted(hex);
  return out;
}

JNIEXPORT jstring JNICALL
Java_com_mirvo_tesselplatform_comjni_util_JNIDigest_digest__Ljava_lang_String_2(JNIEnv* env,
                                                                               jclass,
                                                                               jstring text) {
  if (env == nullptr || text == nullptr) return nullptr;
  const jsize n = env->GetStringUTFLength(text);
  if (n <= 0) return nullptr;
  const char* utf = env->GetStringUTFChars(text, nullptr);
  if (utf == nullptr) return nullptr;
  char* hex = DigestText(utf, static_cast<unsigned int>(n));
  env->ReleaseStringUTFChars(text, utf);
  if (hex == nullptr) return nullptr;
  jstring out = env->NewStringUTF(hex);
  _mirvo_vi::DeleteCounted(hex);
  return out;
}

// A null argument signs the empty parameter text, as the string conversion
// reads null as empty.
JNIEXPORT jstring JNICALL Java_com_mirvo_tesselplatform_comjni_util_JNIDigest_getSignDigestString(
    JNIEnv* env, jclass, jstring params) {
  if (env == nullptr) return nullptr;
  CVString text;
  sdkConvertJStringToCVString(env, params, text);
  CVString signature;
  if (CVUrlUtility::Sign(text, signature, CVString()) != 1) signature.Empty();
  return NewJavaString(env, signature);
}

JNIEXPORT jstring JNICALL Java_com_mirvo_tesselplatform_comjni_util_JNIDigest_encodeUrlParamsValue(
    JNIEnv* env, jclass, jstring value) {
  if (env == nullptr || value == nullptr) return nullptr;
  CVString text;
  sdkConvertJStringToCVString(env, value, text);
  return NewJavaString(env, CVCMMap::UrlEncode(text));
}

}  // extern "C"
