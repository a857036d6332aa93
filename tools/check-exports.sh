#!/usr/bin/env bash
# Compares the dynamic symbols a shared library defines with a committed list.
# Usage: check-exports.sh LIBRARY EXPECTED_LIST
set -euo pipefail
lib=$1 expected=$2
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
echo "exports of $(basename "$lib") match ($(wc -l <"$actual") symbols)"
