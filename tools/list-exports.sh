#!/usr/bin/env bash
# Prints the demangled dynamic symbols a shared library defines, one per line,
# sorted, without the ELF bookkeeping symbols the linker adds on its own.
set -euo pipefail
nm -D --defined-only -C "$1" | cut -d' ' -f3- \
  | grep -vE '^(_init|_fini|_edata|_end|__bss_start)$' \
  | LC_ALL=C sort -u
