// Android builds only: included first in every translation unit of the JNI
// bridge (a compiler -include, see engine/CMakeLists.txt), before anything
// else can include <jni.h>.
//
// The variadic calls of the NDK's _JNIEnv that the bridge makes
// (CallObjectMethod, CallDoubleMethod, CallVoidMethod, CallIntMethod,
// CallStaticObjectMethod, NewObject) are part of libtessel_base's exported
// interface. They are inline members of jni.h's struct, each passing its
// arguments on to the matching ...V function of the JNI function table. A
// variadic function is never inlined, so each is emitted out of line, and
// the library exports those copies: for that the struct is declared with
// default visibility here, and these translation units are compiled without
// -fvisibility-inlines-hidden. The fixed-argument calls are inlined in
// optimised builds and never reach the export table; a build without
// optimisation exports the ones it emits too.
//
// Other builds use the JDK's jni.h, whose struct is JNIEnv_; there
// JniEnvCalls.cpp defines the exported _JNIEnv calls.
#ifndef TESSEL_JNI_JNIENVEXPORTED_H
#define TESSEL_JNI_JNIENVEXPORTED_H

#pragma GCC visibility push(default)
#include <jni.h>
#pragma GCC visibility pop

#endif  // TESSEL_JNI_JNIENVEXPORTED_H
