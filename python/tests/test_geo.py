"""tessel.geo: geometry strings and GeoJSON-like dicts as the tool reads
and writes them; simplification and clipping with the tool's semantics."""

import json

import numpy as np
import pytest
import shapely.geometry

import tessel

LINE = ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;"
TRIANGLE = ".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;|*=AAAAAAAAAAAAkBAAAAAAAAAAkBAAkBAgkBAg;"

STRINGS = [
    LINE,
    ".=7////DHAAAAA;",                     # the point (-0.05, 0.07)
    TRIANGLE,
    ".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;|-=AAAAAAAAAAAAkBAAAAAA;=kBAAAAkBAAAAkBAgAAAA;",  # two lines
    ".=AAAAAAAAAAAA;|.=YJAAAAYJAAAA;|*=AAAAAAAAAAAAkBAAAAAAAAAAkBAAkBAgkBAg;"
    "=0HAAAA0HAAAAkBAAAAAAAAAAkBAAkBAgkBAg;",  # two rings
    ".=AAAAAAAAAAAA;|.=kBAAAAkBAAAA;|-=AAAAAAAAAAAA;;",  # an empty part
    ".=/////f/////P;|.=/////f/////P;|-=/////f/////P;",  # 32-bit extremes
]


@pytest.mark.parametrize("text", STRINGS)
def test_decode_equals_the_tool(cli, text):
    want = json.loads(cli.run("geo", "decode", text).stdout)
    assert tessel.geo.decode(text) == want
    assert tessel.geo.decode(text.encode() + b"\n") == want


@pytest.mark.parametrize("text", STRINGS)
def test_encode_of_decode_equals_the_tool(cli, text):
    g = tessel.geo.decode(text)
    want = cli.run("geo", "encode", stdin=json.dumps(g)).stdout.strip()
    assert tessel.geo.encode(g) == want


