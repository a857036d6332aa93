# Compile check of the benchmark suite (tools/bench.sh runs it; it is not
# run here). In the host lane, when Google Benchmark is installed, the test
# "bench_compiles" builds the bench target, so that header changes cannot
# leave the suite broken unnoticed.
if(NOT TESSEL_LANE STREQUAL "host" OR TESSEL_BUILD_BENCHMARKS)
  return()
endif()
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "benchmarks: Google Benchmark not found; no compile check of bench/")
  return()
endif()
add_subdirectory("${PROJECT_SOURCE_DIR}/bench" "${CMAKE_BINARY_DIR}/bench-check" EXCLUDE_FROM_ALL)
add_test(NAME bench_compiles
         COMMAND "${CMAKE_COMMAND}" --build "${CMAKE_BINARY_DIR}" --target tessel_bench)
set_tests_properties(bench_compiles PROPERTIES LABELS "unit" TIMEOUT 900)
