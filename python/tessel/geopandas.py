"""GeoDataFrames between the engine's coordinate systems.

    import tessel.geopandas
    gcj = tessel.geopandas.to_system(gdf, "gcj02")

Every geometry (points, lines, polygons with their holes, multi-geometries,
collections) is converted vertex by vertex with ``tessel.convert``; z values
stay. The result is a new frame: same index, columns and properties.

GCJ-02 and MV-09 have no EPSG code, so a converted frame records its system
in ``attrs["tessel_system"]`` and carries no CRS, except in ``wgs84``
(EPSG:4326). The source system is that attribute, else ``wgs84`` for a frame
in EPSG:4326; pass ``src=`` for anything else.
"""

import numpy as np
from shapely.ops import transform

import tessel

__all__ = ["to_system", "system_of"]

_ATTR = "tessel_system"


def system_of(gdf):
    """The tessel system of a frame: attrs["tessel_system"], else "wgs84" for
    EPSG:4326; None when neither tells."""
    s = gdf.attrs.get(_ATTR)
    if s:
        return s
    crs = gdf.crs
    if crs is not None and crs.to_epsg() == 4326:
        return "wgs84"
    return None


def _convert_geometry(geom, src, dst, threads):
    if geom is None or geom.is_empty:
        return geom

    def fn(x, y, z=None):
        cx, cy = tessel.convert(np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64),
                                src, dst, threads=threads)
        return (cx, cy) if z is None else (cx, cy, z)

    return transform(fn, geom)


def to_system(gdf, dst, *, src=None, threads=None):
    """A copy of GeoDataFrame ``gdf`` with its active geometry column
    converted into system ``dst``.

    ``src`` defaults to the frame's system (see ``system_of``); ValueError
    when it cannot be told, for unknown systems, and for coordinates that
    ``tessel.convert`` refuses (the message names the row).
    """
    if src is None:
        src = system_of(gdf)
        if src is None:
            raise ValueError("the frame's system is unknown (no tessel_system attribute and CRS "
                             f"{gdf.crs}); pass src=")
    # Unknown system names fail here, before any geometry is touched.
    tessel.convert(np.empty(0), np.empty(0), src, dst)
    name = gdf.geometry.name
    converted = []
    for label, geom in zip(gdf.index, gdf.geometry):
        try:
            converted.append(_convert_geometry(geom, src, dst, threads))
        except ValueError as e:
            raise ValueError(f"row {label!r}: {e}") from None
    out = gdf.copy()
    out[name] = type(gdf.geometry)(converted, index=gdf.index)
    # No CRS describes GCJ-02 or MV-09: a frame in them carries none.
    out.crs = "EPSG:4326" if str(dst).lower() == "wgs84" else None
    out.attrs[_ATTR] = str(dst).lower()
    return out