GEOMETRIES = [
    {"type": "Point", "coordinates": [116.404, 39.915]},
    {"type": "LineString", "coordinates": [[10, 20], [10.1, 19.9], [10.125, 19.875]]},
    {"type": "MultiLineString", "coordinates": [[[0, 0], [1, 1]], [[2, 2], [3, 1e5]]]},
    {"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1], [0, 0]]]},
    {"type": "MultiPolygon", "coordinates": [[[[0, 0], [1, 0], [1, 1], [0, 0]]],
                                             [[[5, 5], [6, 5], [6, 6], [5, 5]]]]},
    {"type": "LineString", "bbox": [-1, -1, 5, 5], "coordinates": [[0, 0], [1, 1]]},
    {"type": "Feature", "properties": {"name": "a"},
     "geometry": {"type": "LineString", "coordinates": [[0.004, 0.005], [0.015, -0.005]]}},
]


@pytest.mark.parametrize("geometry", GEOMETRIES, ids=lambda g: g["type"])
def test_encode_equals_the_tool(cli, geometry):
    want = cli.run("geo", "encode", stdin=json.dumps(geometry)).stdout.strip()
    assert tessel.geo.encode(geometry) == want


def test_shapely_geometries_are_accepted():
    line = shapely.geometry.LineString([(10, 20), (10.1, 19.9)])
    assert tessel.geo.encode(line) == LINE
    poly = shapely.geometry.Polygon([(0, 0), (1, 0), (1, 1)])
    assert tessel.geo.encode(poly) == tessel.geo.encode(GEOMETRIES[3])
    back = shapely.geometry.shape(tessel.geo.decode(LINE))
    assert back.equals(line)


def test_encode_decode_round_trip():
    # Property: any line of hundredths within the 32-bit range comes back
    # from encode -> decode unchanged, and re-encodes to the same string.
    rng = np.random.default_rng(17)
    for trial in range(200):
        n = int(rng.integers(1, 40))
        scale = [10, 8388607, 2**31 - 1][trial % 3]
        pts = rng.integers(-scale, scale, size=(n, 2), endpoint=True) / 100.0
        if n == 1:
            g = {"type": "Point", "coordinates": pts[0].tolist()}
        else:
            g = {"type": "LineString", "coordinates": pts.tolist()}
        text = tessel.geo.encode(g)
        back = tessel.geo.decode(text)
        assert back["coordinates"] == g["coordinates"], text
        assert tessel.geo.encode(back) == text


BAD_STRINGS = [
    # (text, message fragment)
    (LINE[:-1], "offset 54: the last part lacks its closing ';'"),
    (LINE[:40], "offset 40: a token is cut short"),
    (LINE + "=oPAAAAQfAAAA", "lacks its closing ';'"),
    (".=7////DHAAAAA;junk", "offset 15: characters after the point"),
    (".=7////DHAAAAA", "offset 14: a point piece lacks its closing ';'"),
    (".=7///\0DHAAAAA;", "offset 6: a character outside the token alphabet"),
    (".=7///\u00e9DHAAAAA;", "offset 6: a character outside the token alphabet"),
    ("", "empty"),
    (".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;", "offset 31: expected '|'"),
    (".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|", "the body is missing"),
    (".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|x=oPAAAAQfAAAA;", "offset 32: expected a geometry type"),
    (".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-", "the body holds no part"),
    (".=oPAAAAGfAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAA;", "offset 13"),
]


@pytest.mark.parametrize("text,message", BAD_STRINGS)
def test_bad_geometry_strings_raise(text, message):
    with pytest.raises(ValueError, match=message):
        tessel.geo.decode(text)


@pytest.mark.parametrize("geometry,message", [
    ({"type": "LineString", "coordinates": []}, "no points"),
    ({"type": "Polygon", "coordinates": []}, "no points"),
    ({"type": "MultiPoint", "coordinates": [[0, 0]]}, "not a MultiPoint"),
    ({"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [0, 0]], [[0, 0], [1, 0], [0, 0]]]}, "holes"),
    ({"type": "LineString", "coordinates": [[0, 0], [3e7, 0]]}, "out of range"),
    ({"type": "LineString", "coordinates": [[0, 0], [float("nan"), 0]]}, "out of range"),
    ({"type": "LineString", "coordinates": [[0, 0], ["x", 0]]}, "malformed positions"),
    ({"type": "Circle", "coordinates": [0, 0]}, "not a Circle"),
    ("not a geometry", "expected a GeoJSON-like dict"),
])
def test_bad_geometries_raise(geometry, message):
    with pytest.raises(ValueError, match=message):
        tessel.geo.encode(geometry)


def tool_json(cli, args, doc):
    return json.loads(cli.run("geo", *args, stdin=json.dumps(doc)).stdout)


ROAD = {"type": "LineString", "bbox": [0, 0, 0, 0],
        "coordinates": [[0, 0], [10, 3.99], [20, 0], [30, 7], [40, 0], [40, 10], [-10, 10]]}


@pytest.mark.parametrize("level", [1, 14, 16, 18, 22])
def test_simplify_equals_the_tool(cli, level):
    doc = {"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"k": 1}, "geometry": ROAD},
        {"type": "Feature", "properties": None, "geometry": GEOMETRIES[4]},
        {"type": "Feature", "properties": None, "geometry": GEOMETRIES[0]},
    ]}
    assert tessel.geo.simplify(doc, level) == tool_json(cli, ["simplify", "--level", str(level)], doc)


@pytest.mark.parametrize("rect", [(0, 0, 20, 20), (5, -1, 35, 5), (100, 100, 200, 200)])
def test_clip_equals_the_tool(cli, rect):
    doc = {"type": "GeometryCollection", "geometries": [
        ROAD, GEOMETRIES[2], {"type": "MultiPoint", "coordinates": [[1, 1], [0, 0], [30, 2]]}]}
    want = tool_json(cli, ["clip", "--rect", ",".join(map(str, rect))], doc)
    assert tessel.geo.clip(doc, rect) == want


def test_simplify_and_clip_refuse_what_the_tool_refuses():
    with pytest.raises(ValueError, match="outside 1-22"):
        tessel.geo.simplify(ROAD, 23)
    with pytest.raises(ValueError, match="polygons are not clipped"):
        tessel.geo.clip(GEOMETRIES[3], (0, 0, 1, 1))
    with pytest.raises(ValueError, match="xmin > xmax"):
        tessel.geo.clip(ROAD, (5, 0, 1, 1))
