# Per-lane compiler and linker settings; applied to every target of the tree.

# Numerics must agree between lanes: SSE arithmetic on 32-bit x86 (as the
# Android x86 ABI does) and no fused multiply-add contraction anywhere.
add_compile_options(-ffp-contract=off)
add_compile_options(-Wall -Wextra)
if(TESSEL_WERROR)
  add_compile_options(-Werror)
endif()

if(TESSEL_LANE STREQUAL "x86")
  # -m32 itself comes from the preset's CMAKE_<LANG>_FLAGS so that the
  # compiler probes (CMAKE_SIZEOF_VOID_P) already see the 32-bit target.
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    message(FATAL_ERROR "the x86 lane needs -m32 in CMAKE_CXX_FLAGS and CMAKE_C_FLAGS")
  endif()
  set(TESSEL_ABI "x86")
elseif(TESSEL_LANE STREQUAL "align32")
  # The x86 build with doubles and 64-bit integers aligned to 8 inside
  # records (-malign-double from the preset), as armeabi-v7a aligns them:
  # UBSan then reports every misaligned object the library hands out. The
  # interface layouts of the delivered ABI do not hold here; their checks
  # are written for alignof(double) == 4.
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    message(FATAL_ERROR "the align32 lane needs -m32 -malign-double in CMAKE_CXX_FLAGS and CMAKE_C_FLAGS")
  endif()
  add_compile_options(-fsanitize=alignment,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g
                      -include "${CMAKE_CURRENT_LIST_DIR}/align32-glibc.h")
  add_link_options(-fsanitize=alignment,undefined)
  set(TESSEL_ABI "x86")
elseif(TESSEL_LANE STREQUAL "sanitize")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
  set(TESSEL_ABI "host")
elseif(TESSEL_LANE STREQUAL "fuzz")
  # libFuzzer lane (clang): the library is instrumented for coverage and
  # checked by ASan and UBSan; fuzz/ links the fuzzer driver into each target.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "the fuzz lane needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
  # The fuzzers build with NDEBUG; they keep the debug checks of callers'
  # preconditions (VCheck.h) on, so a broken contract ends the run there.
  add_compile_definitions(VI_DCHECK_IS_ON=1)
  set(TESSEL_ABI "host")
elseif(TESSEL_LANE STREQUAL "tsan")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
  set(TESSEL_ABI "host")
elseif(TESSEL_LANE STREQUAL "host")
  # The thread-safety compile (tests/cmake/thread_safety.cmake) replays
  # these commands with clang.
  set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
  set(TESSEL_ABI "host")
elseif(TESSEL_LANE STREQUAL "android")
  # Cross build with the NDK toolchain file: the ABI's flags come from it.
  # One C++ runtime for the libraries and every native library of the app:
  # libtessel_base passes std::string across its interface, so the NDK's
  # rule for several shared libraries applies, the shared libc++
  # (libc++_shared.so, packed into the app once). The NDK's default is the
  # static one, so the choice must be explicit.
  if(NOT ANDROID_STL STREQUAL "c++_shared")
    message(FATAL_ERROR "Android builds need -DANDROID_STL=c++_shared (got '${ANDROID_STL}'): "
                        "libtessel_base passes std::string to other native libraries, which "
                        "must share one C++ runtime with it")
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(TESSEL_ABI "x86")
  else()
    set(TESSEL_ABI "host")
  endif()
else()
  message(FATAL_ERROR "TESSEL_LANE must be host, x86, align32, sanitize, tsan, fuzz or android (got '${TESSEL_LANE}')")
endif()

# 32-bit targets: 64-bit file offsets, and on glibc a 64-bit time_t, so that
# stat, fopen and fseeko see files past 2 GiB and time stamps past 2038
# instead of failing with EOVERFLOW. Bionic's stat reports 64-bit sizes at any
# API level, but its 64-bit-offset stream calls (fseeko, ftello) start at API
# level 24, so below that the Android build keeps 32-bit offsets.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  if(ANDROID)
    if(DEFINED ANDROID_PLATFORM_LEVEL)
      set(_tessel_api "${ANDROID_PLATFORM_LEVEL}")
    else()
      set(_tessel_api "${CMAKE_SYSTEM_VERSION}")
    endif()
    if(_tessel_api GREATER_EQUAL 24)
      add_compile_definitions(_FILE_OFFSET_BITS=64)
    endif()
  else()
    add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
  endif()
endif()

# Shared libraries load on devices with 16 KB memory pages only when their
# LOAD segments are aligned to 16 KB: required of every Android ABI (Google
# Play asks it of 64-bit ones), harmless on 4 KB systems. The host and x86
# lanes link the same way, so that their export tests check the program
# headers (tools/check-exports.sh).
set(TESSEL_SHARED_LIBRARY_LINK_OPTIONS -Wl,-z,max-page-size=16384)

# jni.h and jni_md.h come from the JDK (the same for both ABIs); on Android
# the NDK's sysroot provides them.
if(ANDROID)
  set(TESSEL_JDK_HOME "" CACHE PATH "unused on Android")
elseif(NOT TESSEL_JDK_HOME)
  if(DEFINED ENV{JAVA_HOME} AND EXISTS "$ENV{JAVA_HOME}/include/jni.h")
    set(_jdk "$ENV{JAVA_HOME}")
  else()
    file(GLOB _jdks /usr/lib/jvm/java-17-openjdk-*)
    list(GET _jdks 0 _jdk)
  endif()
  set(TESSEL_JDK_HOME "${_jdk}" CACHE PATH "JDK whose jni.h the JNI bridge compiles against")
endif()
if(ANDROID)
  set(TESSEL_JNI_INCLUDE_DIRS "")
else()
  set(TESSEL_JNI_INCLUDE_DIRS "${TESSEL_JDK_HOME}/include" "${TESSEL_JDK_HOME}/include/linux")
endif()
