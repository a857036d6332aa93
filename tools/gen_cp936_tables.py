#!/usr/bin/env python3
"""Packs the code page 936 tables of data/cp936/ into the two blobs that
CVCMMap::GlobalInit unpacks, and writes them as a C++ source file.

Blob layout (all 16-bit fields little-endian):
  0  magic "MM" (double-byte code -> UTF-16) or "WM" (UTF-16 -> code)
  2  format word 0x0200
  4  range count
  6  default unit 0 (stored, never used)
  8  range records: first key, number of keys (4 bytes each)
  .. values, one per key, ranges in order

"MM": one range per lead byte 81-FE. Leads 81-A0, A8-A9 and B0-F7 span trail
40-FE; A1-A7 span A1-FE; AA-AF and F8-FE span 40-A0, so the user-defined
areas AAA1-AFFE, F8A1-FEFE and A140-A7A0 stay out. Trail 7F holds 003F.

"WM": every unit that "MM" produces (its code is the exact reverse) plus every
best-fit unit of the reverse table whose double-byte code lies inside the
"MM" spans. Values hold the lead byte in the low 8 bits and the trail byte in
the high 8 bits, so the two stored bytes are the code in text order. Runs of
keys separated by at most MERGE_GAP missing units share one range; the holes
hold FFFF (no mapping).

Usage: gen_cp936_tables.py [--data DIR] [--out FILE] [--check REFERENCE]
With --check the output is compared byte for byte with REFERENCE and the exit
status is 1 when they differ.
"""

import argparse
import os
import sys

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DEFAULT_DATA = os.path.join(TOP, "data", "cp936")
DEFAULT_OUT = os.path.join(TOP, "engine", "dev", "src", "vi", "vos", "vbase",
                           "VCMMapTables936.cpp")

FORMAT_WORD = 0x0200
DEFAULT_UNIT = 0
NO_MAPPING = 0xFFFF
# Largest run of missing units merged into a "WM" range (gives 30 ranges).
MERGE_GAP = 24
BYTES_PER_LINE = 12


def trail_span(lead):
    """Inclusive trail-byte span of the "MM" range of one lead byte."""
    if 0x81 <= lead <= 0xA0 or 0xA8 <= lead <= 0xA9 or 0xB0 <= lead <= 0xF7:
        return 0x40, 0xFE
    if 0xA1 <= lead <= 0xA7:
        return 0xA1, 0xFE
    return 0x40, 0xA0  # AA-AF, F8-FE


def in_mm_spans(code):
    lead, trail = code >> 8, code & 0xFF
    if not 0x81 <= lead <= 0xFE:
        return False
    lo, hi = trail_span(lead)
    return lo <= trail <= hi and trail != 0x7F


def read_pairs(path):
    pairs = []
    with open(path, encoding="ascii") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) != 2:
                sys.exit(f"{path}:{n}: expected two columns")
            pairs.append((fields[0], fields[1]))
    return pairs


def build_mm(forward):
    ranges = []
    for lead in range(0x81, 0xFF):
        lo, hi = trail_span(lead)
        values = []
        for trail in range(lo, hi + 1):
            code = lead << 8 | trail
            if code not in forward:
                sys.exit(f"forward table lacks code {code:04X}")
            unit = forward[code]
            if trail == 0x7F and unit != 0x003F:
                sys.exit(f"code {code:04X}: trail 7F must map to 003F")
            values.append(unit)
        ranges.append((lead << 8 | lo, values))
    return ranges


def build_wm(mm_ranges, reverse_double):
    mapping = {}
    for first, values in mm_ranges:
        for i, unit in enumerate(values):
            code = first + i
            if code & 0xFF == 0x7F:
                continue
            if unit in mapping:
                sys.exit(f"unit {unit:04X} comes from two codes")
            if reverse_double.get(unit) != code:
                sys.exit(f"reverse table does not invert {code:04X} -> {unit:04X}")
            mapping[unit] = code
    for unit, code in reverse_double.items():
        if unit not in mapping and in_mm_spans(code):
            mapping[unit] = code
    keys = sorted(mapping)
    runs = []
    start = prev = keys[0]
    for k in keys[1:]:
        if k - prev - 1 > MERGE_GAP:
            runs.append((start, prev))
            start = k
        prev = k
    runs.append((start, prev))
    ranges = []
    for first, last in runs:
        values = []
        for unit in range(first, last + 1):
            code = mapping.get(unit)
            values.append(NO_MAPPING if code is None else (code >> 8) | (code & 0xFF) << 8)
        ranges.append((first, values))
    return ranges


