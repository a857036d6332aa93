#!/usr/bin/env bash
# Builds the API reference (HTML) from the public headers into build/docs
# (or $1). Fails on any Doxygen warning.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/docs}
command -v doxygen >/dev/null || "$top/tools/install-deps.sh"
mkdir -p "$out"
cd "$top"
TESSEL_DOCS_OUT="$out" doxygen docs/Doxyfile
echo "API reference: $out/html/index.html"
