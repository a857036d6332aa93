# CLI tests: a GoogleTest executable that drives the built tessel tool
# (tests/tools/tessel/*.cpp, not picked up as unit-test directories because
# no file there ends in _test.cpp). It links the static archive to compute
# the expected values in-process. Host lane, and the sanitize lane so the
# tool itself runs under ASan and UBSan.
if(TARGET tessel AND (TESSEL_LANE STREQUAL "host" OR TESSEL_LANE STREQUAL "sanitize"))
  find_package(nlohmann_json 3 CONFIG REQUIRED)
  file(GLOB _cli_test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tools/tessel/*.cpp")
  add_executable(test_tools_tessel ${_cli_test_sources})
  target_link_libraries(test_tools_tessel PRIVATE tessel_cli_core tessel_geo_core tessel_base_static GTest::gtest_main
                        nlohmann_json::nlohmann_json)
  target_compile_definitions(test_tools_tessel PRIVATE TESSEL_TOOL_PATH="$<TARGET_FILE:tessel>")
  add_dependencies(test_tools_tessel tessel)
  add_test(NAME cli_tessel COMMAND test_tools_tessel --gtest_brief=1)
  set_tests_properties(cli_tessel PROPERTIES LABELS "unit;cli" TIMEOUT 300)
endif()

# The tool's in-process code (number text, byte scans, the CSV converter)
# is compiled differently by the 32-bit builds (no 64-bit multiply, other
# registers, SIMD paths of their own): its tests run there too.
if(TARGET tessel_cli_core AND (TESSEL_LANE STREQUAL "x86" OR TESSEL_LANE STREQUAL "align32"))
  add_executable(test_tools_tessel_inprocess
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/tessel/ByteScan_clitest.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/tessel/CsvStream_clitest.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/tessel/Numbers_clitest.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/tessel/ShortestFixed_clitest.cpp")
  target_link_libraries(test_tools_tessel_inprocess PRIVATE tessel_cli_core tessel_geo_core
                        tessel_base_static GTest::gtest_main)
  add_test(NAME cli_tessel_inprocess COMMAND test_tools_tessel_inprocess --gtest_brief=1)
  set_tests_properties(cli_tessel_inprocess PROPERTIES LABELS "unit;cli" TIMEOUT 300)
endif()
