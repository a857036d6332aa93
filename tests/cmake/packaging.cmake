# Packaging checks: the installed tree serves a separate consumer project, and
# every public header compiles on its own and is part of the umbrella header.

if(TESSEL_LANE STREQUAL "host" OR TESSEL_LANE STREQUAL "x86")
  add_test(NAME consumer_example
           COMMAND "${PROJECT_SOURCE_DIR}/tools/test-consumer.sh" "${PROJECT_BINARY_DIR}" "${TESSEL_LANE}")
  set_tests_properties(consumer_example PROPERTIES LABELS "unit;packaging" TIMEOUT 600)

  # The Android layout (jniLibs/ and the Prefab package), with this build
  # standing in for its ABI, and the package's refusal of an Android
  # consumer with another C++ runtime.
  add_test(NAME android_package
           COMMAND "${PROJECT_SOURCE_DIR}/tools/test-android-package.sh" "${PROJECT_BINARY_DIR}"
                   "${TESSEL_PACKAGE_ABI}")
  set_tests_properties(android_package PROPERTIES LABELS "unit;packaging" TIMEOUT 600)
  add_test(NAME consumer_android_stl
           COMMAND "${PROJECT_SOURCE_DIR}/tools/test-consumer-stl.sh" "${PROJECT_BINARY_DIR}"
                   "${TESSEL_LANE}")
  set_tests_properties(consumer_android_stl PROPERTIES LABELS "unit;packaging" TIMEOUT 600)
endif()

# One translation unit per public header, each including only that header;
# built with the tests, so a header that is not self-contained fails the build.
file(GLOB_RECURSE _public_headers CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}/engine/dev/inc"
     "${PROJECT_SOURCE_DIR}/engine/dev/inc/*.h")
set(_header_tus "")
foreach(h IN LISTS _public_headers)
  string(MAKE_C_IDENTIFIER "${h}" id)
  set(tu "${CMAKE_CURRENT_BINARY_DIR}/header_alone/${id}.cpp")
  set(content "#include \"${h}\"\n#include \"${h}\"  // and include guards hold\n")
  if(EXISTS "${tu}")
    file(READ "${tu}" old)
  else()
    set(old "")
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${tu}" "${content}")
  endif()
  list(APPEND _header_tus "${tu}")
endforeach()
add_library(public_headers_alone OBJECT ${_header_tus})
target_include_directories(public_headers_alone PRIVATE "${PROJECT_SOURCE_DIR}/engine/dev/inc"
                           ${TESSEL_JNI_INCLUDE_DIRS})

add_test(NAME umbrella_header_complete
         COMMAND "${CMAKE_COMMAND}" -DINC_DIR=${PROJECT_SOURCE_DIR}/engine/dev/inc
                 -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/check_umbrella.cmake.script")
set_tests_properties(umbrella_header_complete PROPERTIES LABELS "unit;packaging")

# The API reference builds without a single Doxygen warning.
if(TESSEL_LANE STREQUAL "host")
  find_program(TESSEL_DOXYGEN doxygen)
  if(TESSEL_DOXYGEN)
    add_test(NAME api_reference
             COMMAND "${PROJECT_SOURCE_DIR}/tools/build-docs.sh" "${PROJECT_BINARY_DIR}/docs")
    set_tests_properties(api_reference PROPERTIES LABELS "unit;packaging")
  endif()
endif()
