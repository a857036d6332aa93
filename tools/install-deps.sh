#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Idempotent; needs root (as on the development machines and CI).
set -euo pipefail
need=(cmake ninja-build g++ g++-multilib googletest libgtest-dev openjdk-17-jdk-headless
      junit5 binutils python3 clang libclang-rt-dev doxygen libcli11-dev nlohmann-json3-dev)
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
