// Umbrella header of libtessel_base: includes every public header.
// Each header states its own ownership and thread contract.
#ifndef TESSEL_BASE_H
#define TESSEL_BASE_H

#include "vi/vos/VDefine.h"
#include "vi/vos/VCheck.h"
#include "vi/vos/VThreadAnnotations.h"
#include "vi/vos/VBaseType.h"
#include "vi/vos/VMem.h"
#include "vi/vos/VTempl.h"
#include "vi/vos/VWChar.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"
#include "vi/vos/vbase/VMapSimple.h"
#include "vi/vos/vbase/VMath.h"
#include "vi/vos/vbase/VRect.h"
#include "vi/com/util/MD5.h"
#include "vi/com/util/VBundle.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VTime.h"
#include "vi/vos/VTls.h"
#include "vi/vos/vsi/android/VMutex.h"
#include "vi/vos/vsi/android/VEvent.h"
#include "vi/vos/vsi/android/VThreadEvent.h"
#include "vi/vos/vsi/android/VSpinLock.h"
#include "vi/vos/vsi/android/VRWLock.h"
#include "vi/vos/vsi/android/VSemaphore.h"
#include "vi/vos/vsi/android/VThread.h"
#include "vi/vos/vsi/android/VFile.h"
#include "vi/vos/vsi/android/VLog.h"
#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/GeoMath.h"
#include "vi/com/util/spatial/NaviLimit.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/com/util/spatial/GeoCodec.h"
#include "vi/com/util/spatial/Simplify.h"
#include "vi/com/util/spatial/Clip.h"
#include "vi/com/util/spatial/Bezier.h"
#include "vi/com/util/spatial/SpatialUtil.h"

#include "jni/VUrlUtility.h"
#include "jni/SdkTools.h"
#include "jni/JSysOSAPI.h"

// The JNI bridge's interface needs the platform's jni.h; engine libraries
// built without it see the rest of the library.
#if defined(__has_include)
#if __has_include(<jni.h>)
#include "jni/JniClassCache.h"
#endif
#endif

#endif  // TESSEL_BASE_H
