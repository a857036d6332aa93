#!/usr/bin/env bash
# Installs a lane's build into a temporary prefix, then configures, builds and
# runs examples/consumer against that installed tree only.
# Usage: test-consumer.sh BUILD_DIR LANE
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1 lane=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
# The installed package must not point back into the build or source tree.
if grep -rlE "$top|$build" "$work/prefix/lib/cmake" "$work/prefix/lib/pkgconfig" 2>/dev/null; then
  echo "installed package files mention the build or source tree" >&2
  exit 1
fi
flags=()
if [ "$lane" = x86 ]; then
  flags=(-DCMAKE_CXX_FLAGS="-m32 -march=i686 -mssse3 -mfpmath=sse" -DCMAKE_EXE_LINKER_FLAGS=-m32)
fi
cmake -S "$top/examples/consumer" -B "$work/build" -G Ninja \
      -DCMAKE_PREFIX_PATH="$work/prefix" "${flags[@]}" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/tessel_consumer"
