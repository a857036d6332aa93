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


def test_simplify_and_clip_equal_the_tool_where_it_shares_their_semantics(cli):
    # Lines that stay whole and points strictly inside give the same in the
    # tool's older clip and simplify as in the shared code.
    doc = {"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"k": 1},
         "geometry": {"type": "LineString", "coordinates": [[1, 1], [5, 5], [9, 1]]}},
        {"type": "Feature", "properties": None,
         "geometry": {"type": "MultiPoint", "coordinates": [[1, 1], [0, 0], [30, 2]]}}]}
    want = json.loads(cli.run("geo", "clip", "--rect", "0,0,10,10", stdin=json.dumps(doc)).stdout)
    assert tessel.geo.clip(doc, (0, 0, 10, 10)) == want


BEIJING_ROAD = [[116.404, 39.915], [116.4045, 39.915], [116.405, 39.915]]


@pytest.mark.parametrize("name,geometry,rect,system,want", [
    ("a line that leaves and comes back gives its pieces",
     {"type": "LineString", "coordinates": [[1, 0], [4, 0], [4, 5], [1, 5], [1, 10], [4, 10]]},
     (0, -1, 3, 11), None,
     {"type": "MultiLineString",
      "coordinates": [[[1, 0], [3.0, 0.0]], [[3.0, 5.0], [1, 5], [1, 10], [3.0, 10.0]]]}),
    ("one piece stays a LineString, positions and z unchanged",
     {"type": "LineString", "coordinates": [[116.404, 39.915, 7.5], [116.41, 39.92, 8.0]]},
     (116, 39, 117, 40), "wgs84",
     {"type": "LineString", "coordinates": [[116.404, 39.915, 7.5], [116.41, 39.92, 8.0]]}),
    ("a line outside leaves an empty LineString",
     {"type": "LineString", "coordinates": [[20, 20], [30, 30]]}, (0, 0, 10, 10), None,
     {"type": "LineString", "coordinates": []}),
    ("MultiLineString pieces in order",
     {"type": "MultiLineString", "coordinates": [[[-5, 5], [5, 5]], [[5, -5], [5, 15]]]},
     (0, 0, 10, 10), None,
     {"type": "MultiLineString", "coordinates": [[[0.0, 5.0], [5, 5]], [[5.0, 0.0], [5.0, 10.0]]]}),
    ("points on the edge go, points inside stay",
     {"type": "MultiPoint", "coordinates": [[0, 5], [5, 5], [10, 10], [9.9999999, 9.9999999]]},
     (0, 0, 10, 10), None,
     {"type": "MultiPoint", "coordinates": [[5, 5], [9.9999999, 9.9999999]]}),
    ("a Point outside keeps its type with empty coordinates",
     {"type": "Point", "coordinates": [50, 50]}, (0, 0, 10, 10), None,
     {"type": "Point", "coordinates": []}),
    ("metres on the 1 cm grid",
     {"type": "LineString", "coordinates": [[12959581.27, 4827037.49], [12959681.2, 4827037.49]]},
     (12959500, 4827000, 12959600.5, 4827100), "mv09mc",
     {"type": "LineString", "coordinates": [[12959581.27, 4827037.49], [12959600.5, 4827037.49]]}),
])
def test_clip(name, geometry, rect, system, want):
    assert tessel.geo.clip(geometry, rect, system=system) == want, name


