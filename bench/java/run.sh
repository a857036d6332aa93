#!/usr/bin/env bash
# The Java side of the benchmark table: JNITools.wgsToMirvo per call from
# Java against the same conversion in plain Java (WgsToMirvoBench.java).
# Usage: run.sh BUILD_DIR ROWS_FILE   (BUILD_DIR holds lib/libtessel_base.so)
# Writes one table row to ROWS_FILE; exits non-zero when no JDK is found.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$1 rows=$2
jdk=${JAVA_HOME:-}
if [ -z "$jdk" ] || [ ! -x "$jdk/bin/javac" ]; then
  jdk=$(ls -d /usr/lib/jvm/java-17-openjdk-* 2>/dev/null | head -n1 || true)
fi
if [ -z "$jdk" ] || [ ! -x "$jdk/bin/javac" ]; then
  echo "no JDK found: the JNI row is left out"
  exit 1
fi
classes="$build/java-bench"
rm -rf "$classes"
mkdir -p "$classes"
# The SDK's JNITools class and what it refers to, without the JUnit tests.
find "$top/tests/java/com" "$top/tests/java/android" -name '*.java' ! -name '*Test.java' \
  ! -name '*Tests.java' > "$classes/sources.txt"
find "$here" -name '*.java' >> "$classes/sources.txt"
"$jdk/bin/javac" --release 17 -encoding UTF-8 -d "$classes" "@$classes/sources.txt"
"$jdk/bin/java" -Djava.library.path="$build/lib" -cp "$classes" tessel.bench.WgsToMirvoBench "$rows"
