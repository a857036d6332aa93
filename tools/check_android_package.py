#!/usr/bin/env python3
"""Checks the tree an Android build installs (cmake/TesselAndroidPackage.cmake):
the jniLibs folder for apps and the Prefab package for native consumers.

Usage: check_android_package.py PREFIX ABI

The JSON files are checked against Prefab's schema version 2: every key it
knows with its type, no key it does not know, and the values this package
must carry (the ABI, the shared C++ runtime, shared libraries). Each
library must be an ELF shared object of the ABI's class and machine, the
same file under jniLibs and under the module. Prints every problem and
exits 1 when there is one.
"""
import json
import os
import re
import sys

MODULES = ("tessel_base", "tessel_qorv")
# ELF class (1: 32-bit, 2: 64-bit) and e_machine of each Android ABI.
ABIS = {
    "armeabi-v7a": (1, 40),
    "arm64-v8a": (2, 183),
    "x86": (1, 3),
    "x86_64": (2, 62),
}
STLS = ("c++_shared", "c++_static", "none", "system")

problems = []


def problem(text):
    problems.append(text)


def load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        problem(f"{path}: {e}")
        return None


def check_object(path, value, fields, required):
    """fields: key -> predicate(value) -> bool; required: keys that must be there."""
    if not isinstance(value, dict):
        problem(f"{path}: not a JSON object")
        return False
    for key in required:
        if key not in value:
            problem(f"{path}: missing \"{key}\"")
    for key, v in value.items():
        if key not in fields:
            problem(f"{path}: key \"{key}\" is not in the Prefab schema")
        elif not fields[key](v):
            problem(f"{path}: \"{key}\" has a wrong type or value: {v!r}")
    return True


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def is_str_list(v):
    return isinstance(v, list) and all(isinstance(s, str) for s in v)


def opt_str_list(v):
    return v is None or is_str_list(v)


def opt_str(v):
    return v is None or isinstance(v, str)


def check_elf(path, abi):
    try:
        with open(path, "rb") as f:
            head = f.read(20)
    except OSError as e:
        problem(f"{path}: {e}")
        return
    if len(head) < 20 or head[:4] != b"\x7fELF":
        problem(f"{path}: not an ELF file")
        return
    elf_class, machine = ABIS[abi]
    kind = int.from_bytes(head[16:18], "little")
    got_machine = int.from_bytes(head[18:20], "little")
    if head[4] != elf_class or got_machine != machine:
        problem(f"{path}: ELF class {head[4]} machine {got_machine}, {abi} needs {elf_class}/{machine}")
    if kind != 3:  # ET_DYN
        problem(f"{path}: not a shared object (e_type {kind})")


def same_file(a, b):
    try:
        with open(a, "rb") as fa, open(b, "rb") as fb:
            return fa.read() == fb.read()
    except OSError:
        return False


def listing(path):
    try:
        return sorted(os.listdir(path))
    except OSError:
        problem(f"{path}: missing folder")
        return []


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    prefix, abi = sys.argv[1], sys.argv[2]
    if abi not in ABIS:
        sys.exit(f"unknown ABI {abi}")

    jni = os.path.join(prefix, "jniLibs", abi)
    expected_libs = [f"lib{m}.so" for m in MODULES]
    if listing(os.path.join(prefix, "jniLibs")) != [abi]:
        problem(f"{prefix}/jniLibs: must hold exactly the folder {abi}")
    if listing(jni) != expected_libs:
        problem(f"{jni}: holds {listing(jni)}, expected {expected_libs}")
    for lib in expected_libs:
        if os.path.isfile(os.path.join(jni, lib)):
            check_elf(os.path.join(jni, lib), abi)

    prefab = os.path.join(prefix, "prefab")
    package = load_json(os.path.join(prefab, "prefab.json"))
    if package is not None:
        path = os.path.join(prefab, "prefab.json")
        check_object(path, package, {
            "schema_version": lambda v: is_int(v) and v == 2,
            "name": lambda v: isinstance(v, str) and v == "tessel",
            # CMake-compatible: up to four dot-separated numbers.
            "version": lambda v: isinstance(v, str) and re.fullmatch(r"\d+(\.\d+){0,3}", v),
            "dependencies": is_str_list,
        }, ("schema_version", "name", "dependencies"))

    modules = os.path.join(prefab, "modules")
    if listing(modules) != sorted(MODULES):
        problem(f"{modules}: holds {listing(modules)}, expected {sorted(MODULES)}")
    for module in MODULES:
        mdir = os.path.join(modules, module)
        if not os.path.isdir(mdir):
            continue
        library_name = f"lib{module}"
        meta = load_json(os.path.join(mdir, "module.json"))
        if meta is not None:
            path = os.path.join(mdir, "module.json")
            if check_object(path, meta, {
                "export_libraries": is_str_list,
                "library_name": lambda v: v is None or v == library_name,
                "android": lambda v: isinstance(v, dict),
            }, ()):
                if isinstance(meta.get("android"), dict):
                    check_object(path + " android", meta["android"], {
                        "export_libraries": opt_str_list,
                        "library_name": lambda v: v is None or v == library_name,
                    }, ())
        include = os.path.join(mdir, "include")
        if not os.path.isdir(include):
            problem(f"{include}: missing folder")
        if module == "tessel_base" and not os.path.isfile(os.path.join(include, "tessel_base.h")):
            problem(f"{include}: no umbrella header tessel_base.h")
        libs = os.path.join(mdir, "libs")
        if listing(libs) != [f"android.{abi}"]:
            problem(f"{libs}: holds {listing(libs)}, expected android.{abi}")
        adir = os.path.join(libs, f"android.{abi}")
        if listing(adir) != sorted(["abi.json", f"{library_name}.so"]):
            problem(f"{adir}: holds {listing(adir)}, expected abi.json and {library_name}.so")
        info = load_json(os.path.join(adir, "abi.json"))
        if info is not None:
            check_object(os.path.join(adir, "abi.json"), info, {
                "abi": lambda v: v == abi,
                "api": lambda v: is_int(v) and v >= 16,
                "ndk": lambda v: is_int(v) and v >= 1,
                # One C++ runtime across the libraries and their consumers.
                "stl": lambda v: v in STLS and v == "c++_shared",
                "static": lambda v: v is False,
            }, ("abi", "api", "ndk", "stl"))
        so = os.path.join(adir, f"{library_name}.so")
        if os.path.isfile(so):
            check_elf(so, abi)
            if not same_file(so, os.path.join(jni, f"{library_name}.so")):
                problem(f"{so}: differs from the jniLibs copy")

    for p in problems:
        print(p)
    if problems:
        sys.exit(1)
    print(f"android package for {abi} matches the Prefab layout ({len(MODULES)} modules)")


if __name__ == "__main__":
    main()