def test_clip_reads_units_from_crs():
    line = {"type": "LineString", "coordinates": [[12959581.27, 4827037.49], [12959681.2, 4827037.49]]}
    with pytest.raises(ValueError, match="not longitude/latitude degrees"):
        tessel.geo.clip(line, (0, 0, 2e7, 1e7))
    doc = {"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {}, "geometry": line}],
           "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}}}
    out = tessel.geo.clip(doc, (0, 0, 2e7, 1e7))
    assert out["features"][0]["geometry"] == line and out["crs"] == doc["crs"]
    doc["crs"] = {"type": "name", "properties": {"name": "EPSG:2000"}}
    with pytest.raises(ValueError, match='pass system="wgs84"'):
        tessel.geo.clip(doc, (0, 0, 1, 1))


def test_clip_pieces_lie_in_the_rectangle():
    # Property: every point of every piece lies in the rectangle (crossings
    # within one 1e-7 degree step), and points that stay are input positions.
    rng = np.random.default_rng(5)
    for _ in range(100):
        line = np.column_stack([rng.uniform(116.0, 117.0, 30), rng.uniform(39.5, 40.5, 30)])
        rect = (116.3, 39.8, 116.7, 40.2)
        out = tessel.geo.clip({"type": "LineString", "coordinates": line.tolist()}, rect)
        pieces = [out["coordinates"]] if out["type"] == "LineString" else out["coordinates"]
        inputs = {tuple(p) for p in line.tolist()}
        for piece in pieces:
            assert len(piece) >= 2
            for x, y in piece:
                assert rect[0] - 1e-7 <= x <= rect[2] + 1e-7 and rect[1] - 1e-7 <= y <= rect[3] + 1e-7
            for x, y in piece[1:-1]:
                assert (x, y) in inputs


def offset_north(lon, lat, metres):
    return [lon, lat + metres / 111_000.0]


@pytest.mark.parametrize("name,coords,kwargs,kept", [
    ("a straight line keeps its two ends", BEIJING_ROAD, {"level": 18}, [0, 2]),
    ("30 m off the chord stays at level 16 (16 m)",
     [[116.404, 39.915], offset_north(116.405, 39.915, 30), [116.406, 39.915]], {"level": 16}, [0, 1, 2]),
    ("30 m off the chord goes at level 14 (64 m)",
     [[116.404, 39.915], offset_north(116.405, 39.915, 30), [116.406, 39.915]], {"level": 14}, [0, 2]),
    ("tolerance in metres",
     [[116.404, 39.915], offset_north(116.405, 39.915, 30), [116.406, 39.915]], {"tolerance": 25}, [0, 1, 2]),
    ("metres: 3.99 m off goes at level 18 (4 m)",
     [[0, 0], [1000, 3.99], [2000, 0]], {"level": 18, "system": "mv09mc"}, [0, 2]),
    ("metres: 4 m off stays at level 18",
     [[0, 0], [1000, 4], [2000, 0]], {"level": 18, "system": "mv09mc"}, [0, 1, 2]),
])
def test_simplify(name, coords, kwargs, kept):
    out = tessel.geo.simplify({"type": "LineString", "coordinates": coords}, **kwargs)
    assert out == {"type": "LineString", "coordinates": [coords[i] for i in kept]}, name


def test_simplify_keeps_input_positions():
    # Property: the result is a subsequence of the input with the same ends,
    # positions bit for bit (degree input is not rounded).
    rng = np.random.default_rng(9)
    for level in (10, 14, 18):
        walk = np.cumsum(rng.normal(0, 1e-4, size=(500, 2)), axis=0) + [116.404, 39.915]
        coords = walk.tolist()
        out = tessel.geo.simplify({"type": "Polygon", "coordinates": [coords]}, level)["coordinates"][0]
        assert out[0] == coords[0] and out[-1] == coords[-1]
        it = iter(coords)
        assert all(any(p == q for q in it) for p in out)


def test_simplify_and_clip_refuse_bad_arguments():
    road = {"type": "LineString", "coordinates": BEIJING_ROAD}
    cases = [
        (lambda: tessel.geo.simplify(road, 23), "outside 1-22"),
        (lambda: tessel.geo.simplify(road), "level or tolerance"),
        (lambda: tessel.geo.simplify(road, 12, tolerance=5), "level or tolerance"),
        (lambda: tessel.geo.simplify(road, tolerance=0), "positive"),
        (lambda: tessel.geo.simplify(road, 12, system="bd09"), "unknown coordinate system"),
        (lambda: tessel.geo.clip(GEOMETRIES[3], (0, 0, 1, 1)), "polygons are not clipped"),
        (lambda: tessel.geo.clip(road, (5, 0, 1, 1)), "xmin > xmax"),
        (lambda: tessel.geo.clip({"type": "LineString", "coordinates": [[1, 1]]}, (0, 0, 2, 2)),
         "a line needs two points"),
        (lambda: tessel.geo.clip(road, (0, 0, 1)), "4 numbers"),
    ]
    for call, message in cases:
        with pytest.raises(ValueError, match=message):
            call()
