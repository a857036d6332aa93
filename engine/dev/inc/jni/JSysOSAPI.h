// JSysOSAPI: the process-wide system-information bundle, the device and
// application facts (processor, screen, density, network, channel,
// application identifiers) that the Java layer hands over at start-up
// through JNISysOSAPI.init and updates through JNISysOSAPI.update.
//
// Ownership: JSysOSAPI owns the bundle (a heap object); getBundle lends it.
// init and unInit free the previous bundle, so a reader must not keep the
// pointer across them. Thread-hostile: no lock protects the bundle; the Java
// side calls init, update and unInit from one thread.
#ifndef TESSEL_JNI_JSYSOSAPI_H
#define TESSEL_JNI_JSYSOSAPI_H

// convertJPhoneInfo2VBundle needs the platform's jni.h; without it the
// header offers the class alone.
#if defined(__has_include)
#if __has_include(<jni.h>)
#include <jni.h>
#endif
#endif

#include "vi/com/util/VBundle.h"
#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"

namespace mirvo_map {
namespace jni {

class VI_EXPORT JSysOSAPI {
 public:
  JSysOSAPI();
  ~JSysOSAPI();

  /// Deletes the present bundle, if any, and keeps a new heap copy of `b`
  /// (no bundle when the copy cannot be allocated). Returns 0.
  static int init(const _mirvo_vi::CVBundle& b);
  /// SetString(key, value) on the bundle; nothing without a bundle.
  /// Returns 0.
  static int setValue(_mirvo_vi::CVString key, _mirvo_vi::CVString value);
  /// Deletes the bundle; getBundle then gives null.
  static void unInit();
  /// The bundle, or null before init and after unInit. Do not free it.
  static _mirvo_vi::CVBundle* getBundle();

  /// The system-information bundle; null at load and after unInit.
  static _mirvo_vi::CVBundle* mBundle;
};

#if defined(JNI_VERSION_1_1)
/// Reads the device facts from the Java Bundle `javaBundle` into `out`, in
/// this order: the strings "cpu", "resid", "channel", "glr", "glv", "mb",
/// "sv", "os", the ints "dpi_x", "dpi_y", the strings "net", "pcn", the ints
/// "screen_x", "screen_y", the strings "appid", "uid", "cuid" and, only when
/// present and not empty, "token". An absent string is stored as the empty
/// string, an absent int as 0. Writes nothing for a null `env` or
/// `javaBundle`, without JNITools.initClass, or when a Java call throws
/// (the exception stays pending). Call on the thread owning `env`.
/// Declared only where <jni.h> is available.
VI_EXPORT void convertJPhoneInfo2VBundle(JNIEnv* env, jobject javaBundle,
                                         _mirvo_vi::CVBundle& out);
#endif

}  // namespace jni
}  // namespace mirvo_map

#endif  // TESSEL_JNI_JSYSOSAPI_H
