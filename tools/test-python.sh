#!/usr/bin/env bash
# The python lane: the Python package (python/) built against an installed
# host build and its pytest suite run against the host build's tessel tool.
#   1. builds the host lane and installs it into build/python/prefix;
#   2. makes a venv build/python/venv with --system-site-packages (numpy,
#      pandas, GeoPandas, Shapely, Dask and pytest come from Debian; no
#      package index is used) and pip-installs ./python into it without
#      build isolation, finding the library through TESSEL_PREFIX;
#   3. runs python/tests with TESSEL_CLI=build/host/bin/tessel.
# Usage: tools/test-python.sh [pytest args]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs"
prefix="$top/build/python/prefix"
venv="$top/build/python/venv"
rm -rf "$prefix"
cmake --install build/host --prefix "$prefix" >/dev/null
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
TESSEL_PREFIX="$prefix" TESSEL_BUILD_JOBS="$jobs" \
  "$venv/bin/pip" install --quiet --no-build-isolation --no-deps --force-reinstall "$top/python"
# From the top directory: python/ itself is not on sys.path, so the tests
# import the installed package, not the source tree.
TESSEL_CLI="$top/build/host/bin/tessel" \
  "$venv/bin/python" -m pytest -q -p no:cacheprovider "$top/python/tests" "$@"
