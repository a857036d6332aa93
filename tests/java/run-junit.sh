#!/usr/bin/env bash
# Runs one JUnit 5 test class on a given JVM with checked JNI (CTest calls
# this; see tests/cmake/java.cmake).
# Usage: run-junit.sh JAVA JUNIT_JAR CLASSES_DIR LIB_DIR ABI CLASS
# Fails when the JVM is missing, a test fails, or the output holds any JNI
# warning or error that -Xcheck:jni reports.
set -uo pipefail
java=$1 junit=$2 classes=$3 libdir=$4 abi=$5 class=$6

if [ ! -x "$java" ]; then
  echo "no JVM at $java${abi:+ for the $abi lane} (tools/setup-jvm32.sh provides the 32-bit one)"
  exit 1
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$java" -Xcheck:jni -Djava.library.path="$libdir" -Dtessel.abi="$abi" \
  -jar "$junit" --disable-banner --disable-ansi-colors --details=tree \
  --fail-if-no-tests --class-path "$classes" --select-class "$class" >"$out" 2>&1
rc=$?
cat "$out"
# HotSpot's checked JNI reports through "WARNING in native method: ...",
# "FATAL ERROR in native method: ..." and "WARNING: JNI local refs: ...".
if grep -Eq '(WARNING|FATAL ERROR) in native method|WARNING: JNI|^Warning: .*JNI' "$out"; then
  echo "FAILED: -Xcheck:jni reported a problem (see above)"
  exit 1
fi
exit $rc
