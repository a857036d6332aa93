#!/usr/bin/env bash
# Builds the benchmark suite (preset "bench": host 64-bit, Release) and runs
# it: our hot paths side by side with the libraries a user would otherwise
# pick, ending in one table of times, ratios and goals (docs/benchmarks.md).
# Usage: tools/bench.sh [Google Benchmark flags, e.g. --benchmark_filter=JSON]
# Installs the benchmark-only packages when missing (run as root); a peer
# that still cannot be had only skips its rows.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/tools/install-deps.sh"
need=(libbenchmark-dev pkg-config libcjson-dev libssl-dev libgeos-dev libspdlog-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  # One at a time, so a peer that cannot be had leaves the others installed.
  for p in "${missing[@]}"; do
    apt-get install -y -qq --no-install-recommends "$p" >/dev/null || echo "could not install $p"
  done
fi
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
extra=()
if [ -x "$top/bench/java/run.sh" ]; then
  rows="$top/build/bench/java-rows.tsv"
  if "$top/bench/java/run.sh" "$top/build/bench" "$rows"; then
    extra=("--tessel_extra_rows=$rows")
  fi
fi
# Ten short repetitions of each side, shuffled among all the others, so
# that a burst of other load on the machine does not decide a row; the
# table keeps each side's fastest repetition.
exec "$top/build/bench/bin/tessel_bench" --benchmark_repetitions=10 --benchmark_min_time=0.1 \
  --benchmark_enable_random_interleaving=true \
  "${extra[@]}" "$@"
