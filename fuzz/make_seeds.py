#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/<target>/corpus/.

Seeds are named seed-<n>; inputs kept from findings (crash-*, leak-*, ...)
are never touched. Besides plain valid inputs the seeds hold the hostile
shapes other parsers' advisories taught: double-byte lead bytes right before
'"', '\\' and the end, and every multi-byte sequence and escape cut at every
position. Run it again after changing a list; the seed files are committed.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def cuts(text):
    """Every proper prefix of `text` (bytes)."""
    return [text[:i] for i in range(1, len(text))]


def write(target, seeds):
    d = os.path.join(HERE, target, "corpus")
    if not os.path.isdir(os.path.join(HERE, target)):
        return
    os.makedirs(d, exist_ok=True)
    for f in os.listdir(d):
        if f.startswith("seed-"):
            os.remove(os.path.join(d, f))
    uniq = []
    for s in seeds:
        if s not in uniq:
            uniq.append(s)
    for i, s in enumerate(uniq):
        with open(os.path.join(d, "seed-%03d" % i), "wb") as f:
            f.write(s)


def units(text):
    return b"".join(struct.pack("<H", u) for u in text)


def json_seeds():
    base = [
        b'  [1, 2.5, -3e2, "x"]  trailing',
        b'{"Key":1,"key":[true,false,null],"s":"a\\u4e2d\\n\\t\\"\\\\\\/\\b\\f\\r\\q"}',
        b'{"a":{"b":{"c":[[],{},[{}]]}}}',
        b'0123', b'-0', b'1e999', b'0e999', b'3000000000', b'1e-7', b'1e13', b'0.5',
        b'"\xd6\x22x"', b'"\xd6\\"', b'"ab\xd6', b'["\xd2\xbb", "\x80\xff"]',
        b'"\\u00e9\\ud83d\\ude00"', b'{"":1}', b'[' * 1001 + b']' * 1001,
        b'{"n":-12.25e+3,"m":1E-2}', b'"\x01\x1f\x7f"',
    ]
    out = list(base)
    for s in [b'"a\\u4e2d"', b'{"k":"\xd6\x22"}', b'[1.5e-3,"\\n"]', b'{"x":true}']:
        out += cuts(s)
    return out


def cmmap_seeds():
    out = []
    utf8 = "a\u00e9\u4e2d\U0001F600".encode("utf-8") + b"\xf8\x88\x80\x80\x80\xfc\x84\x80\x80\x80\x80"
    gbk = b"a\xd2\xbb\x80\xff\x81\x7f\xa1\xe9\xd6"
    wide = units([0x61, 0xE9, 0x4E2D, 0xD83D, 0xDE00, 0x20AC, 0xA2, 0xFFE5, 0xE000, 0])
    for room in (0, 1, 3, 255):
        for cp in (0, 1):
            out.append(bytes([cp | 0, room]) + (utf8 if cp else gbk))
            out.append(bytes([cp | 2, room]) + wide)
            out.append(bytes([cp | 4, room]) + utf8)
            out.append(bytes([cp | 6, room]) + wide)
    for c in cuts(utf8):
        out.append(bytes([1, 255]) + c)
        out.append(bytes([4, 2]) + c)
    for c in cuts(gbk):
        out.append(bytes([0, 255]) + c)
    return out


def random_seeds(count, length, salt):
    import random
    r = random.Random(salt)
    return [bytes(r.randrange(256) for _ in range(r.randrange(1, length)))
            for _ in range(count)]


LINE = b".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;"
POINT = b".=7////DHAAAAA;"
TRIANGLE = b"*=AAAAAAAAAAAAkBAAAAAAAAAAkBAAkBAgkBAg;"
RECT = b".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;|"


def geo_string_seeds():
    texts = [LINE, POINT, RECT + TRIANGLE, RECT + b"-;;", RECT + b".=AAAAAAAAAAAA;",
             RECT + b"-=//////////D=AAAAAAAAAAAA////////;", b".=7////DHAAA", b"|||",
             b".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|*" + b"=AAAAAAAAAAAA" * 3 + b";"]
    out = []
    for t in texts:
        out.append(b"\x00" + t)
        out.append(b"\x01" + t.decode().encode("utf-16-le"))
    for c in cuts(LINE) + cuts(RECT + TRIANGLE):
        out.append(b"\x00" + c)
    return out


def geo_diff_seeds():
    bodies = [(2, b"-=oPAAAAQfAAAAKAAAKAAg;"), (3, TRIANGLE), (1, b".=7////DHAAAAA;"),
              (2, b"-;;;"), (2, b"*" + TRIANGLE[1:]), (2, b"-=oPAAAAQfAAAAKAAA"),
              (7, b"-=//////////D////////;")]
    out = [bytes([t]) + b for t, b in bodies]
    for c in cuts(TRIANGLE):
        out.append(bytes([3]) + c)
    return out


