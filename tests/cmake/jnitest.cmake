# Test-only JNI library for the Java tests of the class cache, the bundle
# conversion and the entry points called from native threads. It links
# libtessel_base (and libtessel_qorv) dynamically, so it shares the cache
# that JNITools.initClass fills, and lands beside them in the library folder
# the JVM searches. Built in the lanes that run Java tests.
if(NOT (TESSEL_LANE STREQUAL "host" OR TESSEL_LANE STREQUAL "x86"))
  return()
endif()

add_library(tessel_jnitest SHARED
  "${CMAKE_CURRENT_SOURCE_DIR}/jni/JniClassCacheTestNatives.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/jni/NativeThreadTestNatives.cpp")
find_package(Threads REQUIRED)
target_link_libraries(tessel_jnitest PRIVATE tessel_base tessel_qorv Threads::Threads)
target_include_directories(tessel_jnitest PRIVATE ${TESSEL_JNI_INCLUDE_DIRS})
set_target_properties(tessel_jnitest PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
