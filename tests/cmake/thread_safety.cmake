# The libraries compiled with clang and -Wthread-safety as errors, in the host
# lane: the lock annotations (vi/vos/VThreadAnnotations.h) compile to nothing
# with GCC, so this is where they are checked. Uses the lane's own compile
# commands with clang swapped in (tools/check-thread-safety.py).
if(TESSEL_LANE STREQUAL "host")
  find_program(TESSEL_CLANGXX NAMES clang++ clang++-14)
  if(NOT TESSEL_CLANGXX)
    message(FATAL_ERROR "the host lane's thread-safety compile needs clang++ (tools/install-deps.sh)")
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME thread_safety_compile
           COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/check-thread-safety.py"
                   "${CMAKE_BINARY_DIR}/compile_commands.json" "${PROJECT_SOURCE_DIR}"
                   "${TESSEL_CLANGXX}" 4)
  set_tests_properties(thread_safety_compile PROPERTIES LABELS "unit;thread-safety" TIMEOUT 900)
  # The check must refuse an unguarded read: the annotations are in force.
  add_test(NAME thread_safety_catches_misuse
           COMMAND "${TESSEL_CLANGXX}" -std=c++17 -fsyntax-only -Wthread-safety -Werror
                   -I "${PROJECT_SOURCE_DIR}/engine/dev/inc"
                   "${CMAKE_CURRENT_SOURCE_DIR}/tools/thread_safety/unguarded_access.cpp")
  set_tests_properties(thread_safety_catches_misuse PROPERTIES
    LABELS "unit;thread-safety"
    PASS_REGULAR_EXPRESSION "reading variable 'g_count' requires holding mutex 'g_mutex'")
endif()
