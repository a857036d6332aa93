#!/usr/bin/env bash
# Builds every lane (host, x86, align32, sanitize, leak, tsan, fuzz, python) and
# runs all of its tests. leak reuses the sanitize build (its C++ tests under
# LeakSanitizer); fuzz replays each fuzz target's corpus and fuzzes each
# target for TESSEL_FUZZ_SECONDS (60) seconds, nproc targets at a time;
# python builds the Python package against the host lane and runs its pytest
# suite (tools/test-python.sh).
# Usage: tools/test-all.sh [lane ...]   (default: all lanes)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/tools/install-deps.sh"
[ -x "$top/tools/setup-jvm32.sh" ] && "$top/tools/setup-jvm32.sh"
export TESSEL_WERROR=ON
lanes=("$@")
[ ${#lanes[@]} -gt 0 ] || lanes=(host x86 align32 sanitize leak tsan fuzz python)
jobs=$(nproc)
failed=()
for lane in "${lanes[@]}"; do
  echo "=== lane $lane ==="
  if [ "$lane" = python ]; then
    "$top/tools/test-python.sh" || failed+=("$lane")
    continue
  fi
  cmake --preset "$lane" >/dev/null
  if ! cmake --build --preset "$lane" -j "$jobs"; then failed+=("$lane(build)"); continue; fi
  if ! ctest --preset "$lane" -j "$jobs"; then failed+=("$lane"); fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED lanes: ${failed[*]}"
  exit 1
fi
echo "all lanes passed: ${lanes[*]}"
