#!/usr/bin/env bash
# Builds the host lane's tessel tool and runs the main job: with arguments,
# `tessel ARGS...`; without, two real invocations (a GPS fix of Beijing into
# the engine's Mercator grid, and a geometry string of map data decoded to
# GeoJSON).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/tools/install-deps.sh"
cmake --preset host >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --build --preset host -j "$jobs" --target tessel >/dev/null
tessel="$top/build/host/bin/tessel"
if [ $# -gt 0 ]; then
  exec "$tessel" "$@"
fi
run() {
  local line='$ tessel' a
  for a in "$@"; do
    if [[ "$a" =~ ^[A-Za-z0-9._/=-]+$ ]]; then line+=" $a"; else line+=" '$a'"; fi
  done
  echo "$line"
  "$tessel" "$@"
}
run convert --from wgs84 --to mv09mc 116.404 39.915
run geo decode '.=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;'