def pack(magic, ranges):
    out = bytearray(magic.encode("ascii"))
    for word in (FORMAT_WORD, len(ranges), DEFAULT_UNIT):
        out += word.to_bytes(2, "little")
    for first, values in ranges:
        out += first.to_bytes(2, "little") + len(values).to_bytes(2, "little")
    for _, values in ranges:
        for v in values:
            out += v.to_bytes(2, "little")
    return bytes(out)


def emit_bytes(lines, data):
    for i in range(0, len(data), BYTES_PER_LINE):
        lines.append("    " + " ".join(f"0x{b:02X}," for b in data[i:i + BYTES_PER_LINE]))


def emit_blob(lines, name, magic, ranges):
    blob = pack(magic, ranges)
    total = sum(len(v) for _, v in ranges)
    lines.append(f"// \"{magic}\": {len(ranges)} ranges, {total} values, {len(blob)} bytes.")
    lines.append(f"extern const unsigned char {name}[] = {{")
    lines.append("    // magic, format word, range count, default unit")
    emit_bytes(lines, blob[:8])
    lines.append("    // range records: first key, number of keys")
    emit_bytes(lines, blob[8:8 + 4 * len(ranges)])
    offset = 8 + 4 * len(ranges)
    for first, values in ranges:
        lines.append(f"    // values of range {first:04X}, {len(values)} keys")
        emit_bytes(lines, blob[offset:offset + 2 * len(values)])
        offset += 2 * len(values)
    lines.append("};")
    lines.append(f"extern const unsigned int {name}Size = {len(blob)};")
    lines.append("")


def generate(data_dir):
    forward = {int(c, 16): int(u, 16) for c, u in read_pairs(os.path.join(data_dir, "forward.txt"))}
    reverse_double = {}
    for u, c in read_pairs(os.path.join(data_dir, "reverse.txt")):
        if len(c) == 4:  # single-byte best fits have no place in a double-byte table
            reverse_double[int(u, 16)] = int(c, 16)
    mm = build_mm(forward)
    wm = build_wm(mm, reverse_double)
    lines = [
        "// Generated by tools/gen_cp936_tables.py from data/cp936/; do not edit.",
        "// The code page 936 tables of CVCMMap in their packed form, unpacked into",
        "// the heap by CVCMMap::GlobalInit (see VCMMapInternal.h).",
        "#include \"vi/vos/vbase/VCMMapInternal.h\"",
        "",
        "namespace _mirvo_vi {",
        "namespace cmmap {",
        "",
    ]
    emit_blob(lines, "kMultiToWideBlob", "MM", mm)
    emit_blob(lines, "kWideToMultiBlob", "WM", wm)
    lines += ["}  // namespace cmmap", "}  // namespace _mirvo_vi", ""]
    return "\n".join(lines).encode("ascii")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", default=DEFAULT_DATA)
    ap.add_argument("--out", default=DEFAULT_OUT)
    ap.add_argument("--check", metavar="REFERENCE")
    args = ap.parse_args()
    text = generate(args.data)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "wb") as f:
        f.write(text)
    if args.check:
        with open(args.check, "rb") as f:
            ref = f.read()
        if ref != text:
            a, b = ref.splitlines(), text.splitlines()
            line = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            print(f"{args.check} differs from the regenerated {args.out} "
                  f"(first at line {line + 1}); rerun tools/gen_cp936_tables.py", file=sys.stderr)
            return 1
        print(f"{args.check} matches the regenerated tables")
    return 0


if __name__ == "__main__":
    sys.exit(main())
