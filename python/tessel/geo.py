"""Geometries: geometry strings to GeoJSON-like dicts and back, simplification
and clipping, with the semantics and units of ``tessel geo`` (the same C++
code does the work).

Geometry strings hold integer coordinates in hundredths of their unit; a
decoded geometry shows them divided by 100, an encoded one is multiplied by
100 and rounded to the nearest hundredth. Simplification and clipping work
to 1e-7 degree on degree coordinates and to 1 cm on metres.

Functions take GeoJSON-like dicts (geometries, Features, FeatureCollections,
GeometryCollections) or any object with ``__geo_interface__`` (Shapely
geometries, GeoPandas rows), and return new dicts; the input is not changed.
"""

import numpy as np

from . import _tessel

__all__ = ["decode", "encode", "simplify", "clip"]

_DEPTH = {"Point": 0, "MultiPoint": 1, "LineString": 1, "MultiLineString": 2,
          "Polygon": 2, "MultiPolygon": 3}


def _mapping(obj):
    m = getattr(obj, "__geo_interface__", obj)
    if not isinstance(m, dict):
        raise ValueError(f"expected a GeoJSON-like dict or an object with __geo_interface__, "
                         f"not {type(obj).__name__}")
    return m


def _positions(coords, what):
    """An (n, 2) float array of the first two numbers of each position."""
    try:
        a = np.asarray(coords, dtype=np.float64)
        if a.ndim == 2 and a.shape[1] >= 2:
            return np.ascontiguousarray(a[:, :2])
        if a.size == 0:
            return np.zeros((0, 2))
    except (TypeError, ValueError):
        pass
    try:
        return np.array([(float(p[0]), float(p[1])) for p in coords], dtype=np.float64).reshape(-1, 2)
    except (TypeError, ValueError, IndexError, KeyError) as e:
        raise ValueError(f"{what}: malformed positions ({e})") from None


def _lines(geometry, what):
    """The geometry's lines: one per LineString, line, ring or point set."""
    gtype = geometry.get("type")
    if gtype not in _DEPTH:
        raise ValueError(f"{what}: not a GeoJSON geometry type: {gtype!r}")
    if "coordinates" not in geometry:
        raise ValueError(f'{what}: has no "coordinates"')
    c = geometry["coordinates"]
    if gtype == "Point":
        return [_positions([c], what)] if len(c) else [np.zeros((0, 2))]
    if gtype in ("MultiPoint", "LineString"):
        return [_positions(c, what)]
    if gtype in ("MultiLineString", "Polygon"):
        return [_positions(line, f"{what}[{i}]") for i, line in enumerate(c)]
    return [_positions(ring, f"{what}[{i}][{j}]") for i, poly in enumerate(c)
            for j, ring in enumerate(poly)]


def _bounds(lines):
    pts = [line for line in lines if len(line)]
    if not pts:
        return None
    a = np.concatenate(pts)
    lo, hi = a.min(axis=0), a.max(axis=0)
    return [float(lo[0]), float(lo[1]), float(hi[0]), float(hi[1])]


def _ring(points):
    ring = points.tolist()
    if ring and ring[0] != ring[-1]:
        ring.append(ring[0])
    return ring


def decode(text):
    """The GeoJSON-like geometry of a geometry string (str or bytes).

    Point (MultiPoint when it holds several points), LineString or Polygon
    (MultiLineString, MultiPolygon of one-ring polygons when it holds several
    parts); lines and polygons carry "bbox" from the string's rectangle.
    Surrounding blanks are ignored. Raises ValueError, naming the byte offset
    (of the UTF-8 form of a str), when the text is not one complete geometry
    string (cut short, junk after it, a character outside the alphabet), with
    the message of ``tessel geo decode``.
    """
    if isinstance(text, (bytearray, memoryview)):
        text = bytes(text)
    if not isinstance(text, (str, bytes)):
        raise ValueError(f"a geometry string is text, not {type(text).__name__}")
    gtype, rect, parts = _tessel.decode(text)
    if gtype == 1:
        points = [p for part in parts for p in part.tolist()]
        if len(parts) == 1 and len(points) == 1:
            return {"type": "Point", "coordinates": points[0]}
        return {"type": "MultiPoint", "coordinates": points}
    bbox = list(rect)
    if gtype == 2:
        if len(parts) == 1:
            return {"type": "LineString", "bbox": bbox, "coordinates": parts[0].tolist()}
        return {"type": "MultiLineString", "bbox": bbox, "coordinates": [p.tolist() for p in parts]}
    if len(parts) == 1:
        return {"type": "Polygon", "bbox": bbox, "coordinates": [_ring(parts[0])]}
    return {"type": "MultiPolygon", "bbox": bbox, "coordinates": [[_ring(p)] for p in parts]}


