#!/usr/bin/env bash
# Rewrites the committed export lists from the host and x86 build trees
# (build/host, build/x86). Run after a deliberate change of the interface.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
for abi in host x86; do
  for lib in tessel_base tessel_qorv; do
    so="$top/build/$abi/lib/lib$lib.so"
    if [ -f "$so" ]; then
      "$top/tools/list-exports.sh" "$so" >"$top/tests/exports/$lib.$abi.txt"
      echo "wrote tests/exports/$lib.$abi.txt"
    fi
  done
done
