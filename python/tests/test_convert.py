"""tessel.convert: the tool's results bit for bit, array shapes, threads,
NaN and bad input."""

import math

import numpy as np
import pytest

import tessel

SYSTEMS = ["wgs84", "gcj02", "mv09ll", "mv09mc"]

# WGS84 places: inside the mainland boxes, in the fading zone, outside, and
# the corners of the degree range.
PLACES = [
    ("Beijing", 116.404, 39.915),
    ("Shanghai", 121.4737, 31.2304),
    ("Urumqi", 87.6168, 43.8256),
    ("Kathmandu", 85.324, 27.7172),
    ("Hanoi", 105.8342, 21.0278),
    ("Seoul", 126.978, 37.5665),
    ("Paris", 2.35, 48.85),
    ("Sydney", 151.2093, -33.8688),
    ("origin", 0.0, 0.0),
    ("north-east corner", 180.0, 90.0),
    ("south-west corner", -180.0, -90.0),
]


def csv_of(x, y):
    return "".join(f"{a!r},{b!r}\n" for a, b in zip(x.tolist(), y.tolist()))


def parse_csv(text):
    rows = [line.split(",") for line in text.splitlines()]
    return (np.array([float(r[0]) for r in rows]), np.array([float(r[1]) for r in rows]))


def cli_convert(cli, x, y, src, dst):
    return parse_csv(cli.run("convert", "--from", src, "--to", dst, stdin=csv_of(x, y)).stdout)


def places_in(src):
    x = np.array([p[1] for p in PLACES])
    y = np.array([p[2] for p in PLACES])
    return tessel.convert(x, y, "wgs84", src)


@pytest.mark.parametrize("src", SYSTEMS)
@pytest.mark.parametrize("dst", SYSTEMS)
def test_places_equal_the_tool(cli, src, dst):
    x, y = places_in(src)
    want_x, want_y = cli_convert(cli, x, y, src, dst)
    got_x, got_y = tessel.convert(x, y, src, dst)
    for i, (name, _, _) in enumerate(PLACES):
        assert (got_x[i], got_y[i]) == (want_x[i], want_y[i]), f"{name}: {src} -> {dst}"


def random_points(n, seed):
    """WGS84 points: a third over the whole globe, two thirds around the
    territory (its boxes, fading zones and the sea and land beyond)."""
    rng = np.random.default_rng(seed)
    k = n // 3
    x = np.concatenate([rng.uniform(-180, 180, k), rng.uniform(70, 138, n - k)])
    y = np.concatenate([rng.uniform(-90, 90, k), rng.uniform(-2, 56, n - k)])
    return x, y


@pytest.mark.parametrize("src,dst", [(a, b) for a in SYSTEMS for b in SYSTEMS if a != b])
def test_random_points_equal_the_tool_bit_for_bit(cli, src, dst):
    x, y = tessel.convert(*random_points(100_000, seed=20), "wgs84", src)
    want_x, want_y = cli_convert(cli, x, y, src, dst)
    got_x, got_y = tessel.convert(x, y, src, dst)
    np.testing.assert_array_equal(got_x, want_x)
    np.testing.assert_array_equal(got_y, want_y)


def test_threads_do_not_change_results():
    x, y = random_points(50_000, seed=7)
    one = tessel.convert(x, y, "wgs84", "mv09mc", threads=1)
    for threads in (2, 3, 16):
        many = tessel.convert(x, y, "wgs84", "mv09mc", threads=threads)
        np.testing.assert_array_equal(many[0], one[0])
        np.testing.assert_array_equal(many[1], one[1])


def test_callers_on_several_python_threads_get_their_own_results():
    # The GIL is released during the conversion: calls from several Python
    # threads run at once, each on its own arrays.
    from concurrent.futures import ThreadPoolExecutor
    inputs = [random_points(40_000, seed=s) for s in range(6)]
    want = [tessel.convert(x, y, "wgs84", "gcj02", threads=1) for x, y in inputs]
    with ThreadPoolExecutor(max_workers=6) as pool:
        got = list(pool.map(lambda xy: tessel.convert(*xy, "wgs84", "gcj02", threads=2), inputs))
    for (gx, gy), (wx, wy) in zip(got, want):
        np.testing.assert_array_equal(gx, wx)
        np.testing.assert_array_equal(gy, wy)


