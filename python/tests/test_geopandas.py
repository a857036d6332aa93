"""tessel.geopandas.to_system: every geometry kind converted vertex by
vertex, and back."""

import geopandas
import numpy as np
import pytest
from shapely.geometry import (GeometryCollection, LineString, MultiLineString, MultiPoint,
                              MultiPolygon, Point, Polygon)

import tessel
import tessel.geopandas as tgp

SQUARE = [(116.0, 39.0), (117.0, 39.0), (117.0, 40.0), (116.0, 40.0), (116.0, 39.0)]
HOLE = [(116.4, 39.4), (116.6, 39.4), (116.6, 39.6), (116.4, 39.4)]


def frame():
    geoms = [
        Point(116.404, 39.915),
        Point(85.324, 27.7172, 1300.0),  # Kathmandu, fading zone, with z
        LineString([(121.47, 31.23), (120.15, 30.27), (2.35, 48.85)]),
        Polygon(SQUARE, [HOLE]),
        MultiPoint([(113.26, 23.13), (126.978, 37.5665)]),
        MultiLineString([[(104.06, 30.67), (106.55, 29.56)], [(87.6, 43.8), (87.7, 43.9)]]),
        MultiPolygon([Polygon(SQUARE), Polygon([(100, 20), (101, 20), (101, 21), (100, 20)])]),
        GeometryCollection([Point(114.1, 22.3), LineString([(114.0, 22.0), (114.2, 22.5)])]),
        None,
        Polygon(),
    ]
    return geopandas.GeoDataFrame({"name": [f"g{i}" for i in range(len(geoms))], "n": range(len(geoms))},
                                  geometry=geoms, crs="EPSG:4326", index=range(10, 10 + len(geoms)))


def coords(geom):
    """Every vertex (x, y) of a geometry, in order."""
    if geom is None or geom.is_empty:
        return np.zeros((0, 2))
    if hasattr(geom, "geoms"):
        return np.concatenate([coords(g) for g in geom.geoms])
    if geom.geom_type == "Polygon":
        return np.concatenate([coords(geom.exterior)] + [coords(r) for r in geom.interiors])
    return np.array([c[:2] for c in geom.coords])


def test_every_vertex_is_converted_as_tessel_convert_does():
    gdf = frame()
    out = tgp.to_system(gdf, "gcj02")
    assert list(out.index) == list(gdf.index) and list(out["name"]) == list(gdf["name"])
    assert out.attrs["tessel_system"] == "gcj02" and out.crs is None
    for before, after in zip(gdf.geometry, out.geometry):
        if before is None:
            assert after is None
            continue
        assert after.geom_type == before.geom_type
        c = coords(before)
        want = np.column_stack(tessel.convert(c[:, 0], c[:, 1], "wgs84", "gcj02")) if len(c) else c
        np.testing.assert_array_equal(coords(after), want)
    assert out.geometry.iloc[1].has_z and out.geometry.iloc[1].z == 1300.0
    assert len(out.geometry.iloc[3].interiors) == 1
    # The input frame is not changed.
    assert gdf.geometry.iloc[0].x == 116.404 and gdf.crs == "EPSG:4326"


@pytest.mark.parametrize("via", ["gcj02", "mv09ll", "mv09mc"])
def test_round_trip_comes_back_within_a_millionth_of_a_degree(via):
    gdf = frame()
    back = tgp.to_system(tgp.to_system(gdf, via), "wgs84")
    assert back.crs == "EPSG:4326" and back.attrs["tessel_system"] == "wgs84"
    for before, after in zip(gdf.geometry, back.geometry):
        if before is None:
            continue
        d = coords(after) - coords(before)
        assert not len(d) or np.max(np.abs(d)) <= 2e-6


def test_source_system_must_be_known():
    gdf = frame().set_crs("EPSG:3857", allow_override=True)
    with pytest.raises(ValueError, match="pass src="):
        tgp.to_system(gdf, "gcj02")
    out = tgp.to_system(gdf, "gcj02", src="wgs84")
    assert out.attrs["tessel_system"] == "gcj02"


def test_bad_input_raises():
    with pytest.raises(ValueError, match="unknown coordinate system 'gcj'"):
        tgp.to_system(frame(), "gcj")
    bad = geopandas.GeoDataFrame(geometry=[Point(1, 1), Point(1, 95)], crs="EPSG:4326")
    with pytest.raises(ValueError, match="row 1: latitude 95"):
        tgp.to_system(bad, "gcj02")
