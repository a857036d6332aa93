# JUnit 5 tests of the JNI entry points, run on a real JVM with checked JNI.
#
# Every *.java file under tests/java/ is compiled (the SDK's Java classes, the
# android.os test doubles and the tests); every file named *Test.java or
# *Tests.java there becomes one CTest test "java.<package>.<Class>". The host
# lane runs them on the host's 64-bit JVM against build/host/lib, the x86 lane
# on the 32-bit x86 JVM that tools/setup-jvm32.sh unpacks, against
# build/x86/lib. The sanitizer lanes skip them: an ASan/TSan library cannot be
# loaded into a JVM that was not started under the sanitizer runtime.

if(NOT (TESSEL_LANE STREQUAL "host" OR TESSEL_LANE STREQUAL "x86"))
  return()
endif()

set(TESSEL_JUNIT_JAR "/usr/share/java/junit-platform-console-standalone.jar"
    CACHE FILEPATH "JUnit Platform console launcher (Debian junit5)")
if(DEFINED ENV{TESSEL_JVM32_DIR})
  set(_jvm32_default "$ENV{TESSEL_JVM32_DIR}")
else()
  set(_jvm32_default "/var/cache/tessel-jvm32")
endif()
set(TESSEL_JVM32_DIR "${_jvm32_default}" CACHE PATH
    "Folder of the 32-bit JVM unpacked by tools/setup-jvm32.sh")

if(TESSEL_LANE STREQUAL "x86")
  set(_java "${TESSEL_JVM32_DIR}/bin/java")
else()
  set(_java "${TESSEL_JDK_HOME}/bin/java")
endif()
set(_javac "${TESSEL_JDK_HOME}/bin/javac")

set(_java_src "${CMAKE_CURRENT_SOURCE_DIR}/java")
set(_java_out "${CMAKE_BINARY_DIR}/java")
set(_classes "${_java_out}/classes")
file(GLOB_RECURSE TESSEL_JAVA_SOURCES CONFIGURE_DEPENDS "${_java_src}/*.java")
list(SORT TESSEL_JAVA_SOURCES)
list(JOIN TESSEL_JAVA_SOURCES "\n" _java_list)
file(CONFIGURE OUTPUT "${_java_out}/sources.txt" CONTENT "${_java_list}\n" @ONLY)

set(_javac_flags --release 17 -encoding UTF-8 -Xlint:all)
if(TESSEL_WERROR)
  list(APPEND _javac_flags -Werror)
endif()

# Bytecode is the same for both ABIs; the host javac compiles it.
add_custom_command(
  OUTPUT "${_java_out}/classes.stamp"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_classes}"
  COMMAND "${_javac}" ${_javac_flags} -cp "${TESSEL_JUNIT_JAR}" -d "${_classes}"
          "@${_java_out}/sources.txt"
  COMMAND "${CMAKE_COMMAND}" -E touch "${_java_out}/classes.stamp"
  DEPENDS ${TESSEL_JAVA_SOURCES} "${_java_out}/sources.txt"
  COMMENT "Compiling the Java test tree"
  VERBATIM)
add_custom_target(tessel_java_classes ALL DEPENDS "${_java_out}/classes.stamp")

foreach(src IN LISTS TESSEL_JAVA_SOURCES)
  if(NOT src MATCHES "Tests?\\.java$")
    continue()
  endif()
  file(RELATIVE_PATH rel "${_java_src}" "${src}")
  string(REGEX REPLACE "\\.java$" "" cls "${rel}")
  string(REPLACE "/" "." cls "${cls}")
  add_test(NAME java.${cls}
           COMMAND "${_java_src}/run-junit.sh" "${_java}" "${TESSEL_JUNIT_JAR}"
                   "${_classes}" "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}" "${TESSEL_ABI}"
                   "${cls}")
  set_tests_properties(java.${cls} PROPERTIES LABELS "java" TIMEOUT 600)
endforeach()