def test_shapes_and_scalars():
    bx, by = tessel.convert(116.404, 39.915, "wgs84", "gcj02")
    assert isinstance(bx, np.float64) and isinstance(by, np.float64)
    grid_x, grid_y = np.meshgrid(np.linspace(100, 120, 7), np.linspace(20, 40, 5))
    gx, gy = tessel.convert(grid_x, grid_y, "wgs84", "gcj02")
    assert gx.shape == (5, 7) and gy.shape == (5, 7)
    assert gx[2, 3] == tessel.convert(grid_x[2, 3], grid_y[2, 3], "wgs84", "gcj02")[0]
    # Strided and non-float input, lists, and empty arrays.
    sx, sy = tessel.convert(grid_x[:, ::2], grid_y[:, ::2], "wgs84", "gcj02")
    np.testing.assert_array_equal(sx, gx[:, ::2])
    ix, iy = tessel.convert([116, 2], [40, 48], "WGS84", "gcj02")
    assert ix[1] == 2.0 and iy[1] == 48.0
    ex, ey = tessel.convert(np.empty((0, 3)), np.empty((0, 3)), "gcj02", "wgs84")
    assert ex.shape == (0, 3)
    # The inputs are not changed.
    assert grid_x[0, 0] == 100.0


def test_nan_in_gives_nan_out():
    x = np.array([116.404, np.nan, 116.404, np.nan])
    y = np.array([np.nan, 39.915, 39.915, np.nan])
    for src, dst in [("wgs84", "gcj02"), ("gcj02", "wgs84"), ("mv09mc", "wgs84")]:
        ox, oy = tessel.convert(x, y, src, dst)
        assert np.isnan(ox[[0, 1, 3]]).all() and np.isnan(oy[[0, 1, 3]]).all()
        assert not math.isnan(ox[2])


BAD = [
    # (lon, lat, src, dst, message fragment)
    (116.0, 40.0, "wgs", "gcj02", "unknown coordinate system 'wgs'"),
    (116.0, 40.0, "wgs84", "", "unknown coordinate system ''"),
    (116.0, 95.0, "wgs84", "gcj02", "latitude 95 is outside -90..90"),
    (116.0, -90.5, "gcj02", "wgs84", "latitude -90.5 is outside"),
    (400.0, 40.0, "mv09ll", "mv09mc", "longitude 400 is outside -180..180"),
    (np.inf, 40.0, "wgs84", "gcj02", "longitude inf is not a finite number"),
    (1e7, -np.inf, "mv09mc", "wgs84", "y -inf is not a finite number"),
    ([1.0, 2.0], [1.0], "wgs84", "gcj02", "differ in shape"),
    ([[1.0, 2.0]], [1.0, 2.0], "wgs84", "gcj02", "differ in shape"),
    ([1.0, 2.0, 3.0], [0.0, 0.0, 91.0], "wgs84", "gcj02", "latitude 91 at index 2"),
    ([[0.0, 0.0], [0.0, 200.0]], [[0.0] * 2] * 2, "wgs84", "gcj02", "at index (1, 1)"),
    (["a"], [1.0], "wgs84", "gcj02", "lon must be numbers"),
]