def _single_geometry(obj):
    m = _mapping(obj)
    if m.get("type") == "Feature":
        g = m.get("geometry")
        if g is None:
            raise ValueError("the Feature has no geometry")
        return _mapping(g)
    if m.get("type") == "FeatureCollection":
        features = m.get("features") or []
        if len(features) != 1:
            raise ValueError(f"a geometry string holds one geometry; the collection has {len(features)}")
        return _single_geometry(features[0])
    return m


def encode(geometry):
    """The geometry string of a Point, LineString, MultiLineString, Polygon or
    MultiPolygon (polygons without holes); a Feature or a collection of one
    Feature gives its geometry's. Coordinates are multiplied by 100 and
    rounded; the rectangle is the geometry's "bbox" when it has one, else the
    bounds of its points. Raises ValueError for other geometries, holes, an
    empty geometry or coordinates beyond +/-21474836.47.
    """
    g = _single_geometry(geometry)
    gtype = g.get("type")
    if gtype not in ("Point", "LineString", "MultiLineString", "Polygon", "MultiPolygon"):
        raise ValueError(f"a geometry string holds one point, lines or polygons, not a {gtype}")
    if gtype == "Polygon" and len(g.get("coordinates", ())) > 1:
        raise ValueError("a polygon with holes has no geometry-string form (one ring per polygon)")
    if gtype == "MultiPolygon":
        for i, poly in enumerate(g.get("coordinates", ())):
            if len(poly) != 1:
                raise ValueError(f"coordinates[{i}]: a polygon with holes (or none) has no "
                                 f"geometry-string form (one ring per polygon)")
    lines = _lines(g, "coordinates")
    kind = {"Point": 1, "LineString": 2, "MultiLineString": 2}.get(gtype, 3)
    bbox = g.get("bbox")
    if bbox is not None:
        if len(bbox) not in (4, 6):
            raise ValueError("bbox is not 4 numbers")
        half = len(bbox) // 2
        bbox = [float(bbox[0]), float(bbox[1]), float(bbox[half]), float(bbox[half + 1])]
    return _tessel.encode(kind, lines, bbox)


def _map_geometries(obj, fn):
    """A copy of a GeoJSON-like object with fn applied to each geometry."""
    m = _mapping(obj)
    t = m.get("type")
    if t == "Feature":
        out = dict(m)
        if m.get("geometry") is not None:
            out["geometry"] = _map_geometries(m["geometry"], fn)
        if "bbox" in m:
            _set_bbox(out, out.get("geometry"))
        return out
    if t == "FeatureCollection":
        out = dict(m)
        out["features"] = [_map_geometries(f, fn) for f in m.get("features", [])]
        if "bbox" in m:
            _set_bbox(out, out)
        return out
    if t == "GeometryCollection":
        out = dict(m)
        out["geometries"] = [_map_geometries(g, fn) for g in m.get("geometries", [])]
        if "bbox" in m:
            _set_bbox(out, out)
        return out
    out = fn(m)
    if "bbox" in m:
        _set_bbox(out, out)
    return out


def _all_lines(obj):
    if obj is None:
        return []
    t = obj.get("type")
    if t == "Feature":
        return _all_lines(obj.get("geometry"))
    if t == "FeatureCollection":
        return [l for f in obj.get("features", []) for l in _all_lines(f)]
    if t == "GeometryCollection":
        return [l for g in obj.get("geometries", []) for l in _all_lines(g)]
    return _lines(obj, "coordinates")


def _set_bbox(target, source):
    b = _bounds(_all_lines(source))
    if b is not None:
        target["bbox"] = b


def _metres(obj, system):
    """True when the numbers of `obj` are metres (mv09mc, EPSG:3857), False
    for degrees: `system` when given, else the object's "crs" member, else
    WGS84 degrees (what GeoJSON holds without one)."""
    if system is not None:
        name = str(system).lower()
        if name not in _tessel.systems():
            raise ValueError(f"unknown coordinate system {system!r} (expected wgs84, gcj02, "
                             f"mv09ll or mv09mc)")
        return name == "mv09mc"
    crs = _mapping(obj).get("crs")
    if not isinstance(crs, dict):
        return False
    props = crs.get("properties")
    name = props.get("name") if isinstance(props, dict) else None
    name = name if isinstance(name, str) else ""
    if "CRS84" in name or "4326" in name:
        return False
    if "3857" in name or "900913" in name:
        return True
    raise ValueError(f'the "crs" ({name!r}) is not one tessel knows; pass system="wgs84" '
                     f'(degrees) or system="mv09mc" (metres)')


