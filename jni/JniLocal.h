// Small JNI helpers shared by the bridge's entry points. Hidden; inline.
//
// LocalRef owns one JNI local reference and deletes it when it goes out of
// scope, so entry points that stop early (an exception, a missing method)
// release what they made. Each object belongs to the calling Java thread's
// JNIEnv and must not outlive the native call.
#ifndef TESSEL_JNI_JNILOCAL_H
#define TESSEL_JNI_JNILOCAL_H

#include <jni.h>

namespace tessel_jni {

template <class T>
class LocalRef {
 public:
  LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  ~LocalRef() {
    if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
  }

  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  /// Hands the reference to the caller (e.g. as the entry point's result).
  T release() {
    T r = ref_;
    ref_ = nullptr;
    return r;
  }

 private:
  JNIEnv* env_;
  T ref_;
};

/// A new Java string of ASCII text, or null (an OutOfMemoryError is then
/// pending, raised by the runtime).
inline LocalRef<jstring> NewAsciiString(JNIEnv* env, const char* text) {
  return LocalRef<jstring>(env, env->NewStringUTF(text));
}

}  // namespace tessel_jni

#endif  // TESSEL_JNI_JNILOCAL_H
