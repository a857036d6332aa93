#!/usr/bin/env python3
"""Compiles the libraries' sources with clang and -Wthread-safety as errors.

Reads the compile commands of a build tree (CMAKE_EXPORT_COMPILE_COMMANDS),
keeps the library sources (engine/, jni/, keyprovider/), swaps the compiler
for clang and checks each file without generating code (-fsyntax-only), so
every lock annotation (VI_GUARDED_BY and friends, vi/vos/VThreadAnnotations.h)
is enforced. Only the thread-safety warnings are errors here: clang's other
warnings are the fuzz lane's business (it builds the libraries with clang
and -Werror), so a clang-only warning elsewhere does not hide this check's
verdict. Exit status 0 when every file passes, 1 otherwise.

Usage: check-thread-safety.py COMPILE_COMMANDS_JSON SOURCE_DIR CLANGXX [JOBS]
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

LIBRARY_DIRS = ("engine", "jni", "keyprovider")
# Options of the GCC command line that name outputs or dependency files.
DROP_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
DROP = {"-c", "-MD", "-MMD", "-Werror"}
CHECK = ["-fsyntax-only", "-Wthread-safety", "-Werror=thread-safety",
         "-Wno-unknown-warning-option"]


def clang_command(entry, clang):
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = [clang]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in DROP_WITH_VALUE:
            skip = True
            continue
        if a in DROP or a == entry["file"]:
            continue
        out.append(a)
    return out + CHECK + [entry["file"]]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    commands, source_dir, clang = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else (os.cpu_count() or 2)
    roots = tuple(os.path.join(source_dir, d) + os.sep for d in LIBRARY_DIRS)
    entries = {}
    with open(commands) as f:
        for e in json.load(f):
            path = os.path.realpath(os.path.join(e["directory"], e["file"]))
            if path.startswith(roots) and path not in entries:
                e["file"] = path
                entries[path] = e
    if not entries:
        sys.exit("no library sources in " + commands)

    def run(entry):
        p = subprocess.run(clang_command(entry, clang), cwd=entry["directory"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return entry["file"], p.returncode, p.stdout

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, rc, output in pool.map(run, sorted(entries.values(), key=lambda e: e["file"])):
            if rc != 0:
                failed += 1
                print(output, end="")
    print("thread-safety compile: %d of %d library sources failed" % (failed, len(entries))
          if failed else "thread-safety compile: %d library sources clean" % len(entries))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
