#!/usr/bin/env python3
"""The Python side of the benchmark table: tessel.convert against the
GCJ-02 formula as the popular pure-Python converters write it (math.sin per
point, a rectangle for "inside China") and against the same formula
vectorised with numpy; tessel.convert with threads; tessel.dask.convert on a
LocalCluster of 1, 2 and 4 worker processes.

Usage: bench_convert.py ROWS_FILE   (appends table rows: operation TAB
ours-ns TAB peer-ns TAB goal-or-"report" TAB unit)

Points: 10^6 WGS84 points uniform over 100-122 E, 23-41 N, inside the
mainland box, so every side takes its full-shift path. Each side runs
several times; the fastest run counts.
"""

import logging
import math
import os
import sys
import time

import numpy as np

import tessel
import tessel.dask

N = 1_000_000
A = 6378245.0
EE = 0.00669342162296594323


def out_of_china(lng, lat):
    return not (72.004 <= lng <= 137.8347 and 0.8293 <= lat <= 55.8271)


def transform_lat(x, y):
    r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * math.sqrt(abs(x))
    r += (20.0 * math.sin(6.0 * x * math.pi) + 20.0 * math.sin(2.0 * x * math.pi)) * 2.0 / 3.0
    r += (20.0 * math.sin(y * math.pi) + 40.0 * math.sin(y / 3.0 * math.pi)) * 2.0 / 3.0
    r += (160.0 * math.sin(y / 12.0 * math.pi) + 320.0 * math.sin(y * math.pi / 30.0)) * 2.0 / 3.0
    return r


def transform_lng(x, y):
    r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * math.sqrt(abs(x))
    r += (20.0 * math.sin(6.0 * x * math.pi) + 20.0 * math.sin(2.0 * x * math.pi)) * 2.0 / 3.0
    r += (20.0 * math.sin(x * math.pi) + 40.0 * math.sin(x / 3.0 * math.pi)) * 2.0 / 3.0
    r += (150.0 * math.sin(x / 12.0 * math.pi) + 300.0 * math.sin(x / 30.0 * math.pi)) * 2.0 / 3.0
    return r


def wgs_to_gcj(lng, lat):
    if out_of_china(lng, lat):
        return lng, lat
    dlat = transform_lat(lng - 105.0, lat - 35.0)
    dlng = transform_lng(lng - 105.0, lat - 35.0)
    radlat = lat / 180.0 * math.pi
    magic = math.sin(radlat)
    magic = 1 - EE * magic * magic
    sqrtmagic = math.sqrt(magic)
    dlat = (dlat * 180.0) / ((A * (1 - EE)) / (magic * sqrtmagic) * math.pi)
    dlng = (dlng * 180.0) / (A / sqrtmagic * math.cos(radlat) * math.pi)
    return lng + dlng, lat + dlat


def python_loop(xs, ys):
    out = [wgs_to_gcj(x, y) for x, y in zip(xs, ys)]
    return [p[0] for p in out], [p[1] for p in out]


def numpy_formula(lng, lat):
    x = lng - 105.0
    y = lat - 35.0
    pi = np.pi
    dlat = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * np.sqrt(np.abs(x))
    dlat += (20.0 * np.sin(6.0 * x * pi) + 20.0 * np.sin(2.0 * x * pi)) * 2.0 / 3.0
    dlat += (20.0 * np.sin(y * pi) + 40.0 * np.sin(y / 3.0 * pi)) * 2.0 / 3.0
    dlat += (160.0 * np.sin(y / 12.0 * pi) + 320.0 * np.sin(y * pi / 30.0)) * 2.0 / 3.0
    dlng = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * np.sqrt(np.abs(x))
    dlng += (20.0 * np.sin(6.0 * x * pi) + 20.0 * np.sin(2.0 * x * pi)) * 2.0 / 3.0
    dlng += (20.0 * np.sin(x * pi) + 40.0 * np.sin(x / 3.0 * pi)) * 2.0 / 3.0
    dlng += (150.0 * np.sin(x / 12.0 * pi) + 300.0 * np.sin(x / 30.0 * pi)) * 2.0 / 3.0
    radlat = lat / 180.0 * pi
    magic = np.sin(radlat)
    magic = 1 - EE * magic * magic
    sqrtmagic = np.sqrt(magic)
    dlat = (dlat * 180.0) / ((A * (1 - EE)) / (magic * sqrtmagic) * pi)
    dlng = (dlng * 180.0) / (A / sqrtmagic * np.cos(radlat) * pi)
    inside = (lng >= 72.004) & (lng <= 137.8347) & (lat >= 0.8293) & (lat <= 55.8271)
    return np.where(inside, lng + dlng, lng), np.where(inside, lat + dlat, lat)


