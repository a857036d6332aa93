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

__all__ = ["convert", "SYSTEMS", "geo"]
__version__ = "0.1.0"

#: The system names ``convert`` accepts (any ASCII case).
SYSTEMS = tuple(_tessel.systems())


def _as_float_array(values, name):
    try:
        return np.asarray(values, dtype=np.float64)
    except (TypeError, ValueError) as e:
        raise ValueError(f"{name} must be numbers: {e}") from None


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
    if threads is None:
        threads = 0
    elif int(threads) < 1:
        raise ValueError(f"threads must be at least 1 (got {threads})")
    out_x, out_y = _tessel.convert(x, y, str(src), str(dst), int(threads))
    if out_x.ndim == 0:
        return out_x[()], out_y[()]
    return out_x, out_y


def __getattr__(name):
    # tessel.geopandas and tessel.dask pull in large libraries: loaded on
    # first use, so `import tessel` stays light.
    if name in ("geopandas", "dask"):
        return importlib.import_module(f".{name}", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
