#!/usr/bin/env bash
# The `tessel convert` row: the tool converting 10^6 CSV lines from wgs84 to
# gcj02 against npm gcoord (node, gcoord_convert.js) on the same file, each
# timed as a whole process run (reading, converting, writing to a file),
# best of five. npm installs gcoord into BUILD_DIR/gcoord-peer when missing.
# Usage: run.sh BUILD_DIR ROWS_FILE [X86_BUILD_DIR X86_ROWS_FILE]
# Appends one row to ROWS_FILE (and, with the x86 build, its tool's time to
# X86_ROWS_FILE, compared with the same host node run); exits non-zero when
# node or gcoord cannot be had.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) rows=$2
x86build=${3:-} x86rows=${4:-}
op="tessel convert 10^6 CSV lines wgs84->gcj02 vs npm gcoord (node)"
command -v node >/dev/null || { echo "no node: the gcoord row is left out"; exit 1; }
peer="$build/gcoord-peer"
if [ ! -d "$peer/node_modules/gcoord" ]; then
  mkdir -p "$peer"
  npm install --silent --no-audit --no-fund --prefix "$peer" gcoord >/dev/null ||
    { echo "npm could not install gcoord: the gcoord row is left out"; exit 1; }
fi
csv="$build/convert-1e6.csv"
if [ ! -s "$csv" ]; then
  # Deterministic points over eastern China, 6 decimals, with an id column.
  awk 'BEGIN { s = 12345; for (i = 0; i < 1000000; ++i) {
         s = (s * 1103515245 + 12345) % 2147483648; x = 100 + 22 * s / 2147483648;
         s = (s * 1103515245 + 12345) % 2147483648; y = 23 + 19 * s / 2147483648;
         printf "%.6f,%.6f,%d\n", x, y, i } }' > "$csv"
fi
# best_ns CMD...: the fastest of five wall-clock runs, in nanoseconds.
best_ns() {
  local best=0 t0 t1 k
  for k in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$@" < "$csv" > "$build/convert-out.csv"
    t1=$(date +%s%N)
    if [ "$best" = 0 ] || [ $((t1 - t0)) -lt "$best" ]; then best=$((t1 - t0)); fi
  done
  echo "$best"
}
peer_ns=$(NODE_PATH="$peer/node_modules" best_ns node "$here/gcoord_convert.js" "$csv")
ours_ns=$(best_ns "$build/bin/tessel" convert --from wgs84 --to gcj02)
printf '%s\t%s\t%s\t0.1\trun\t\t0\n' "$op" "$ours_ns" "$peer_ns" >> "$rows"
if [ -n "$x86build" ] && [ -x "$x86build/bin/tessel" ] && [ -n "$x86rows" ]; then
  x86_ns=$(best_ns "$x86build/bin/tessel" convert --from wgs84 --to gcj02)
  # node has no 32-bit build here: the host run of the peer is the reference.
  printf '%s\t%s\t0\t0.1\trun\tno 32-bit node\t0\n' "$op" "$x86_ns" >> "$x86rows"
fi
