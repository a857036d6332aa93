#!/usr/bin/env bash
# Installs a build's "android" component (the jniLibs folder and the Prefab
# package, cmake/TesselAndroidPackage.cmake) into a temporary prefix and
# checks its layout and JSON (tools/check_android_package.py). The host and
# x86 builds stand in for their Android ABIs.
# Usage: test-android-package.sh BUILD_DIR ABI
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1 abi=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --component android --prefix "$work/prefix" >/dev/null
python3 "$top/tools/check_android_package.py" "$work/prefix" "$abi"
