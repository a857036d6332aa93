# libtessel_jni_probe: a test-only JNI library the JUnit tests load next to
# libtessel_base to read native state (system-information bundle, print-log
# flag, direct signatures). It links the shared library, so both see the same
# process-wide state. Built in the lanes that run Java tests only.

if(NOT (TESSEL_LANE STREQUAL "host" OR TESSEL_LANE STREQUAL "x86"))
  return()
endif()

add_library(tessel_jni_probe SHARED "${CMAKE_CURRENT_SOURCE_DIR}/java/native/JniProbe.cpp")
target_link_libraries(tessel_jni_probe PRIVATE tessel_base)
target_include_directories(tessel_jni_probe PRIVATE
  "${PROJECT_SOURCE_DIR}/engine/dev/inc"
  "${PROJECT_BINARY_DIR}/generated"
  ${TESSEL_JNI_INCLUDE_DIRS})
target_link_options(tessel_jni_probe PRIVATE -Wl,--no-undefined)
