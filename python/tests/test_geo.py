"""tessel.geo: geometry strings and GeoJSON-like dicts as the tool reads
and writes them; simplification and clipping with the tool's semantics."""

import json
import subprocess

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
    LINE[:-1],                              # the last part without ';'
    LINE[:40],                              # cut inside a token
    LINE + "=oPAAAAQfAAAA",                 # points after the last ';'
    ".=7////DHAAAAA;junk",
    ".=7////DHAAAAA",
    ".=7///\0DHAAAAA;",
    ".=7///\u00e9DHAAAAA;",
    "",
    "  \n",
    ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;",
    ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|",
    ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|x=oPAAAAQfAAAA;",
    ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-",
    ".=oPAAAAGfAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAA;",
    "  " + LINE[:-1] + "\n",                # offsets count the leading blanks
]


@pytest.mark.parametrize("text", BAD_STRINGS)
def test_bad_geometry_strings_raise_as_the_tool_refuses_them(cli, text):
    p = subprocess.run([cli.path, "geo", "decode", "-"], input=text.encode(), capture_output=True)
    assert p.returncode == 2
    message = p.stderr.decode().removeprefix("tessel: ").split(" (expected")[0]
    assert message.startswith("malformed geometry string at offset")
    with pytest.raises(ValueError) as e:
        tessel.geo.decode(text)
    assert str(e.value) == message
    with pytest.raises(ValueError) as e:
        tessel.geo.decode(text.encode())
    assert str(e.value) == message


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


def feature(geometry, **props):
    return {"type": "Feature", "properties": props, "geometry": geometry}


DEGREE_DOC = {"type": "FeatureCollection", "features": [
    feature({"type": "LineString", "bbox": [0, 0, 0, 0],
             "coordinates": [[116.404, 39.915, 5.0], [116.4041, 39.91502], [116.405, 39.9151],
                             [116.409, 39.9], [116.41, 39.93], [116.39, 39.93]]}, name="road"),
    feature({"type": "MultiLineString",
             "coordinates": [[[116.3, 39.8], [116.45, 39.95], [116.5, 39.9]],
                             [[116.35, 39.85], [116.36, 39.851], [116.37, 39.85]]]}),
    feature({"type": "Polygon", "coordinates": [[[116.3, 39.8], [116.5, 39.8], [116.5, 40.0],
                                                 [116.4, 40.00001], [116.3, 40.0], [116.3, 39.8]]]}),
    feature({"type": "MultiPoint", "coordinates": [[116.4, 39.9], [116.3, 39.8], [116.6, 39.9]]}),
    feature({"type": "Point", "coordinates": [116.41, 39.91]}),
]}
METRE_DOC = {"type": "FeatureCollection",
             "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}},
             "features": [feature({"type": "LineString", "coordinates": [
                 [12959581.27, 4827037.49], [12959681.2, 4827039.0], [12959781.2, 4827037.49],
                 [12960000.0, 4828000.0]]})]}


@pytest.mark.parametrize("args,kwargs", [
    (["--level", "18"], {"level": 18}),
    (["--level", "14"], {"level": 14}),
    (["--level", "10"], {"level": 10}),
    (["--tolerance", "25"], {"tolerance": 25}),
    (["--level", "16", "--system", "gcj02"], {"level": 16, "system": "gcj02"}),
])
def test_simplify_equals_the_tool(cli, args, kwargs):
    assert tessel.geo.simplify(DEGREE_DOC, **kwargs) == tool_json(cli, ["simplify", *args], DEGREE_DOC)


@pytest.mark.parametrize("args,kwargs", [
    (["--level", "18"], {"level": 18}),
    (["--tolerance", "1", "--system", "mv09mc"], {"tolerance": 1, "system": "mv09mc"}),
])
def test_simplify_of_metres_equals_the_tool(cli, args, kwargs):
    assert tessel.geo.simplify(METRE_DOC, **kwargs) == tool_json(cli, ["simplify", *args], METRE_DOC)


@pytest.mark.parametrize("rect", [(116.35, 39.85, 116.45, 39.95), (116.0, 39.0, 117.0, 41.0),
                                  (116.404, 39.9, 116.4041, 39.92), (0, 0, 1, 1)])
def test_clip_equals_the_tool(cli, rect):
    lines = dict(DEGREE_DOC, features=[f for f in DEGREE_DOC["features"]
                                       if f["geometry"]["type"] != "Polygon"])
    want = tool_json(cli, ["clip", "--rect", ",".join(map(repr, rect))], lines)
    assert tessel.geo.clip(lines, rect) == want


def test_clip_of_metres_equals_the_tool(cli):
    rect = (12959600, 4827000, 12959900.5, 4827100)
    want = tool_json(cli, ["clip", "--rect", ",".join(map(repr, rect))], METRE_DOC)
    assert tessel.geo.clip(METRE_DOC, rect) == want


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
