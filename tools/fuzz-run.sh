#!/usr/bin/env bash
# One bounded libFuzzer run of a fuzz target (the fuzz lane's CTest step).
# Usage: tools/fuzz-run.sh <fuzzer binary> <fuzz/<name> dir> <work dir>
# Environment: TESSEL_FUZZ_SECONDS (default 60) bounds the run;
#              TESSEL_FUZZ_SEED (default 1) and TESSEL_FUZZ_TIMEOUT (seconds per
#              input, default 30);
#              TESSEL_FUZZ_ARGS adds libFuzzer flags (e.g. -jobs=4 -workers=4).
# New inputs go to <work dir>/corpus (the committed corpus is only read). A
# finding fails the run and is copied into the committed corpus as
# <dir>/corpus/<crash|leak|timeout|oom>-<sha1>, so that the replay test keeps
# it as a regression input once the defect is fixed (commit it with the fix).
set -uo pipefail
bin=$1 dir=$2 work=$3
name=$(basename "$dir")
seconds=${TESSEL_FUZZ_SECONDS:-60}
mkdir -p "$work/corpus" "$work/artifacts"
rm -f "$work/artifacts"/*
dict=()
[ -f "$dir/$name.dict" ] && dict=(-dict="$dir/$name.dict")
# A fixed seed makes a bounded run explore a prefix of one input sequence, so a
# slower machine (CI) never meets an input a clean run here has not met; the
# per-input timeout is generous for loaded 2-core machines.
# shellcheck disable=SC2086
"$bin" "${dict[@]}" -max_total_time="$seconds" -seed="${TESSEL_FUZZ_SEED:-1}" \
  -timeout="${TESSEL_FUZZ_TIMEOUT:-30}" -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" ${TESSEL_FUZZ_ARGS:-} \
  "$work/corpus" "$dir/corpus"
rc=$?
found=0
for f in "$work/artifacts"/*; do
  [ -f "$f" ] || continue
  found=1
  cp "$f" "$dir/corpus/"
  echo "fuzz_$name: finding kept as $dir/corpus/$(basename "$f")"
done
if [ $rc -ne 0 ] || [ $found -ne 0 ]; then
  echo "fuzz_$name: FAILED (exit $rc)"
  exit 1
fi
exit 0
