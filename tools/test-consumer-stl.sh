#!/usr/bin/env bash
# The installed CMake package refuses an Android consumer whose C++ runtime
# is not the shared libc++ the libraries use, and accepts one that matches.
# A host configure with ANDROID set stands in for the NDK toolchain (only the
# package's check runs; nothing is built).
# Usage: test-consumer-stl.sh BUILD_DIR LANE
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1 lane=$2
flags=()
if [ "$lane" = x86 ]; then
  flags=(-DCMAKE_CXX_FLAGS="-m32 -march=i686 -mssse3 -mfpmath=sse" -DCMAKE_EXE_LINKER_FLAGS=-m32)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
configure() {  # STL -> configure output; status of the configure
  cmake -S "$top/examples/consumer" -B "$work/build-$1" -G Ninja \
        -DCMAKE_PREFIX_PATH="$work/prefix" -DANDROID=ON -DANDROID_STL="$1" "${flags[@]}" \
        >"$work/out-$1" 2>&1
}
status=0
for stl in c++_static none system; do
  if configure "$stl"; then
    echo "FAILED: an Android consumer with ANDROID_STL=$stl configured"
    status=1
  elif ! grep -q 'ANDROID_STL=c++_shared' "$work/out-$stl"; then
    cat "$work/out-$stl"
    echo "FAILED: the refusal for ANDROID_STL=$stl does not name c++_shared"
    status=1
  fi
done
if ! configure c++_shared; then
  cat "$work/out-c++_shared"
  echo "FAILED: an Android consumer with ANDROID_STL=c++_shared was refused"
  status=1
fi
[ $status -eq 0 ] && echo "Android consumers must use c++_shared: checked"
exit $status
