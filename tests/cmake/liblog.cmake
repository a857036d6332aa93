# The log's Android echo against Android's own liblog, on the host: the
# shim of the Android build (VLogShim_android.cpp, switched on with
# TESSEL_LOG_SHIM_LIBLOG) compiled against Debian's android-liblog-dev and
# linked with its liblog.so, in place of the host stand-in of the static
# archive. Debian ships the 64-bit library only, so this runs in the host lane.
if(TESSEL_LANE STREQUAL "host")
  find_path(TESSEL_LIBLOG_INCLUDE_DIR android/log.h PATHS /usr/include/android NO_DEFAULT_PATH)
  find_library(TESSEL_LIBLOG NAMES log
               PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android" NO_DEFAULT_PATH)
  if(NOT TESSEL_LIBLOG_INCLUDE_DIR OR NOT TESSEL_LIBLOG)
    message(FATAL_ERROR "the host lane tests the Android log echo against Debian's "
                        "android-liblog-dev (tools/install-deps.sh installs it)")
  endif()
  set(_dir "${CMAKE_CURRENT_SOURCE_DIR}/engine/dev/src/vi/vos/vsi/android")
  add_executable(test_vlog_liblog
    "${PROJECT_SOURCE_DIR}/engine/dev/src/vi/vos/vsi/android/VLogShim_android.cpp"
    "${_dir}/VLogShim_android_liblogtest.cpp")
  target_compile_definitions(test_vlog_liblog PRIVATE TESSEL_LOG_SHIM_LIBLOG=1)
  target_include_directories(test_vlog_liblog PRIVATE "${TESSEL_LIBLOG_INCLUDE_DIR}")
  # The shim's object defines the echo, so the archive's host stand-in is
  # never linked in.
  target_link_libraries(test_vlog_liblog PRIVATE tessel_base_static "${TESSEL_LIBLOG}"
                        GTest::gtest_main)
  add_test(NAME test_vlog_liblog COMMAND test_vlog_liblog --gtest_brief=1)
  set_tests_properties(test_vlog_liblog PROPERTIES LABELS "unit;liblog")
endif()
