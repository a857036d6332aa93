"""Coordinate conversion of dask dataframes, partition by partition.

    import tessel.dask
    out = tessel.dask.convert(ddf, lon="lon", lat="lat", src="wgs84", dst="gcj02")

The result is lazy (``map_partitions``); compute it where the data lives: on
one machine or on a ``dask.distributed`` cluster of many (the workers import
tessel, so install the package on every worker machine). Dask supplies the
parallelism, so each partition converts on one thread unless ``threads`` says
otherwise. A pandas DataFrame is converted at once.
"""

import numpy as np

import tessel

__all__ = ["convert"]


def _convert_frame(part, lon, lat, src, dst, threads):
    out = part.copy()
    x, y = tessel.convert(part[lon].to_numpy(dtype=np.float64, na_value=np.nan),
                          part[lat].to_numpy(dtype=np.float64, na_value=np.nan),
                          src, dst, threads=threads)
    out[lon] = x
    out[lat] = y
    return out


def convert(df, lon="lon", lat="lat", src=None, dst=None, *, threads=1):
    """A dataframe like ``df`` with columns ``lon`` and ``lat`` converted from
    system ``src`` to ``dst`` (both required; as float64); other columns stay.

    ValueError at once for missing or unknown systems and unknown columns;
    for bad coordinates (out of range, infinite) when the partition holding
    them is computed.
    """
    if src is None or dst is None:
        raise ValueError("convert needs src= and dst= (wgs84, gcj02, mv09ll or mv09mc)")
    for c in (lon, lat):
        if c not in df.columns:
            raise ValueError(f"no column {c!r} (columns: {list(df.columns)})")
    tessel.convert(np.empty(0), np.empty(0), src, dst)  # unknown systems fail here
    if not hasattr(df, "map_partitions"):
        return _convert_frame(df, lon, lat, src, dst, threads)
    meta = df._meta.copy()
    meta[lon] = meta[lon].astype(np.float64)
    meta[lat] = meta[lat].astype(np.float64)
    return df.map_partitions(_convert_frame, lon, lat, src, dst, threads, meta=meta)
