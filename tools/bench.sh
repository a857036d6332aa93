#!/usr/bin/env bash
# Builds the benchmark suite twice (presets "bench": host 64-bit, and
# "bench-x86": the delivered 32-bit x86 ABI, both Release) and runs both:
# our hot paths side by side with the libraries a user would otherwise pick,
# ending in one table of times, ratios and goals with a column for each
# build (docs/benchmarks.md).
# Usage: tools/bench.sh [Google Benchmark flags, e.g. --benchmark_filter=JSON]
# TESSEL_BENCH_X86=0 leaves the x86 build out.
# Installs the benchmark-only packages when missing (run as root), the i386
# peers through Debian multiarch; a peer that still cannot be had only skips
# its rows (on x86 the host peer's time is then the reference, said so in
# the row). None of this is needed by the tests or CI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/tools/install-deps.sh"
# Native packages by their architecture, so that an installed i386 build
# of the same package does not count for the host one.
arch=$(dpkg --print-architecture)
need=(pkg-config)
for p in libbenchmark-dev libcjson-dev libssl-dev libgeos-dev libspdlog-dev libicu-dev \
         libsimdjson-dev; do
  need+=("$p:$arch")
done
x86=${TESSEL_BENCH_X86:-1}
if [ "$x86" = 1 ]; then
  # GEOS and simdjson have no i386 build that installs beside the 64-bit one.
  need+=(libbenchmark-dev:i386 libcjson-dev:i386 libssl-dev:i386 libicu-dev:i386)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386 || true
  fi
fi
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
x86args=()
if [ "$x86" = 1 ]; then
  if cmake --preset bench-x86 >/dev/null && cmake --build --preset bench-x86 -j "$jobs"; then
    x86rows="$top/build/bench-x86/rows.tsv"
    rm -f "$x86rows"
    echo "== 32-bit x86 build =="
    "$top/build/bench-x86/bin/tessel_bench" --benchmark_repetitions=10 --benchmark_min_time=0.1 \
      --benchmark_enable_random_interleaving=true --tessel_rows_out="$x86rows" "$@" \
      > "$top/build/bench-x86/run.txt" || true
    [ -s "$x86rows" ] && x86args=("--tessel_x86_rows=$x86rows")
  else
    echo "the x86 build of the suite failed: table without the x86 column"
  fi
fi
# Rows measured outside the suite, merged into its table: the JNI row from
# Java (bench/java), the Python package's rows (bench/python) and the
# command-line tool against npm gcoord (bench/gcoord). Any of them that
# cannot run only leaves its rows out.
extra=()
rows="$top/build/bench/extra-rows.tsv"
: > "$rows"
if [ -x "$top/bench/java/run.sh" ] &&
   "$top/bench/java/run.sh" "$top/build/bench" "$top/build/bench/java-rows.tsv"; then
  cat "$top/build/bench/java-rows.tsv" >> "$rows"
fi
if [ -x "$top/bench/python/run.sh" ]; then
  "$top/bench/python/run.sh" "$top/build/bench" "$rows" || echo "the Python rows are left out"
fi
if [ -x "$top/bench/gcoord/run.sh" ]; then
  "$top/bench/gcoord/run.sh" "$top/build/bench" "$rows" \
    ${x86args[@]:+"$top/build/bench-x86" "$top/build/bench-x86/rows.tsv"} ||
    echo "the gcoord row is left out"
fi
[ -s "$rows" ] && extra=("--tessel_extra_rows=$rows")
# Ten short repetitions of each side, shuffled among all the others, so
# that a burst of other load on the machine does not decide a row; the
# table keeps each side's fastest repetition.
echo "== host 64-bit build =="
exec "$top/build/bench/bin/tessel_bench" --benchmark_repetitions=10 --benchmark_min_time=0.1 \
  --benchmark_enable_random_interleaving=true \
  "${extra[@]}" "${x86args[@]}" "$@"