def base64_seeds():
    return [b"YWJjZA==", b"YWI=", b"YWJj", b"Y", b"YW", b"YWJ", b"abc-def", b"ab=cd",
            b"+/+/", b"\xffYWJj", bytes(range(256))]


def double_array_seeds():
    def pack(vals):
        return b"".join(struct.pack("<d", v) for v in vals)
    nan, inf = float("nan"), float("inf")
    return [pack([0, 0, 10, 10, 2, 1.5, 2.5, 1, -1, 1, 1]), pack([1.239, -1.239]),
            pack([0, 0, 1, 1, 3, 0, 0, 1, 0, 0, 1, -1, -1]), pack([0, 0, 0, 0, 2, 1, 1]),
            pack([nan, inf, -inf, 1e300, 2, nan, 1, inf, 1, -inf, 1]),
            pack([0, 0, 0, 0, 2, 2.147e7, 0, 2.147e7, 0, 2.147e7, 0]),
            pack([1, 2, 3, 4]), pack([0] * 6)]


def url_seeds():
    texts = [b"a b/\xfc", b"-._~", b"%e4%b8%ad+x", b"50%", b"%", b"%4", b"%zz%4g",
             b"a%20b%26c", b"%C3%BC%ED%A0%BD%F0%9F%98%80", b"\xd2\xbb%41"]
    out = [b"\x00" + t for t in texts]
    out.append(b"\x01" + "a\u00fc\u4e2d".encode("utf-16-le") + b"\x3d\xd8\x00\xde")
    for c in cuts(b"%e4%b8%ad"):
        out.append(b"\x00" + c)
    return out


def bundle_seeds():
    texts = [b'{"ok":true,"n":2,"s":"x","b":{"c":[1,2.5]},"a":["x","y"],"o":[{"p":1},{}]}',
             b'[1,2]', b'{"a":[],"b":null,"c":[1,"x"],"d":["x","y"]}', b'{"":1,"k":"\xd2\xbb"}',
             b'{"u":"\\u4e2d","f":false,"big":3000000000,"e":1e-7}', b'{"x":1e999}',
             b'{"k":"\xd6\x22","m":[{"n":[{"o":1}]}]}', b'{"dup":1,"DUP":2,"dup":3}', b'nope']
    out = [b"\x00" + t for t in texts]
    out.append(b"\x01" + '{"\u4e2d":"\u00e9"}'.encode("utf-16-le"))
    for c in cuts(b'{"k":"\xd6\x22","a":[1]}'):
        out.append(b"\x00" + c)
    return out


def geo_bundle_seeds():
    return random_seeds(24, 400, "geo_bundle")


def url_sign_seeds():
    texts = [b"b=2&a=1&c=3", b"rg_x=9&a=1", b"a=1", b"", b"a=2&B=1", b"a=1=2=3", b"=&=&",
             b"k=v&rg_=1&rg=2&&x", b"z=\xd2\xbb&y=\x80", b"b=1&b=0&a=&=x"]
    out = [b"\x00" + t for t in texts]
    out += [b"\x02" + t + b"\x01secret" for t in texts[:3]]
    out.append(b"\x01" + "b=\u4e2d&a=1".encode("utf-16-le"))
    for c in cuts(b"rg_a=1&b=2"):
        out.append(b"\x00" + c)
    # Many pairs without '&': every value is the rest of the text (O(n^2)
    # output), once with equal keys and once with descending keys that the
    # exchange sort swaps; these once took minutes.
    out.append(b"\x00" + b"a=" * 500)
    key = lambda v: bytes([97 + v // 676, 97 + v // 26 % 26, 97 + v % 26])
    out.append(b"\x00" + b"".join(key(i) + b"=" for i in range(299, -1, -1)))
    return out


def main():
    write("url_sign", url_sign_seeds())
    write("bundle_json", bundle_seeds())
    write("geo_bundle", geo_bundle_seeds())
    write("url_escape", url_seeds())
    write("geo_string", geo_string_seeds())
    write("geo_diff", geo_diff_seeds())
    write("base64", base64_seeds())
    write("geo_double_array", double_array_seeds())
    write("cvstring_ops", random_seeds(24, 200, "cvstring"))
    write("json_parse", json_seeds())
    write("cmmap_convert", cmmap_seeds())
    return 0


if __name__ == "__main__":
    sys.exit(main())
