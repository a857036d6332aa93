// The SDK's own Java classes that the bridge uses while converting, looked
// up once by JNITools.initClass and held as global references. Hidden.
//
// Why once: FindClass resolves through the class loader of the Java method
// that called into native code. On a thread that native code created and
// attached (AttachCurrentThread) there is no such method, so Android uses
// the system class loader, which sees only the platform's classes, never
// the app's: a FindClass of ParcelItem there fails. initClass runs on a
// Java thread of the app (or, failing FindClass, asks JNITools' own class
// loader), so what it caches serves every thread afterwards. Classes of the
// platform (java.lang.String, android.os.Bundle) resolve on any thread.
//
// Thread contract: written by initClass at start-up without a lock (the
// same contract as the exported method cache), only read afterwards.
#ifndef TESSEL_JNI_JNIAPPCLASSES_H
#define TESSEL_JNI_JNIAPPCLASSES_H

#include <jni.h>

namespace tessel_jni {

/// com/mirvo/tesselplatform/comjni/tools/ParcelItem and the methods a
/// conversion calls on it. All null until initClass found the class with
/// both methods; then set together and never released.
struct ParcelItemClass {
  jclass clazz;          ///< global reference
  jmethodID init;        ///< "<init>" "()V"
  jmethodID setBundle;   ///< "setBundle" "(Landroid/os/Bundle;)V"
};

/// The cached ParcelItem class; its members are null before initClass.
const ParcelItemClass& CachedParcelItem();

/// Forgets the cached class (its global reference is deleted through `env`
/// when non-null). Tests only, with no conversion running.
void ResetAppClassesForTesting(JNIEnv* env);

}  // namespace tessel_jni

#endif  // TESSEL_JNI_JNIAPPCLASSES_H
