# Region tables: the committed engine/dev/src/vi/com/util/spatial/RegionTables.cpp
# must be exactly what tools/gen_region_tables.py makes from data/territory/.
# Included by tests/CMakeLists.txt to register the test; run with -P by the test
# itself to regenerate into the build tree and compare.

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${PYTHON}" "${GENERATOR}" --quiet --out "${OUT}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "region table generator failed (${rc})")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}" "${REF}"
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "${REF} differs from a fresh run of the generator (${OUT}); "
                        "rerun tools/gen_region_tables.py and commit the result")
  endif()
  return()
endif()

find_program(TESSEL_PYTHON3 NAMES python3 REQUIRED)
add_test(NAME region_tables_generated
         COMMAND "${CMAKE_COMMAND}"
                 -DPYTHON=${TESSEL_PYTHON3}
                 -DGENERATOR=${PROJECT_SOURCE_DIR}/tools/gen_region_tables.py
                 -DOUT=${CMAKE_BINARY_DIR}/generated-check/RegionTables.cpp
                 -DREF=${PROJECT_SOURCE_DIR}/engine/dev/src/vi/com/util/spatial/RegionTables.cpp
                 -P "${CMAKE_CURRENT_LIST_FILE}")
set_tests_properties(region_tables_generated PROPERTIES LABELS "unit;generated" TIMEOUT 900)
