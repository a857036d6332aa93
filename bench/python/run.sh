#!/usr/bin/env bash
# The Python rows of the benchmark table (bench_convert.py): installs the
# bench build into BUILD_DIR/python-prefix, the package into the venv
# BUILD_DIR/python-venv (--system-site-packages: numpy, Dask from Debian;
# pip without build isolation) and appends its rows to ROWS_FILE.
# Usage: run.sh BUILD_DIR ROWS_FILE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd) rows=$2
prefix="$build/python-prefix" venv="$build/python-venv"
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
TESSEL_PREFIX="$prefix" "$venv/bin/pip" install --quiet --no-build-isolation --no-deps \
  --force-reinstall "$top/python"
# From the top directory, so that python/ (the sources) is not imported.
cd "$top"
"$venv/bin/python" "$here/bench_convert.py" "$rows"