@pytest.mark.parametrize("lon,lat,src,dst,message", BAD)
def test_bad_input_raises_value_error(lon, lat, src, dst, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        tessel.convert(lon, lat, src, dst)


def test_first_bad_point_is_named_whatever_the_threads():
    x = np.zeros(200_000)
    y = np.zeros(200_000)
    y[150_000] = 100.0
    y[60_000] = -100.0
    with pytest.raises(ValueError, match="at index 60000"):
        tessel.convert(x, y, "wgs84", "gcj02", threads=8)


def test_threads_must_be_positive():
    with pytest.raises(ValueError):
        tessel.convert(1.0, 1.0, "wgs84", "gcj02", threads=0)
    with pytest.raises(ValueError):
        tessel.region(1.0, 1.0, threads=-1)
    assert tessel.convert(1.0, 1.0, "wgs84", "gcj02", threads=10**30) == (1.0, 1.0)


def test_inverse_round_trip_within_a_millionth_of_a_degree():
    # Property: wgs84 -> gcj02 -> wgs84 comes back within 1e-6 degree, in the
    # boxes and the fading zones alike.
    x, y = random_points(30_000, seed=3)
    gx, gy = tessel.convert(x, y, "wgs84", "gcj02")
    wx, wy = tessel.convert(gx, gy, "gcj02", "wgs84")
    assert np.max(np.hypot(wx - x, wy - y)) <= 1e-6


@pytest.mark.parametrize("name,lon,lat,system,rule,fraction", [
    ("Beijing", 116.404, 39.915, "wgs84", "inside", 1.0),
    ("Kathmandu", 85.324, 27.7172, "wgs84", "fading", 0.3555385793234154),
    ("Seoul", 126.978, 37.5665, "wgs84", "outside", 0.0),
    ("Paris", 2.35, 48.85, "wgs84", "outside", 0.0),
    ("Beijing in GCJ-02", 116.41024983723959, 39.91640869140625, "gcj02", "inside", 1.0),
    ("Paris in GCJ-02", 2.35, 48.85, "gcj02", "outside", 0.0),
])
def test_region_of_places(name, lon, lat, system, rule, fraction):
    got_rule, got_fraction = tessel.region(lon, lat, system)
    assert got_rule == rule, name
    assert got_fraction == pytest.approx(fraction, abs=1e-9), name


@pytest.mark.parametrize("src,dst", [("wgs84", "gcj02"), ("gcj02", "mv09ll")])
def test_region_equals_the_tools_explain_column(cli, src, dst):
    x, y = tessel.convert(*random_points(20_000, seed=8), "wgs84", src)
    rows = cli.run("convert", "--from", src, "--to", dst, "--explain", stdin=csv_of(x, y)).stdout
    want = [line.split(",")[2].split(" ") for line in rows.splitlines()]
    rule, fraction = tessel.region(x, y, src)
    assert rule.tolist() == [w[0] for w in want]
    for i, w in enumerate(want):
        if len(w) > 1:
            assert abs(fraction[i] - float(w[1])) <= 0.0005, i


def test_region_explains_kathmandu():
    d = tessel.region(85.324, 27.7172, details=True)
    assert d["rule"] == "fading" and 150 < d["applied_m"] < 170 and d["zone_m"] == 20000.0
    assert d["applied_m"] == pytest.approx(d["fraction"] * d["full_m"], rel=1e-3)


def test_region_agrees_with_convert():
    # Property: a point is "outside" exactly when the conversion leaves it
    # unchanged, and "inside" gets fraction 1.
    x, y = random_points(60_000, seed=4)
    rule, fraction = tessel.region(x, y, "wgs84")
    gx, gy = tessel.convert(x, y, "wgs84", "gcj02")
    unchanged = (gx == x) & (gy == y)
    np.testing.assert_array_equal(rule == "outside", unchanged)
    assert (fraction[rule == "inside"] == 1.0).all()
    fading = fraction[rule == "fading"]
    assert len(fading) and ((fading > 0) & (fading < 1)).all()


def test_region_shapes_nan_and_bad_input():
    rule, fraction = tessel.region(np.array([[116.404, np.nan]]), np.array([[39.915, 1.0]]))
    assert rule.shape == (1, 2) and rule[0, 1] == "nan" and np.isnan(fraction[0, 1])
    for args, message in [((1.0, 95.0, "wgs84"), "latitude 95"), ((1.0, 1.0, "mv09mc"), "not mv09mc"),
                          (([1.0], [1.0, 2.0], "wgs84"), "differ in shape"),
                          ((1.0, 1.0, "x"), "unknown coordinate system")]:
        with pytest.raises(ValueError, match=message):
            tessel.region(*args)
