"""tessel.dask.convert: partitions on a LocalCluster give what one process
gives."""

import logging

import numpy as np
import pandas as pd
import pytest

import dask.dataframe as dd
from distributed import Client, LocalCluster

import tessel
import tessel.dask as tdask


def points(n, seed=11):
    rng = np.random.default_rng(seed)
    return pd.DataFrame({"id": np.arange(n), "lon": rng.uniform(72, 137, n),
                         "lat": rng.uniform(0, 56, n), "name": "p"})


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                      silence_logs=logging.ERROR) as cluster, Client(cluster) as c:
        c.wait_for_workers(2, timeout=120)
        yield c


def test_cluster_of_two_workers_equals_one_process(client):
    df = points(1_000_000)
    ddf = dd.from_pandas(df, npartitions=8)
    out = tdask.convert(ddf, lon="lon", lat="lat", src="wgs84", dst="gcj02").compute()
    want_x, want_y = tessel.convert(df["lon"].to_numpy(), df["lat"].to_numpy(), "wgs84", "gcj02")
    assert len(client.scheduler_info()["workers"]) == 2
    np.testing.assert_array_equal(out["lon"].to_numpy(), want_x)
    np.testing.assert_array_equal(out["lat"].to_numpy(), want_y)
    pd.testing.assert_frame_equal(out[["id", "name"]], df[["id", "name"]])


def test_bad_coordinates_raise_when_computed(client):
    df = points(1000)
    df.loc[700, "lat"] = 95.0
    lazy = tdask.convert(dd.from_pandas(df, npartitions=4), src="wgs84", dst="gcj02")
    with pytest.raises(ValueError, match="latitude 95"):
        lazy.compute()


def test_pandas_frames_and_other_columns():
    df = points(1000).rename(columns={"lon": "x", "lat": "y"})
    out = tdask.convert(df, lon="x", lat="y", src="wgs84", dst="mv09mc")
    want_x, _ = tessel.convert(df["x"].to_numpy(), df["y"].to_numpy(), "wgs84", "mv09mc")
    np.testing.assert_array_equal(out["x"].to_numpy(), want_x)
    assert df["x"].iloc[0] < 180  # the input frame is not changed


def test_bad_arguments_raise_at_once():
    ddf = dd.from_pandas(points(100), npartitions=2)
    with pytest.raises(ValueError, match="unknown coordinate system"):
        tdask.convert(ddf, src="wgs84", dst="bd09")
    with pytest.raises(ValueError, match="needs src= and dst="):
        tdask.convert(ddf, lon="lon", lat="lat", dst="gcj02")
    with pytest.raises(ValueError, match="no column 'longitude'"):
        tdask.convert(ddf, lon="longitude", src="wgs84", dst="gcj02")