def best(fn, runs):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times) * 1e9


def dask_rows(workers, rows, partitions):
    from distributed import Client, LocalCluster
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                    "python", "examples"))
    import dask_cluster
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, \
            Client(cluster) as client:
        client.wait_for_workers(workers, timeout=120)
        return min(dask_cluster.run(client, rows, partitions)[0] for _ in range(3)) * 1e9


def main():
    rows_file = sys.argv[1]
    rng = np.random.default_rng(1)
    lon = rng.uniform(100.0, 122.0, N)
    lat = rng.uniform(23.0, 41.0, N)
    # The peers agree with the library to the GCJ-02 unit (~3e-7 degree) or
    # better; a peer that computed something else would not be a peer.
    ox, oy = tessel.convert(lon, lat, "wgs84", "gcj02", threads=1)
    nx, ny = numpy_formula(lon, lat)
    assert np.max(np.abs(nx - ox)) < 1e-5 and np.max(np.abs(ny - oy)) < 1e-5
    px, py = python_loop(lon[:1000].tolist(), lat[:1000].tolist())
    assert np.max(np.abs(np.array(px) - ox[:1000])) < 1e-5

    ours = best(lambda: tessel.convert(lon, lat, "wgs84", "gcj02", threads=1), 5)
    xs, ys = lon.tolist(), lat.tolist()
    loop = best(lambda: python_loop(xs, ys), 2)
    vec = best(lambda: numpy_formula(lon, lat), 5)
    threads = tessel._tessel.threads_for(N, 0)
    threaded = best(lambda: tessel.convert(lon, lat, "wgs84", "gcj02"), 5)
    gx, gy = ox, oy
    inverse = best(lambda: tessel.convert(gx, gy, "gcj02", "wgs84", threads=1), 3)
    rows = [
        ("tessel.convert wgs84->gcj02 1 thread vs pure-Python loop (math.sin, rectangle)",
         ours, loop, "0.02"),
        ("tessel.convert wgs84->gcj02 1 thread vs the formula vectorised with numpy", ours, vec, "0.667"),
        (f"tessel.convert wgs84->gcj02 {threads} threads vs 1 thread", threaded, ours, "report"),
        ("tessel.convert gcj02->wgs84 (inverse) vs wgs84->gcj02, 1 thread", inverse, ours, "report"),
    ]
    print(f"tessel.convert 10^6 points: {ours / 1e6:.1f} ms (1 thread), {threaded / 1e6:.1f} ms "
          f"({threads} threads); Python loop {loop / 1e6:.0f} ms; numpy {vec / 1e6:.1f} ms")

    drows, parts = 4 * N, 32
    dask_ns = {w: dask_rows(w, drows, parts) for w in (1, 2, 4)}
    for w, ns in dask_ns.items():
        print(f"tessel.dask.convert {drows} rows, {parts} partitions, {w} workers: "
              f"{drows / (ns / 1e9):,.0f} rows/s")
    scale = drows / N
    rows.append(("tessel.dask.convert LocalCluster 1 worker vs tessel.convert in-process, 1 thread",
                 dask_ns[1] / scale, ours, "report"))
    for w in (2, 4):
        rows.append((f"tessel.dask.convert LocalCluster {w} workers vs 1 worker",
                     dask_ns[w] / scale, dask_ns[1] / scale, "report"))
    with open(rows_file, "a") as f:
        for op, a, b, goal in rows:
            f.write(f"{op}\t{a}\t{b}\t{goal}\t10^6 points\n")


if __name__ == "__main__":
    main()
