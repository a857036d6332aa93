#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Idempotent; needs root (as on the development machines and CI).
set -euo pipefail
need=(cmake ninja-build g++ g++-multilib googletest libgtest-dev openjdk-17-jdk-headless
      junit5 binutils python3 clang libclang-rt-dev doxygen libcli11-dev nlohmann-json3-dev
      # the Python package (python/) and its tests: tools/test-python.sh
      pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pip python3-venv
      python3-setuptools python3-wheel python3-pytest python3-pandas python3-geopandas
      python3-shapely python3-dask python3-distributed
      # the log echo against Android's liblog (host lane)
      android-liblog-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
