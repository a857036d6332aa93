#!/usr/bin/env bash
# Builds the host lane and runs the main job.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/tools/install-deps.sh"
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)" --target tessel_demo
exec "$top/build/host/bin/tessel_demo" "$@"
