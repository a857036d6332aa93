#!/usr/bin/env python3
"""tessel.dask.convert on a dask.distributed cluster.

Starts a LocalCluster of worker processes on this machine (or joins a running
cluster with --scheduler), makes a dataframe of random points on the workers,
converts it and prints the rows per second. The same code runs on a cluster
of many machines: start `dask-scheduler` on one, `dask-worker tcp://HOST:8786`
on each (every worker machine needs the tessel package installed), and pass
--scheduler tcp://HOST:8786.

    python3 dask_cluster.py --workers 4 --rows 4000000 --check
"""

import argparse
import logging
import time

import numpy as np
import pandas as pd

import dask
import dask.dataframe as dd
from distributed import Client, LocalCluster, wait

import tessel
import tessel.dask


def make_partition(seed, rows):
    """Random points over eastern China (inside the mainland boxes)."""
    rng = np.random.default_rng(seed)
    return pd.DataFrame({"id": np.arange(rows, dtype=np.int64) + seed * rows,
                         "lon": rng.uniform(100.0, 122.0, rows),
                         "lat": rng.uniform(23.0, 41.0, rows)})


def points(rows, partitions):
    """A dask dataframe whose partitions are made on the workers."""
    per = rows // partitions
    parts = [dask.delayed(make_partition)(i, per + (1 if i < rows % partitions else 0))
             for i in range(partitions)]
    return dd.from_delayed(parts, meta=make_partition(0, 0), verify_meta=False)


def run(client, rows, partitions, src="wgs84", dst="gcj02"):
    """Converts `rows` points on the cluster of `client`; returns (seconds,
    converted dataframe held on the workers). The input is made and held on
    the workers before the clock starts, so the time is the conversion's."""
    ddf = client.persist(points(rows, partitions))
    wait(ddf)
    start = time.perf_counter()
    out = client.persist(tessel.dask.convert(ddf, lon="lon", lat="lat", src=src, dst=dst))
    wait(out)
    return time.perf_counter() - start, out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--workers", type=int, default=4, help="worker processes of the LocalCluster")
    ap.add_argument("--rows", type=int, default=1_000_000)
    ap.add_argument("--partitions", type=int, default=0, help="default: 8 per worker")
    ap.add_argument("--scheduler", help="address of a running cluster instead of a LocalCluster")
    ap.add_argument("--check", action="store_true",
                    help="compare with tessel.convert in this process")
    args = ap.parse_args()
    if args.scheduler:
        client, cluster = Client(args.scheduler), None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None, silence_logs=logging.ERROR)
        client = Client(cluster)
    try:
        workers = len(client.scheduler_info()["workers"])
        partitions = args.partitions or 8 * workers
        seconds, out = run(client, args.rows, partitions)
        print(f"{args.rows} rows, {partitions} partitions, {workers} workers: "
              f"{seconds:.3f} s, {args.rows / seconds:,.0f} rows/s")
        if args.check:
            got = out.compute()
            want = points(args.rows, partitions).compute()
            x, y = tessel.convert(want["lon"].to_numpy(), want["lat"].to_numpy(), "wgs84", "gcj02")
            same = np.array_equal(got["lon"].to_numpy(), x) and np.array_equal(got["lat"].to_numpy(), y)
            print("equal to one process:", same)
            if not same:
                raise SystemExit(1)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    main()
