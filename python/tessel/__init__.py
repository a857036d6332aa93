"""tessel: the map base layer's coordinate systems, region rules and
geometry strings at native speed, vectorised over numpy arrays.

    import tessel
    lon, lat = tessel.convert(lons, lats, "wgs84", "gcj02")

Coordinate systems (as in the tessel tool): ``wgs84`` (GPS), ``gcj02``
(published shifted system), ``mv09ll`` (the engine's longitude/latitude),
``mv09mc`` (the engine's Mercator grid, metres). Every pair converts; into
``wgs84`` the result is the tool's approximate numeric inverse.

Submodules: ``tessel.geo`` (geometry strings, simplification, clipping),
``tessel.geopandas`` (GeoDataFrames) and ``tessel.dask`` (dask dataframes);
the last two import their libraries on first use.
"""

import importlib

import numpy as np

from . import _tessel
from . import geo

__all__ = ["convert", "region", "SYSTEMS", "RULES", "geo"]
__version__ = "0.1.0"

#: The system names ``convert`` accepts (any ASCII case).
SYSTEMS = tuple(_tessel.systems())


def _as_float_array(values, name):
    try:
        return np.asarray(values, dtype=np.float64)
    except (TypeError, ValueError) as e:
        raise ValueError(f"{name} must be numbers: {e}") from None


def _threads_arg(threads):
    """0 (choose) for None, else the count, at least 1 (the native side caps
    it at 64)."""
    if threads is None:
        return 0
    n = int(threads)
    if n < 1:
        raise ValueError(f"threads must be at least 1 (got {threads})")
    return min(n, 1024)


def convert(lon, lat, src, dst, *, threads=None):
    """Converts points from system ``src`` to system ``dst``.

    ``lon`` and ``lat`` are numbers or array-likes of one shape (x and y in
    metres for ``mv09mc``); the result is a pair of new float64 arrays of
    that shape (numpy scalars for scalar input). Points with NaN in either
    coordinate come out as NaN in both.

    Raises ValueError for an unknown system, arrays of different shapes, a
    coordinate that is infinite, or, in the degree systems, a longitude
    outside -180..180 or a latitude outside -90..90 (the message names the
    first such point).

    The work runs without the interpreter lock; ``threads`` sets the number
    of worker threads (default: one per 32768 points, up to the number of
    cores; 1 keeps it on the calling thread).
    """
    x = _as_float_array(lon, "lon")
    y = _as_float_array(lat, "lat")
    out_x, out_y = _tessel.convert(x, y, str(src), str(dst), _threads_arg(threads))
    if out_x.ndim == 0:
        return out_x[()], out_y[()]
    return out_x, out_y


#: The region rules ``region`` names, in the order of its codes.
RULES = ("inside", "fading", "outside")
_RULE_NAMES = np.array(RULES + ("nan",))
_ZONE_METRES = {"wgs84": 20000.0, "gcj02": 40000.0}


def region(lon, lat, system="wgs84", *, details=False, threads=None):
    """Which region rule of the coordinate shifts applies to each point, and
    the fraction of the shift it gets (as ``tessel where``).

    For ``system="wgs84"`` the rule is that of the WGS84 -> GCJ-02 shift at
    WGS84 points (fading over 20 km outside the territory), for ``"gcj02"``
    that of the GCJ-02 -> MV-09 distortion at GCJ-02 points (40 km). Returns
    ``(rule, fraction)``: arrays of the shape of the input, rule one of
    "inside" (the full shift, fraction 1), "fading" (a part of it) or
    "outside" (unchanged, fraction 0), "nan" for NaN input (fraction NaN).
    With ``details=True`` a dict with also "applied_m" and "full_m" (lengths
    of the applied and the full shift, metres), "border_m" (fading: distance
    from the territory's outline) and "zone_m" (the zone's width).
    Bad input raises ValueError as for ``convert``.
    """
    x = _as_float_array(lon, "lon")
    y = _as_float_array(lat, "lat")
    code, fraction, applied, full, border = _tessel.region(x, y, str(system), _threads_arg(threads))
    rule = _RULE_NAMES[code]
    if rule.ndim == 0:
        rule, fraction, applied, full, border = (str(rule), fraction[()], applied[()], full[()],
                                                 border[()])
    if not details:
        return rule, fraction
    return {"rule": rule, "fraction": fraction, "applied_m": applied, "full_m": full,
            "border_m": border, "zone_m": _ZONE_METRES[str(system).lower()]}


def __getattr__(name):
    # tessel.geopandas and tessel.dask pull in large libraries: loaded on
    # first use, so `import tessel` stays light.
    if name in ("geopandas", "dask"):
        return importlib.import_module(f".{name}", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