def _positions_for(kept, positions):
    """The original positions (with any third value) for the points of
    `kept`, a subsequence of `positions` where points stayed unchanged; new
    points (clip crossings) as [x, y]."""
    out, at = [], 0
    for x, y in kept.tolist():
        k = at
        while k < len(positions) and not (positions[k][0] == x and positions[k][1] == y):
            k += 1
        if k < len(positions):
            out.append(list(positions[k]))
            at = k + 1
        else:
            out.append([x, y])
    return out


def _map_lines(g, fn):
    """The coordinates of a line geometry with fn(positions, what) applied to
    each line and ring."""
    c = g["coordinates"]
    depth = _DEPTH[g["type"]]
    if depth == 1:
        return fn(c, "coordinates")
    if depth == 2:
        return [fn(line, f"coordinates[{i}]") for i, line in enumerate(c)]
    return [[fn(ring, f"coordinates[{i}][{j}]") for j, ring in enumerate(poly)]
            for i, poly in enumerate(c)]


def _checked(g):
    _lines(g, "coordinates")  # type and nesting
    return g


def simplify(geometry, level=None, *, tolerance=None, system=None):
    """Douglas-Peucker simplification of every line and ring, with the
    tolerance a distance on the engine's Mercator grid: ``level`` L (1-22)
    stands for 4 * 2^(18 - L) metres (4 m at level 18, 1024 m at level 10),
    ``tolerance`` for itself in metres (give one of them). Degree lines are
    projected for the test, so a level means the same on lon/lat data as on
    mv09mc data; ``system`` says which the numbers are (default: the object's
    "crs", else WGS84 degrees). A point at least the tolerance away from its
    chord stays; first and last points always stay, and points that stay are
    the input positions unchanged. Points and properties stay.

    Returns a new object; ValueError for a level outside 1-22, a tolerance
    that is not positive, or degree coordinates beyond +/-180, +/-90.
    """
    if (level is None) == (tolerance is None):
        raise ValueError("simplify takes level or tolerance (one of them)")
    tol = _tessel.level_tolerance(int(level)) if level is not None else float(tolerance)
    metres = _metres(geometry, system)

    def line(positions, what):
        kept = _tessel.simplify_line(_positions(positions, what), tol, metres, what)
        return _positions_for(kept, positions)

    def one(g):
        _checked(g)
        out = dict(g)
        if g["type"] not in ("Point", "MultiPoint"):
            out["coordinates"] = _map_lines(g, line)
        return out

    return _map_geometries(geometry, one)


def clip(geometry, rect, *, system=None):
    """Clips lines and points to ``rect`` = (xmin, ymin, xmax, ymax), in the
    units of the coordinates (``system`` as for ``simplify``).

    Lines come back as the pieces inside the rectangle (its edges count as
    inside), each piece its own line: a LineString that leaves and comes
    back becomes a MultiLineString. Points stay when strictly inside. A
    geometry left empty keeps its type with empty coordinates. Points that
    stay are the input positions unchanged; crossings are within 1e-7 degree
    (1 cm for metres) of exact. Polygons raise ValueError (they are not
    clipped), as does a line of one point.
    """
    rect = [float(v) for v in rect]
    if len(rect) != 4:
        raise ValueError("rect must be 4 numbers (xmin, ymin, xmax, ymax)")
    metres = _metres(geometry, system)

    def one(g):
        _checked(g)
        t = g["type"]
        if t in ("Polygon", "MultiPolygon"):
            raise ValueError("polygons are not clipped (clip cuts lines and points)")
        c = g["coordinates"]
        out = dict(g)
        if t in ("Point", "MultiPoint"):
            positions = [c] if t == "Point" else list(c)
            if t == "Point" and not len(c):
                positions = []
            inside = _tessel.clip_points(_positions(positions, "coordinates"), rect, metres,
                                         "coordinates")
            kept = _positions_for(inside, positions)
            out["coordinates"] = (kept[0] if kept else []) if t == "Point" else kept
            return out
        lines = [c] if t == "LineString" else list(c)
        pieces = []
        for i, positions in enumerate(lines):
            what = "coordinates" if t == "LineString" else f"coordinates[{i}]"
            for piece in _tessel.clip_line(_positions(positions, what), rect, metres, what):
                pieces.append(_positions_for(piece, positions))
        if t == "LineString" and len(pieces) <= 1:
            out["coordinates"] = pieces[0] if pieces else []
        else:
            out["type"] = "MultiLineString"
            out["coordinates"] = pieces
        return out

    return _map_geometries(geometry, one)
