#!/usr/bin/env bash
# Compares the dynamic symbols a shared library defines with a committed list,
# and checks that every LOAD segment is aligned to at least 16 KB (readelf
# -lW), so the library loads on Android devices with 16 KB pages.
# Usage: check-exports.sh LIBRARY EXPECTED_LIST
set -euo pipefail
lib=$1 expected=$2
min_align=16384
aligns=$(readelf -lW "$lib" | awk '$1 == "LOAD" { print $NF }')
if [ -z "$aligns" ]; then
  echo "$(basename "$lib"): no LOAD program headers (readelf -lW)" >&2
  exit 1
fi
for a in $aligns; do
  if [ $((a)) -lt $min_align ]; then
    echo "$(basename "$lib"): a LOAD segment is aligned to $a, below $min_align (16 KB pages)." >&2
    readelf -lW "$lib" | grep -E 'Type|LOAD' >&2
    echo "Link with -Wl,-z,max-page-size=16384 (TESSEL_SHARED_LIBRARY_LINK_OPTIONS)." >&2
    exit 1
  fi
done
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$(dirname "$0")/list-exports.sh" "$lib" >"$actual"
if [ ! -f "$expected" ]; then
  echo "no committed export list $expected; the library exports:" >&2
  cat "$actual" >&2
  exit 1
fi
if ! diff -u "$expected" "$actual"; then
  echo "exports of $(basename "$lib") differ from $expected (- committed, + built)." >&2
  echo "If the change is deliberate, run tools/update-exports.sh." >&2
  exit 1
fi
echo "exports of $(basename "$lib") match ($(wc -l <"$actual") symbols); LOAD segments aligned to >= 16 KB"
