#!/usr/bin/env python3
"""Builds the region tables of the coordinate converters.

Reads the territory and neighbour outlines in data/territory/ and writes
engine/dev/src/vi/com/util/spatial/RegionTables.cpp: the WGS84 ring (95
vertices) and 79 boxes, the same regions in GCJ-02 (each vertex and box corner
moved by the converter's own shift) and the boxes in MV-09.

The ring is the cheapest 95-vertex polygon, found by dynamic programming over
candidate vertices on a reference outline, that keeps a margin around every
territory vertex; its cost is the neighbours' land it encloses (land already
inside one of the five fixed boxes is free) plus a small charge for sea.
The boxes are then chosen greedily inside the ring, each one covering the most
territory not yet covered.

Python 3 standard library only; the output depends on nothing but the input
files, so reruns reproduce it byte for byte.

Usage: gen_region_tables.py [--data DIR] [--out FILE]
"""

import argparse
import heapq
import json
import math
import os
import sys

# ---------------------------------------------------------------------------
# The converters' arithmetic, with the library's constants and order of
# operations, so that every double comes out as the C++ code computes it.


def taylor_sin(a):
    neg = a < 0
    v = abs(a)
    q = int(v / 6.28318530717959)
    v = v - q * 6.28318530717959
    if v > 3.141592653589793:
        v = v - 3.141592653589793
        neg = not neg
    b = v * v
    v3 = v * b
    v5 = v3 * b
    v7 = v5 * b
    v9 = v7 * b
    v11 = v9 * b
    s = (v - 0.166666666666667 * v3 + 0.00833333333333333 * v5
         - 0.000198412698412698 * v7 + 2.75573192239859e-06 * v9
         - 2.50521083854417e-08 * v11)
    return -s if neg else s


def gcj_offset_lng(x, y):
    s = taylor_sin
    r = math.sqrt(math.sqrt(x * x))
    v = 300 + x + 2 * y + (0.1 * x) * x + (0.1 * x) * y + 0.1 * r
    v += 0.6667 * (20 * s(18.849555921538762 * x) + 20 * s(6.283185307179588 * x))
    v += 0.6667 * (20 * s(3.141592653589794 * x) + 40 * s(1.047197551196598 * x))
    v += 0.6667 * (150 * s(0.2617993877991495 * x) + 300 * s(0.1047197551196598 * x))
    return v


def gcj_offset_lat(x, y):
    s = taylor_sin
    r = math.sqrt(math.sqrt(x * x))
    v = -100 + 2 * x + 3 * y + (0.2 * y) * y + (0.1 * x) * y + 0.2 * r
    v += 0.6667 * (20 * s(18.849555921538762 * x) + 20 * s(6.283185307179588 * x))
    v += 0.6667 * (20 * s(3.141592653589794 * y) + 40 * s(1.047197551196598 * y))
    v += 0.6667 * (160 * s(0.2617993877991495 * y) + 320 * s(0.1047197551196598 * y))
    return v


def meters_to_dlng(lat, d):
    phi = lat * 0.0174532925199433
    s = taylor_sin(phi)
    w = math.sqrt(1 - s * (0.00669342 * s))
    return d * 180 / ((6378245.0 / w) * math.cos(phi) * 3.1415926)


def meters_to_dlat(lat, d):
    phi = lat * 0.0174532925199433
    s = taylor_sin(phi)
    q = 1 - (0.00669342 * s) * s
    return d * 180 / ((6335552.7273521 / (q * math.sqrt(q))) * 3.1415926)


UNITS = 3686400.0


def to_units(v):
    # Truncation toward zero into a 32-bit unsigned count.
    return int(v) & 0xFFFFFFFF


def gcj_shift_raw(lng, lat):
    """The shift up to the final truncation: (U' before truncation, V' ditto)."""
    big_l = to_units(lng * UNITS) / UNITS
    big_b = to_units(lat * UNITS) / UNITS
    x = big_l - 105
    y = big_b - 35
    dx = (gcj_offset_lng(x, y) + 0.001) + 0.5
    dy = (gcj_offset_lat(x, y) + 0.001) + 0.5
    return ((big_l + meters_to_dlng(big_b, dx)) * UNITS,
            (meters_to_dlat(big_b, dy) + big_b) * UNITS)


def gcj_shift(lng, lat):
    u, v = gcj_shift_raw(lng, lat)
    return to_units(u) / UNITS, to_units(v) / UNITS


def mv_encrypt(x, y):
    k = 0.0174532925194
    z = math.sqrt(x * x + y * y)
    theta = math.atan2(y, x)
    z = z + 2e-5 * math.sin((y * 3000) * k)
    theta = theta + 3e-6 * math.cos((x * 3000) * k)
    return z * math.cos(theta) + 0.0065, z * math.sin(theta) + 0.006


# Point-to-segment distance in metres, as the fading measures it.
EARTH_R = 6370996.81
DEG = 0.0174532925194


def distance_ex(a, b):
    pa, pb = a[1] * DEG, b[1] * DEG
    la, lb = a[0] * DEG, b[0] * DEG
    h = (math.sin((pa - pb) * 0.5) ** 2
         + math.cos(pa) * math.cos(pb) * math.sin((la - lb) * 0.5) ** 2)
    return 2 * EARTH_R * math.asin(math.sqrt(h))


def seg_distance(p, a, b):
    sa = b[1] - a[1]
    sb = a[0] - b[0]
    if abs(sa) <= 1e-10 and abs(sb) <= 1e-10:
        q = a
    else:
        k = b[0] * a[1] - a[0] * b[1]
        d = p[0] * sb - p[1] * sa
        n = sa * sa + sb * sb
        q = ((sb * d - sa * k) / n, -(sb * k + sa * d) / n)
    if (min(a[0], b[0]) <= q[0] <= max(a[0], b[0])
            and min(a[1], b[1]) <= q[1] <= max(a[1], b[1])):
        return distance_ex(p, q)
    return min(distance_ex(p, a), distance_ex(p, b))


def point_in_ring(p, ring):
    wn = 0
    n = len(ring)
    for k in range(1, n + 1):
        x0, y0 = ring[k - 1]
        x1, y1 = ring[k % n]
        cross = (x1 - x0) * (p[1] - y0) - (y1 - y0) * (p[0] - x0)
        if y0 <= p[1]:
            if y1 > p[1] and cross > 0:
                wn += 1
        elif y1 <= p[1] and cross < 0:
            wn -= 1
    return wn != 0


def fade_weight(p, ring, width=20000.0):
    """Weight of the shift outside the boxes, as wgsll_to_gcjll fades it."""
    if point_in_ring(p, ring):
        return 1.0
    dmin = width
    n = len(ring)
    for k in range(n):
        a, b = ring[k], ring[(k + 1) % n]
        x0, x1 = min(a[0], b[0]) - 0.5, max(a[0], b[0]) + 0.5
        y0, y1 = min(a[1], b[1]) - 0.5, max(a[1], b[1]) + 0.5
        if ((x0 < p[0] < x1 and y0 < p[1] < y1)
                or abs(p[0] - x0) < 1e-10 or abs(p[0] - x1) < 1e-10
                or abs(p[1] - y0) < 1e-10 or abs(p[1] - y1) < 1e-10):
            dmin = min(dmin, seg_distance(p, a, b))
    return (width - dmin) / width if dmin < width else 0.0


# ---------------------------------------------------------------------------
# Fixed values: the first five boxes of each set, the first ring vertices and
# the extents both sets must have.

GIVEN_WGS_BOXES = [
    (98.789081, 122.948721, 22.548416, 42.276971),
    (107.857301, 118.082148, 17.227969, 22.7346),
    (119.126627, 128.021934, 41.292761, 50.741667),
    (79.939914, 99.021873, 30.365133, 42.324913),
    (119.912937, 122.084572, 21.701924, 22.69335),
]
GIVEN_GCJ_BOXES = [
    (98.7895, 122.954182, 22.545421, 42.279053),
    (107.860913, 118.087007, 17.226272, 22.731982),
    (119.133165, 128.029533, 41.294917, 50.743316),
    (79.941749, 99.023087, 30.361986, 42.326603),
    (119.916883, 122.08841, 21.699185, 22.690751),
]
GIVEN_MV_BOXES = [
    (98.795985, 122.960792, 22.551183, 42.284787),
    (107.867379, 118.093451, 17.227969, 22.738314),
    (119.139658, 128.035888, 41.300981, 50.749638),
    (79.948212, 99.029524, 30.368087, 42.332701),
    (119.923388, 122.094977, 21.705055, 22.696452),
]
GIVEN_RING = [
    (110.389648, 43.216755),
    (105.070224, 42.378597),
    (96.898845, 43.172612),
    (95.617053, 44.421188),
    (93.822557, 45.097508),
]
GIVEN_GCJ_RING = [
    (110.3961374, 43.2190351),
    (105.0743788, 42.38053385),
    (96.8991824, 43.17417589),
]
RING_VERTICES = 95
BOX_COUNT = 79
RING_LNG = (73.185732, 135.60888)
RING_LAT = (0.693351, 53.892257)
GCJ_RING_LNG = (73.1892532, 135.6168614)
GCJ_RING_LAT = (0.6939743381, 53.89420546)
BOX_LNG = (73.495149, 135.103133)
BOX_LAT = (3.767491, 53.578094)

# Where the extreme vertices sit: the west-most and east-most at the latitude
# whose shift lands on the GCJ-02 extremes, the north-most above the Amur,
# the south-most in the Makassar Strait, about 50 km off Sulawesi (west of
# 109.5 E no longitude at that latitude shifts onto the GCJ-02 extreme).
WEST_NEAR_LAT = 39.25
EAST_NEAR_LAT = 48.62
# Of the latitudes that do, the west-most and east-most vertices take the
# one whose MV-09 image has the longitude the MV-09 converter's outer bounds
# imply (72.29566833 + 0.9 and 136.5232863 - 0.9).
MV_WEST_LNG = 73.19566833
MV_EAST_LNG = 135.6232863
NORTH_NEAR_LNG = 123.5
SOUTH_NEAR_LNG = 119.6

# The ring reaches the south-most vertex through the Balabac Strait, the Sulu
# Sea and the Sibutu Passage as a narrow spike: fixed vertices down its
# south-western side and back up its north-eastern side, keeping more than the
# 20 km fading width off the land on either hand (the last vertex keeps the
# ring west of Balabac Island); it widens a little in the Celebes Sea, where
# the southern-most box sits.
SOUTH_SPIKE_DOWN = [(116.85, 7.56), (117.6, 7.54), (119.28, 5.975), (119.515, 5.29),
                    (119.47, 4.3)]
SOUTH_SPIKE_UP = [(119.61, 4.3), (119.565, 5.31), (119.32, 6.025), (117.6, 7.59),
                  (116.85, 7.625), (116.6, 7.9)]

# ---------------------------------------------------------------------------
# Input outlines and a raster of them.


def load_rings(path):
    """All rings (outer and inner) of a GeoJSON file, per feature name."""
    with open(path, encoding='utf-8') as f:
        doc = json.load(f)
    out = []
    for feat in doc['features']:
        geom = feat['geometry']
        polys = geom['coordinates'] if geom['type'] == 'MultiPolygon' else [geom['coordinates']]
        for poly in polys:
            for ring in poly:
                out.append((feat['properties']['name'], [(float(p[0]), float(p[1])) for p in ring]))
    return out


KM_LAT = 110.574
KM_LNG = 111.320


class Grid:
    """Square cells of h degrees; cell (r, c) has its centre at
    (x0 + (c + 0.5) h, y0 + (r + 0.5) h)."""

    def __init__(self, x0, y0, x1, y1, h):
        self.x0, self.y0, self.h = x0, y0, h
        self.nx = int(math.ceil((x1 - x0) / h))
        self.ny = int(math.ceil((y1 - y0) / h))
        self.n = self.nx * self.ny

    def cx(self, c):
        return self.x0 + (c + 0.5) * self.h

    def cy(self, r):
        return self.y0 + (r + 0.5) * self.h

    def cell(self, x, y):
        c = int(math.floor((x - self.x0) / self.h))
        r = int(math.floor((y - self.y0) / self.h))
        if 0 <= c < self.nx and 0 <= r < self.ny:
            return r * self.nx + c
        return -1

    def fill(self, rings, mask, value=1):
        """Even-odd scanline fill of cell centres."""
        rows = [[] for _ in range(self.ny)]
        for ring in rings:
            for (xa, ya), (xb, yb) in zip(ring, ring[1:] + ring[:1]):
                if ya == yb:
                    continue
                lo, hi = min(ya, yb), max(ya, yb)
                r0 = max(0, int(math.ceil((lo - self.y0) / self.h - 0.5)))
                r1 = min(self.ny - 1, int(math.floor((hi - self.y0) / self.h - 0.5)))
                for r in range(r0, r1 + 1):
                    y = self.cy(r)
                    if lo <= y < hi:
                        rows[r].append(xa + (y - ya) * (xb - xa) / (yb - ya))
        for r, xs in enumerate(rows):
            xs.sort()
            base = r * self.nx
            for i in range(0, len(xs) - 1, 2):
                c0 = max(0, int(math.ceil((xs[i] - self.x0) / self.h - 0.5)))
                c1 = min(self.nx - 1, int(math.floor((xs[i + 1] - self.x0) / self.h - 0.5)))
                for c in range(c0, c1 + 1):
                    mask[base + c] = value

    def stamp(self, points, radius_km, mask, value=1):
        """Marks every cell whose centre lies within radius_km of a point."""
        ry = radius_km / (KM_LAT * self.h)
        for x, y in points:
            rx = radius_km / (KM_LNG * math.cos(math.radians(y)) * self.h)
            fc = (x - self.x0) / self.h - 0.5
            fr = (y - self.y0) / self.h - 0.5
            for r in range(max(0, int(math.ceil(fr - ry))), min(self.ny - 1, int(math.floor(fr + ry))) + 1):
                dyr = (r - fr) / ry
                rem = 1 - dyr * dyr
                if rem < 0:
                    continue
                half = rx * math.sqrt(rem)
                base = r * self.nx
                for c in range(max(0, int(math.ceil(fc - half))), min(self.nx - 1, int(math.floor(fc + half))) + 1):
                    mask[base + c] = value


def densify(ring, step_km):
    """The ring's vertices plus points on its long edges, step_km apart."""
    out = []
    for (xa, ya), (xb, yb) in zip(ring, ring[1:] + ring[:1]):
        out.append((xa, ya))
        d = math.hypot((xb - xa) * KM_LNG * math.cos(math.radians(ya)), (yb - ya) * KM_LAT)
        n = int(d / step_km)
        for i in range(1, n + 1):
            t = i / (n + 1)
            out.append((xa + (xb - xa) * t, ya + (yb - ya) * t))
    return out


def dijkstra_labels(grid, sources, limit_km):
    """Nearest-source label and distance (km) of every cell, over 8-neighbour
    steps; cells farther than limit_km keep label 0."""
    n, nx = grid.n, grid.nx
    dist = [math.inf] * n
    label = bytearray(n)
    heap = []
    for i, lab in sources:
        if dist[i] > 0 or label[i] == 0:
            dist[i] = 0.0
            label[i] = lab
    for i in range(n):
        if label[i]:
            heap.append((0.0, i))
    heapq.heapify(heap)
    dy = grid.h * KM_LAT
    while heap:
        d, i = heapq.heappop(heap)
        if d > dist[i]:
            continue
        r, c = divmod(i, nx)
        dxk = grid.h * KM_LNG * math.cos(math.radians(grid.cy(r)))
        dd = math.hypot(dxk, dy)
        lab = label[i]
        for rr, cc, w in ((r, c - 1, dxk), (r, c + 1, dxk), (r - 1, c, dy), (r + 1, c, dy),
                          (r - 1, c - 1, dd), (r - 1, c + 1, dd), (r + 1, c - 1, dd), (r + 1, c + 1, dd)):
            if 0 <= rr < grid.ny and 0 <= cc < nx:
                j = rr * nx + cc
                nd = d + w
                if nd < dist[j] and nd <= limit_km:
                    dist[j] = nd
                    label[j] = lab
                    heapq.heappush(heap, (nd, j))
    return label, dist


def keep_component(grid, mask, seed):
    """The 4-connected component of mask holding seed, with its holes filled
    (background reached from the grid's border through 8-neighbour steps is
    outside)."""
    n, nx, ny = grid.n, grid.nx, grid.ny
    comp = bytearray(n)
    stack = [seed]
    comp[seed] = 1
    while stack:
        i = stack.pop()
        r, c = divmod(i, nx)
        for rr, cc in ((r, c - 1), (r, c + 1), (r - 1, c), (r + 1, c)):
            if 0 <= rr < ny and 0 <= cc < nx:
                j = rr * nx + cc
                if mask[j] and not comp[j]:
                    comp[j] = 1
                    stack.append(j)
    outside = bytearray(n)
    stack = []
    for c in range(nx):
        for r in (0, ny - 1):
            i = r * nx + c
            if not comp[i] and not outside[i]:
                outside[i] = 1
                stack.append(i)
    for r in range(ny):
        for c in (0, nx - 1):
            i = r * nx + c
            if not comp[i] and not outside[i]:
                outside[i] = 1
                stack.append(i)
    while stack:
        i = stack.pop()
        r, c = divmod(i, nx)
        for rr in (r - 1, r, r + 1):
            for cc in (c - 1, c, c + 1):
                if 0 <= rr < ny and 0 <= cc < nx:
                    j = rr * nx + cc
                    if not comp[j] and not outside[j]:
                        outside[j] = 1
                        stack.append(j)
    return bytearray(0 if outside[i] else 1 for i in range(n))


def trace_outline(grid, mask):
    """The outer boundary of a 4-connected, hole-free cell set as cell corners
    (col, row), counter-clockwise; at a corner shared only diagonally the
    trace turns left, keeping diagonal neighbours apart."""
    nx, ny = grid.nx, grid.ny

    def on(r, c):
        return 0 <= r < ny and 0 <= c < nx and mask[r * nx + c]

    start = None
    for i in range(grid.n):
        if mask[i]:
            start = divmod(i, nx)
            break
    r, c = start
    # Bottom edge of the lowest cell, heading east: (c, r) -> (c + 1, r).
    pos = (c, r)
    d = (1, 0)
    pts = []
    first = (pos, d)
    while True:
        pts.append(pos)
        x, y = pos[0] + d[0], pos[1] + d[1]
        # At corner (x, y), the cells around it: (y, x-1) up-left etc.
        # Candidate turns in preference order: left, straight, right.
        left = (-d[1], d[0])
        right = (d[1], -d[0])
        for nd in (left, d, right):
            # Edge from (x, y) heading nd has its left-hand cell inside and its
            # right-hand cell outside.
            if nd == (1, 0):
                ok = on(y, x) and not on(y - 1, x)
            elif nd == (0, 1):
                ok = on(y, x - 1) and not on(y, x)
            elif nd == (-1, 0):
                ok = on(y - 1, x - 1) and not on(y, x - 1)
            else:
                ok = on(y - 1, x) and not on(y - 1, x - 1)
            if ok:
                break
        else:
            raise RuntimeError('outline trace lost at %r' % ((x, y),))
        pos, d = (x, y), nd
        if (pos, d) == first:
            break
    return [(grid.x0 + c * grid.h, grid.y0 + r * grid.h) for c, r in pts]


def km_between(a, b):
    lat = math.radians((a[1] + b[1]) * 0.5)
    return math.hypot((b[0] - a[0]) * KM_LNG * math.cos(lat), (b[1] - a[1]) * KM_LAT)


def resample_indices(outline, step_km):
    """Indices of the outline corners where the direction changes, thinned so
    that kept corners lie at least step_km apart."""
    out = []
    acc = step_km
    n = len(outline)
    for i in range(n):
        p, q, s = outline[i - 1], outline[i], outline[(i + 1) % n]
        if (q[0] - p[0]) * (s[1] - q[1]) == (q[1] - p[1]) * (s[0] - q[0]):
            continue
        if out:
            acc += km_between(outline[out[-1]], q)
        if acc >= step_km:
            out.append(i)
            acc = 0.0
    return out


# ---------------------------------------------------------------------------
# The ring.

H_RING = 0.1            # raster cell of the ring search, degrees
MARGIN_KM = 24.0        # territory vertices keep at least this far inside
OUTLINE_KM = 38.0       # candidate vertices run this far out over land
SEA_REACH_KM = 150.0    # candidate vertices run at most this far out at sea
SCS_REACH_KM = 480.0    # ... and in the South China Sea, where islands lie far out
SCS_ZONE = (108.0, 121.2, 3.0, 23.5)
SEA_COST = 0.02         # cost of a km2 of sea relative to a km2 of neighbour land
FADE_KM = 20.0          # width over which wgsll_to_gcjll fades the shift out
FADE_COST = 0.5         # cost of a km2 of neighbour land in that strip
LAND_COST_KM = 200.0    # neighbour land this far from the territory costs double
NODE_KM = 20.0          # spacing of candidate vertices
MAX_JUMP = 130          # longest edge, in candidate vertices skipped


def solve_coordinate(fixed, near, vary_lng, target, mv_target=None):
    """A 6-decimal coordinate near `near` (the other one fixed) whose shift
    gives exactly the unit count of `target`: the middle of the run of such
    values closest to `near`, or, given mv_target, the value whose MV-09
    image (mv_encrypt of the shifted point) comes closest to it in the same
    coordinate."""
    want = int(round(target * UNITS))
    axis = 1 if vary_lng else 0
    runs = []
    cur = None
    best_mv = None
    lo = int(round((near - 0.15) * 1e5))
    hi = int(round((near + 0.15) * 1e5))
    for k in range(lo, hi + 1):
        v = k / 1e5
        p = (v, fixed) if vary_lng else (fixed, v)
        if to_units(gcj_shift_raw(*p)[axis]) == want:
            if cur and cur[1] == k - 1:
                cur[1] = k
            else:
                cur = [k, k]
                runs.append(cur)
    if not runs:
        raise RuntimeError('no coordinate near %r shifts onto %r' % (near, target))
    best = min(runs, key=lambda run: abs((run[0] + run[1]) / 2e5 - near))
    v = round((best[0] + best[1]) / 2e5, 6)
    if mv_target is not None:
        # Search the run (widened by one step each side) to the microdegree.
        for k in range(best[0] * 10 - 10, best[1] * 10 + 11):
            u = k / 1e6
            p = (u, fixed) if vary_lng else (fixed, u)
            if to_units(gcj_shift_raw(*p)[axis]) != want:
                continue
            d = abs(mv_encrypt(*gcj_shift(*p))[axis] - mv_target)
            if best_mv is None or d < best_mv[0]:
                best_mv = (d, u)
        if best_mv[0] > 5e-9:
            raise RuntimeError('no coordinate near %r maps onto %r in MV-09' % (near, mv_target))
        v = best_mv[1]
    p = (v, fixed) if vary_lng else (fixed, v)
    got = gcj_shift_raw(*p)[axis]
    if to_units(got) != want:
        raise RuntimeError('coordinate %r does not shift onto %r' % (p, target))
    return p


class RingSearch:
    def __init__(self, territory, neighbours):
        self.grid = g = Grid(72.0, -0.5, 137.0, 55.5, H_RING)
        terr_rings = [r for _, r in territory]
        nb_rings = [r for _, r in neighbours]
        self.territory = territory
        self.terr_pts = [p for r in terr_rings for p in r]
        tmask = bytearray(g.n)
        g.fill(terr_rings, tmask)
        nmask = bytearray(g.n)
        g.fill(nb_rings, nmask)
        for p in self.terr_pts:
            i = g.cell(*p)
            if i >= 0:
                tmask[i] = 1
        for r in nb_rings:
            for p in r:
                i = g.cell(*p)
                if i >= 0 and not tmask[i]:
                    nmask[i] = 1
        for i in range(g.n):
            if tmask[i]:
                nmask[i] = 0
        self.tmask, self.nmask = tmask, nmask
        _, self.terr_dist = dijkstra_labels(g, [(i, 1) for i in range(g.n) if tmask[i]], 1e9)
        # Cost of shifting a km2 of neighbour land: more the farther it lies
        # from the territory; nothing inside the fixed boxes, which shift it
        # anyway.
        self.land_cost = [0.0] * g.n
        for i in range(g.n):
            if nmask[i]:
                r, c = divmod(i, g.nx)
                if not in_any_box((g.cx(c), g.cy(r)), GIVEN_WGS_BOXES):
                    self.land_cost[i] = 1.0 + self.terr_dist[i] / LAND_COST_KM
        dense = [p for r in terr_rings for p in densify(r, 3.0)]
        req = bytearray(tmask)
        g.stamp(dense, MARGIN_KM, req)
        self.req = req
        near = bytearray(tmask)
        g.stamp(dense, OUTLINE_KM, near)
        sources = [(i, 1) for i in range(g.n) if tmask[i]] + \
                  [(i, 2) for i in range(g.n) if nmask[i]]
        label, dist = dijkstra_labels(g, sources, SCS_REACH_KM)
        x0, x1, y0, y1 = SCS_ZONE
        region = bytearray(g.n)
        for i in range(g.n):
            r, c = divmod(i, g.nx)
            x, y = g.cx(c), g.cy(r)
            if not (RING_LNG[0] + g.h < x < RING_LNG[1] - g.h and RING_LAT[0] + g.h < y < RING_LAT[1] - g.h):
                continue
            if near[i]:
                region[i] = 1
            elif label[i] == 1:
                reach = SCS_REACH_KM if (x0 <= x <= x1 and y0 <= y <= y1) else SEA_REACH_KM
                if dist[i] <= reach:
                    region[i] = 1
        seed = g.cell(116.404, 39.915)
        self.region = keep_component(g, region, seed)
        self.outline = trace_outline(g, self.region)
        # Per row, running sums of the required cells, for telling whether an
        # edge cuts any of them off.
        self.req_prefix = []
        for r in range(g.ny):
            row = [0.0]
            acc = 0.0
            for c in range(g.nx):
                acc += req[r * g.nx + c]
                row.append(acc)
            self.req_prefix.append(row)
        self.req_total = float(sum(req))
        # Cost per cell: neighbour land outside the fixed boxes, a little for sea.
        self.prefix = []
        for r in range(g.ny):
            y = g.cy(r)
            area = (g.h * KM_LNG * math.cos(math.radians(y))) * (g.h * KM_LAT)
            row = [0.0]
            acc = 0.0
            for c in range(g.nx):
                i = r * g.nx + c
                x = g.cx(c)
                if tmask[i]:
                    w = 0.0
                elif nmask[i]:
                    w = self.land_cost[i]
                else:
                    w = SEA_COST
                acc += w * area
                row.append(acc)
            self.prefix.append(row)

    def edge_cost(self, a, b, prefix=None):
        """Weight enclosed to the left of the directed edge, by Green's theorem
        over row strips; summed around a counter-clockwise ring it is the
        weight the ring encloses."""
        g = self.grid
        if prefix is None:
            prefix = self.prefix
        (xa, ya), (xb, yb) = a, b
        if ya == yb:
            return 0.0
        lo, hi = min(ya, yb), max(ya, yb)
        sign = 1.0 if yb > ya else -1.0
        r0 = max(0, int(math.ceil((lo - g.y0) / g.h - 0.5)))
        r1 = min(g.ny - 1, int(math.floor((hi - g.y0) / g.h - 0.5)))
        total = 0.0
        for r in range(r0, r1 + 1):
            y = g.cy(r)
            if not (lo <= y < hi):
                continue
            x = xa + (y - ya) * (xb - xa) / (yb - ya)
            u = (x - g.x0) / g.h
            c = int(math.floor(u))
            row = prefix[r]
            if c < 0:
                f = 0.0
            elif c >= g.nx:
                f = row[g.nx]
            else:
                f = row[c] + (u - c) * (row[c + 1] - row[c])
            total += f
        return sign * total

    def edge_scan(self, a, b, skip_a=False, skip_b=False):
        """None when the edge cuts into the required margin around the
        territory, else the neighbour land (km2) in the strip along its outer
        side where the converter fades the shift out. The cells of the
        endpoints flagged skip_* are not checked for the margin (the given
        vertices lie a little closer in than the raster margin)."""
        g = self.grid
        n = int(max(abs(b[0] - a[0]), abs(b[1] - a[1])) / (g.h / 3)) + 1
        req, pen = self.req, self.land_cost
        ca, cb = g.cell(*a), g.cell(*b)
        lat = math.radians((a[1] + b[1]) * 0.5)
        kx = KM_LNG * math.cos(lat)
        ex, ey = (b[0] - a[0]) * kx, (b[1] - a[1]) * KM_LAT
        length = math.hypot(ex, ey)
        if length == 0:
            return 0.0
        # Outward (right-hand) normal of a counter-clockwise ring, in degrees
        # per km.
        nx_deg, ny_deg = ey / length / kx, -ex / length / KM_LAT
        step = length / n
        hits = 0.0
        for k in range(n + 1):
            t = k / n
            x, y = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
            i = g.cell(x, y)
            if not ((skip_a and i == ca) or (skip_b and i == cb)):
                if i < 0 or req[i]:
                    return None
            for off in (FADE_KM * 0.25, FADE_KM * 0.75):
                j = g.cell(x + nx_deg * off, y + ny_deg * off)
                if j >= 0:
                    hits += pen[j]
        return hits * step * FADE_KM * 0.5

    def best_ring(self, forced):
        """The cheapest ring through the fixed vertices.

        forced: list of (point, near_point), vertices the ring must use, in
        ring order; each is visited after the candidate nearest near_point.
        Returns the vertex list starting with the five given vertices."""
        outline = self.outline
        sel = resample_indices(outline, NODE_KM)
        m = len(sel)

        def nearest(p):
            return min(range(m), key=lambda k: (km_between(outline[sel[k]], p), k))

        p4 = nearest(GIVEN_RING[-1])
        p0 = nearest(GIVEN_RING[0])
        order = [(p4 + k) % m for k in range(0, (p0 - p4) % m + 1)]
        rank = {}
        for k, idx in enumerate(order):
            rank.setdefault(idx, k)
        detours = {}
        for pt, near in forced:
            detours.setdefault(rank[nearest(near)], []).append(pt)
        # Slots in ring order after vertex 4, with the running required weight
        # along a reference path: vertex 4, the full outline from its nearest
        # candidate to vertex 0's nearest candidate (taking each fixed vertex
        # as a detour out and back), vertex 0.  An edge may only replace a
        # stretch of that path when it cuts no required cell off.
        rq = self.req_prefix
        pts = [GIVEN_RING[-1]]
        fixed = [True]
        ref = [0.0]
        acc = 0.0
        here = GIVEN_RING[-1]
        nout = len(outline)
        for k, idx in enumerate(order):
            corner = sel[idx]
            if k > 0:
                prev = sel[order[k - 1]]
                steps = (corner - prev) % nout
                for t in range(1, steps + 1):
                    q = outline[(prev + t) % nout]
                    acc += self.edge_cost(here, q, rq)
                    here = q
            else:
                q = outline[corner]
                acc += self.edge_cost(here, q, rq)
                here = q
            if 0 < k < len(order) - 1:
                pts.append(here)
                fixed.append(False)
                ref.append(acc)
            for pt in detours.get(k, []):
                acc += self.edge_cost(here, pt, rq)
                here = pt
                pts.append(pt)
                fixed.append(True)
                ref.append(acc)
            if k in detours:
                q = outline[corner]
                acc += self.edge_cost(here, q, rq)
                here = q
        acc += self.edge_cost(here, GIVEN_RING[0], rq)
        pts.append(GIVEN_RING[0])
        fixed.append(True)
        ref.append(acc)
        closing = sum(self.edge_cost(a, b, rq) for a, b in zip(GIVEN_RING, GIVEN_RING[1:]))
        # The given edges run a little inside the raster margin in places; the
        # cells they nick are the only ones the reference may miss.
        if abs(acc + closing - self.req_total) > 60:
            raise RuntimeError('reference path misses %.1f required cells'
                               % (self.req_total - acc - closing))
        n = len(pts)
        nxt_fixed = [0] * n
        f = n - 1
        for i in range(n - 1, -1, -1):
            nxt_fixed[i] = f
            if fixed[i]:
                f = i
        preds = [[] for _ in range(n)]
        for i in range(n - 1):
            last = min(nxt_fixed[i], i + MAX_JUMP)
            for j in range(i + 1, last + 1):
                fade = self.edge_scan(pts[i], pts[j], i == 0, j == n - 1)
                if fade is None:
                    continue
                cut = self.edge_cost(pts[i], pts[j], self.req_prefix) - (ref[j] - ref[i])
                if abs(cut) > 0.5:
                    continue
                preds[j].append((i, self.edge_cost(pts[i], pts[j]) + FADE_COST * fade))
        edges = RING_VERTICES - len(GIVEN_RING) + 1
        inf = math.inf
        cost = [inf] * n
        cost[0] = 0.0
        back = []
        for _ in range(edges):
            new = [inf] * n
            arg = [-1] * n
            for j in range(1, n):
                best, bi = inf, -1
                for i, w in preds[j]:
                    v = cost[i] + w
                    if v < best:
                        best, bi = v, i
                new[j], arg[j] = best, bi
            back.append(arg)
            cost = new
        if cost[n - 1] == inf:
            raise RuntimeError('no ring of %d vertices clears the margin' % RING_VERTICES)
        path = [n - 1]
        for k in range(edges - 1, -1, -1):
            path.append(back[k][path[-1]])
        path.reverse()
        assert path[0] == 0
        ring = list(GIVEN_RING) + [pts[i] for i in path[1:-1]]
        self.ring_cost = cost[n - 1]
        return ring


# ---------------------------------------------------------------------------
# Checks on the ring.


def segments_cross(p, q, u, v):
    """True when the closed segments pq and uv share a point."""
    def orient(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])

    def on_seg(a, b, c):
        return (min(a[0], b[0]) <= c[0] <= max(a[0], b[0])
                and min(a[1], b[1]) <= c[1] <= max(a[1], b[1]))
    d1, d2 = orient(u, v, p), orient(u, v, q)
    d3, d4 = orient(p, q, u), orient(p, q, v)
    if ((d1 > 0 and d2 < 0) or (d1 < 0 and d2 > 0)) and ((d3 > 0 and d4 < 0) or (d3 < 0 and d4 > 0)):
        return True
    return ((d1 == 0 and on_seg(u, v, p)) or (d2 == 0 and on_seg(u, v, q))
            or (d3 == 0 and on_seg(p, q, u)) or (d4 == 0 and on_seg(p, q, v)))


def ring_is_simple(ring):
    n = len(ring)
    for i in range(n):
        a, b = ring[i], ring[(i + 1) % n]
        for j in range(i + 1, n):
            if j == i or (j + 1) % n == i or j == (i + 1) % n:
                continue
            if segments_cross(a, b, ring[j], ring[(j + 1) % n]):
                return False
    return True


def territory_margin(ring, pts):
    """Smallest distance (m) from a territory vertex to the ring, and whether
    every vertex lies inside."""
    best = math.inf
    n = len(ring)
    edges = [(ring[k], ring[(k + 1) % n]) for k in range(n)]
    for p in pts:
        if not point_in_ring(p, ring):
            return 0.0, p
        coslat = math.cos(math.radians(p[1]))
        for a, b in edges:
            # Cheap planar bound first: only edges that may come within
            # 60 km get the spherical distance.
            ax, ay = (a[0] - p[0]) * coslat * KM_LNG, (a[1] - p[1]) * KM_LAT
            bx, by = (b[0] - p[0]) * coslat * KM_LNG, (b[1] - p[1]) * KM_LAT
            dx, dy = bx - ax, by - ay
            ll = dx * dx + dy * dy
            t = 0.0 if ll == 0 else max(0.0, min(1.0, -(ax * dx + ay * dy) / ll))
            if math.hypot(ax + t * dx, ay + t * dy) > 60.0:
                continue
            d = seg_distance(p, a, b)
            if d < best:
                best = d
                where = p
    return best, where


# ---------------------------------------------------------------------------
# The boxes.

H_BOX = 0.2
BOX_OTHER_WEIGHT = 0.01   # weight of non-territory ring inside, per km2
BOX_MIN_GAIN = 1.0        # km2; smaller gains are rounding noise


def box_inside(box, ring):
    """The box lies inside the ring, its outline crossing no ring edge."""
    x0, x1, y0, y1 = box
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    if not all(point_in_ring(c, ring) for c in corners):
        return False
    n = len(ring)
    for k in range(n):
        a, b = ring[k], ring[(k + 1) % n]
        if x0 <= a[0] <= x1 and y0 <= a[1] <= y1:
            return False
        for s in range(4):
            if segments_cross(a, b, corners[s], corners[(s + 1) % 4]):
                return False
    return True


def grow_side(box, ring, side):
    """Moves one side of the box outward as far as the ring and the span of
    the box set allow; returns the new box."""
    x0, x1, y0, y1 = box
    n = len(ring)
    limit = {'w': BOX_LNG[0], 'e': BOX_LNG[1], 's': BOX_LAT[0], 'n': BOX_LAT[1]}[side]
    gap = 1e-4
    for k in range(n):
        (ax, ay), (bx, by) = ring[k], ring[(k + 1) % n]
        if side in 'we':
            lo, hi = y0, y1
            pa, pb, qa, qb = ay, by, ax, bx
        else:
            lo, hi = x0, x1
            pa, pb, qa, qb = ax, bx, ay, by
        # Part of the edge inside the band [lo, hi] across the moving side.
        if max(pa, pb) < lo or min(pa, pb) > hi:
            continue
        if pa == pb:
            cands = [qa, qb]
        else:
            ta = max(0.0, min(1.0, (lo - pa) / (pb - pa)))
            tb = max(0.0, min(1.0, (hi - pa) / (pb - pa)))
            cands = [qa + (qb - qa) * ta, qa + (qb - qa) * tb]
        for q in cands:
            if side == 'e' and q > x1:
                limit = min(limit, q - gap)
            elif side == 'w' and q < x0:
                limit = max(limit, q + gap)
            elif side == 'n' and q > y1:
                limit = min(limit, q - gap)
            elif side == 's' and q < y0:
                limit = max(limit, q + gap)
    if side == 'e':
        return (x0, max(x1, math.floor(limit * 1e6) / 1e6), y0, y1)
    if side == 'w':
        return (min(x0, math.ceil(limit * 1e6) / 1e6), x1, y0, y1)
    if side == 'n':
        return (x0, x1, y0, max(y1, math.floor(limit * 1e6) / 1e6))
    return (x0, x1, min(y0, math.ceil(limit * 1e6) / 1e6), y1)


class BoxSearch:
    def __init__(self, ring, rs):
        self.ring = ring
        self.g = g = Grid(BOX_LNG[0], BOX_LAT[0], BOX_LNG[1], BOX_LAT[1], H_BOX)
        # Territory weight of each box cell, in km2, from the ring raster.
        fine = rs.grid
        # Once the territory is covered, the rest of the ring's inside counts
        # a little (it is the fast path for those points too).
        w = [0.0] * g.n
        for i in range(fine.n):
            r, c = divmod(i, fine.nx)
            x, y = fine.cx(c), fine.cy(r)
            j = g.cell(x, y)
            if j >= 0:
                area = (fine.h * KM_LNG * math.cos(math.radians(y))) * (fine.h * KM_LAT)
                w[j] += area if rs.tmask[i] else area * BOX_OTHER_WEIGHT
        self.w = w
        # Cells entirely inside the ring: centre inside and no ring edge
        # passing through the cell (or its neighbours, for safety).
        inside = bytearray(g.n)
        g.fill([ring], inside)
        touched = bytearray(g.n)
        n = len(ring)
        for k in range(n):
            a, b = ring[k], ring[(k + 1) % n]
            steps = int(max(abs(b[0] - a[0]), abs(b[1] - a[1])) / (g.h / 4)) + 1
            for t in range(steps + 1):
                x = a[0] + (b[0] - a[0]) * t / steps
                y = a[1] + (b[1] - a[1]) * t / steps
                i = g.cell(x, y)
                if i >= 0:
                    r, c = divmod(i, g.nx)
                    for rr in (r - 1, r, r + 1):
                        for cc in (c - 1, c, c + 1):
                            if 0 <= rr < g.ny and 0 <= cc < g.nx:
                                touched[rr * g.nx + cc] = 1
        self.allowed = bytearray(1 if inside[i] and not touched[i] else 0 for i in range(g.n))

    def cover(self, box):
        g = self.g
        for i in range(g.n):
            if self.w[i]:
                r, c = divmod(i, g.nx)
                if box[0] <= g.cx(c) <= box[1] and box[2] <= g.cy(r) <= box[3]:
                    self.w[i] = 0.0

    def gain(self, box):
        g = self.g
        c0 = max(0, int(math.ceil((box[0] - g.x0) / g.h - 0.5)))
        c1 = min(g.nx - 1, int(math.floor((box[1] - g.x0) / g.h - 0.5)))
        r0 = max(0, int(math.ceil((box[2] - g.y0) / g.h - 0.5)))
        r1 = min(g.ny - 1, int(math.floor((box[3] - g.y0) / g.h - 0.5)))
        return sum(self.w[r * g.nx + c] for r in range(r0, r1 + 1) for c in range(c0, c1 + 1))

    def grow(self, box, sides):
        """Grows the box side by side, trying a few orders, keeping the one
        that covers most."""
        best = None
        orders = ['nsew', 'ewns', 'nesw', 'senw']
        for order in orders:
            b = box
            for _ in range(2):
                for s in order:
                    if s in sides:
                        b = grow_side(b, self.ring, s)
            val = self.gain(b)
            if best is None or val > best[0]:
                best = (val, b)
        return best[1]

    def best_cell_box(self):
        g = self.g
        nx, ny = g.nx, g.ny
        pre = [[0.0] * (nx + 1) for _ in range(ny + 1)]
        for r in range(ny):
            acc = 0.0
            prow, row = pre[r], pre[r + 1]
            for c in range(nx):
                acc += self.w[r * nx + c]
                row[c + 1] = prow[c + 1] + acc
        heights = [0] * nx
        best = (BOX_MIN_GAIN, None)
        for r in range(ny):
            base = r * nx
            for c in range(nx):
                heights[c] = heights[c] + 1 if self.allowed[base + c] else 0
            stack = []
            for c in range(nx + 1):
                hc = heights[c] if c < nx else 0
                start = c
                while stack and stack[-1][1] >= hc:
                    s, hs = stack.pop()
                    if hs > 0:
                        top = r - hs + 1
                        val = pre[r + 1][c] - pre[top][c] - pre[r + 1][s] + pre[top][s]
                        if val > best[0]:
                            best = (val, (s, c - 1, top, r))
                    start = s
                stack.append((start, hc))
        if best[1] is None:
            return None
        c0, c1, r0, r1 = best[1]
        return (round(g.x0 + c0 * g.h, 6), round(g.x0 + (c1 + 1) * g.h, 6),
                round(g.y0 + r0 * g.h, 6), round(g.y0 + (r1 + 1) * g.h, 6))

    def seed_box(self, p, fixed_side):
        """A small box touching one end of the span at p, grown inward."""
        x, y = p
        d = 0.02
        box = {'w': (x, x + d, y - d, y + d), 'e': (x - d, x, y - d, y + d),
               's': (x - d, x + d, y, y + d), 'n': (x - d, x + d, y - d, y)}[fixed_side]
        if not box_inside(box, self.ring):
            raise RuntimeError('span box at %r is not inside the ring' % (p,))
        return self.grow(box, 'nsew'.replace(fixed_side, ''))


def choose_boxes(ring, rs, span_seeds):
    bs = BoxSearch(ring, rs)
    boxes = list(GIVEN_WGS_BOXES)
    for b in boxes:
        bs.cover(b)
    for p, side in span_seeds:
        b = bs.seed_box(p, side)
        boxes.append(b)
        bs.cover(b)
    while len(boxes) < BOX_COUNT:
        b = bs.best_cell_box()
        if b is None:
            raise RuntimeError('no room for box %d' % len(boxes))
        b = bs.grow(b, 'nsew')
        boxes.append(b)
        bs.cover(b)
    return boxes, bs


# ---------------------------------------------------------------------------
# Figures for the record.


def in_any_box(p, boxes):
    return any(b[0] <= p[0] <= b[1] and b[2] <= p[1] <= b[3] for b in boxes)


def shifted_neighbour_land(ring, boxes, rs, neighbours, territory_pts):
    """Area (km2) of neighbour land the WGS84 converter shifts at all, and the
    largest distance (km) of such land from the territory."""
    g = Grid(72.0, -0.5, 137.0, 55.5, 0.05)
    nmask = bytearray(g.n)
    g.fill([r for _, r in neighbours], nmask)
    tmask = bytearray(g.n)
    g.fill([r for _, r in rs.territory], tmask)
    inside = bytearray(g.n)
    g.fill([ring], inside)
    band = bytearray(g.n)
    g.stamp(densify(ring, 5.0), 26.0, band)
    lo_x, hi_x = RING_LNG[0] - 0.7, RING_LNG[1] + 0.7
    lo_y, hi_y = RING_LAT[0] - 0.7, RING_LAT[1] + 0.7
    cands = []
    area = 0.0
    for i in range(g.n):
        if not nmask[i] or tmask[i]:
            continue
        r, c = divmod(i, g.nx)
        p = (g.cx(c), g.cy(r))
        if not (lo_x <= p[0] <= hi_x and lo_y <= p[1] <= hi_y):
            continue
        if in_any_box(p, boxes) or inside[i] or (band[i] and fade_weight(p, ring) > 0):
            area += (g.h * KM_LNG * math.cos(math.radians(p[1]))) * (g.h * KM_LAT)
            cands.append(p)
    for _, r in neighbours:
        for p in r:
            if not (lo_x <= p[0] <= hi_x and lo_y <= p[1] <= hi_y):
                continue
            if in_any_box(p, boxes) or fade_weight(p, ring) > 0:
                cands.append(p)
    # Rank by the raster distance from the territory, then measure the
    # farthest few exactly.
    dist = rs.terr_dist
    fine = rs.grid
    cands.sort(key=lambda p: (-dist[fine.cell(*p)], p))
    best = (0.0, None)
    for p in cands[:40]:
        d = min(distance_ex(p, q) for q in territory_pts)
        if d > best[0]:
            best = (d, p)
    return area, best[0] / 1000.0, best[1]


def territory_box_cover(boxes, rs):
    g = Grid(72.0, -0.5, 137.0, 55.5, 0.05)
    tmask = bytearray(g.n)
    g.fill([r for _, r in rs.territory], tmask)
    total = covered = 0.0
    for i in range(g.n):
        if tmask[i]:
            r, c = divmod(i, g.nx)
            p = (g.cx(c), g.cy(r))
            a = (g.h * KM_LNG * math.cos(math.radians(p[1]))) * (g.h * KM_LAT)
            total += a
            if in_any_box(p, boxes):
                covered += a
    return covered, total


# ---------------------------------------------------------------------------
# Tables and the C++ source.


def build_tables(ring, boxes, extremes):
    wgs_box_lng, wgs_box_lat, gcj_box_lng, gcj_box_lat, mv_box_lng, mv_box_lat = ([] for _ in range(6))
    for k, (x0, x1, y0, y1) in enumerate(boxes):
        wgs_box_lng += [x0, x1]
        wgs_box_lat += [y0, y1]
        if k < len(GIVEN_WGS_BOXES):
            g = GIVEN_GCJ_BOXES[k]
            m = GIVEN_MV_BOXES[k]
            gcj_box_lng += [g[0], g[1]]
            gcj_box_lat += [g[2], g[3]]
            mv_box_lng += [m[0], m[1]]
            mv_box_lat += [m[2], m[3]]
            continue
        lo = gcj_shift(x0, y0)
        hi = gcj_shift(x1, y1)
        gcj_box_lng += [lo[0], hi[0]]
        gcj_box_lat += [lo[1], hi[1]]
        mlo = mv_encrypt(*lo)
        mhi = mv_encrypt(*hi)
        mv_box_lng += [mlo[0], mhi[0]]
        mv_box_lat += [mlo[1], mhi[1]]
    gcj_ring = [gcj_shift(*p) for p in ring]
    for k, p in enumerate(GIVEN_GCJ_RING):
        gcj_ring[k] = p
    # The extreme vertices carry the given GCJ-02 extremes (the shift of the
    # vertex, rounded as given).
    west, east, north, south = (ring.index(p) for p in extremes)
    gcj_ring[west] = (GCJ_RING_LNG[0], gcj_ring[west][1])
    gcj_ring[east] = (GCJ_RING_LNG[1], gcj_ring[east][1])
    gcj_ring[north] = (gcj_ring[north][0], GCJ_RING_LAT[1])
    gcj_ring[south] = (gcj_ring[south][0], GCJ_RING_LAT[0])
    return {
        'wgs_box_lng': wgs_box_lng, 'wgs_box_lat': wgs_box_lat,
        'gcj_box_lng': gcj_box_lng, 'gcj_box_lat': gcj_box_lat,
        'mv_box_lng': mv_box_lng, 'mv_box_lat': mv_box_lat,
        'wgs_ring_lng': [p[0] for p in ring], 'wgs_ring_lat': [p[1] for p in ring],
        'gcj_ring_lng': [p[0] for p in gcj_ring], 'gcj_ring_lat': [p[1] for p in gcj_ring],
    }


HEADER = '''// Generated by tools/gen_region_tables.py from data/territory/; do not edit.
// Rerun the generator after changing it or its inputs; a test compares this
// file with a fresh run.
//
// Region tables of the coordinate converters: 79 boxes (entries 2k and 2k+1
// are the minimum and maximum of box k) in WGS84, GCJ-02 and MV-09, and a
// 95-vertex outline of the territory (vertex 94 joins back to vertex 0) in
// WGS84 and GCJ-02. The GCJ-02 entries are the WGS84 ones moved by the
// converter's shift, the MV-09 boxes the GCJ-02 corners moved by mv_encrypt.
// Constant data; safe to read from any thread.
'''


def fmt(v):
    r = repr(float(v))
    return r if ('.' in r or 'e' in r) else r + '.0'


def emit_cpp(tables):
    out = [HEADER, '#include "vi/com/util/spatial/RegionTables.h"', '',
           'namespace _mirvo_vi {', 'namespace region {', '']
    order = ['wgs_box_lng', 'wgs_box_lat', 'gcj_box_lng', 'gcj_box_lat', 'mv_box_lng',
             'mv_box_lat', 'wgs_ring_lng', 'wgs_ring_lat', 'gcj_ring_lng', 'gcj_ring_lat']
    for name in order:
        vals = tables[name]
        out.append('const double %s[%d] = {' % (name, len(vals)))
        if 'box' in name:
            for k in range(0, len(vals), 2):
                out.append('    %s, %s,  // box %d' % (fmt(vals[k]), fmt(vals[k + 1]), k // 2))
        else:
            for k, v in enumerate(vals):
                out.append('    %s,  // vertex %d' % (fmt(v), k))
        out.append('};')
        out.append('')
    out += ['}  // namespace region', '}  // namespace _mirvo_vi', '']
    return '\n'.join(out)


# ---------------------------------------------------------------------------


def check(cond, what):
    if not cond:
        raise RuntimeError('check failed: ' + what)


def load_probes(path):
    probes = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            name, lng, lat, expect = line.rstrip('\n').split('\t')
            probes.append((name, float(lng), float(lat), expect))
    return probes


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--data', default=os.path.join(top, 'data', 'territory'))
    ap.add_argument('--out', default=os.path.join(
        top, 'engine', 'dev', 'src', 'vi', 'com', 'util', 'spatial', 'RegionTables.cpp'))
    ap.add_argument('--quiet', action='store_true', help='no figures on stdout')
    args = ap.parse_args()
    say = (lambda *a: None) if args.quiet else print

    territory = load_rings(os.path.join(args.data, 'territory-10m.geojson'))
    neighbours = load_rings(os.path.join(args.data, 'neighbours-50m.geojson'))
    probes = load_probes(os.path.join(args.data, 'probes.tsv'))

    rs = RingSearch(territory, neighbours)
    west = solve_coordinate(RING_LNG[0], WEST_NEAR_LAT, False, GCJ_RING_LNG[0], MV_WEST_LNG)
    east = solve_coordinate(RING_LNG[1], EAST_NEAR_LAT, False, GCJ_RING_LNG[1], MV_EAST_LNG)
    north = solve_coordinate(RING_LAT[1], NORTH_NEAR_LNG, True, GCJ_RING_LAT[1])
    south = solve_coordinate(RING_LAT[0], SOUTH_NEAR_LNG, True, GCJ_RING_LAT[0])
    spike = SOUTH_SPIKE_DOWN + [south] + SOUTH_SPIKE_UP
    forced = [(west, west), (east, east), (north, north)]
    forced += [(p, SOUTH_SPIKE_DOWN[0]) for p in spike]
    ring = rs.best_ring(forced)
    ring = [(round(x, 6), round(y, 6)) for x, y in ring]

    check(len(ring) == RING_VERTICES, 'ring size')
    check(ring[:len(GIVEN_RING)] == GIVEN_RING, 'given vertices')
    check(ring_is_simple(ring), 'ring is simple')
    xs = [p[0] for p in ring]
    ys = [p[1] for p in ring]
    check((min(xs), max(xs), min(ys), max(ys)) == RING_LNG + RING_LAT, 'ring extent')
    margin, where = territory_margin(ring, rs.terr_pts)
    check(margin >= 20000.0, 'territory margin %.0f m at %r' % (margin, where))

    pts = rs.terr_pts
    west_pt = min(pts)
    east_pt = max(pts)
    north_pt = max(pts, key=lambda p: (p[1], p[0]))
    seeds = [((BOX_LNG[0], west_pt[1]), 'w'), ((BOX_LNG[1], east_pt[1]), 'e'),
             ((north_pt[0], BOX_LAT[1]), 'n'),
             (((SOUTH_SPIKE_DOWN[-1][0] + SOUTH_SPIKE_UP[0][0]) / 2, BOX_LAT[0]), 's')]
    boxes, _ = choose_boxes(ring, rs, seeds)
    check(len(boxes) == BOX_COUNT, 'box count')
    for k, b in enumerate(boxes[len(GIVEN_WGS_BOXES):], len(GIVEN_WGS_BOXES)):
        check(box_inside(b, ring), 'box %d inside the ring' % k)
    check((min(b[0] for b in boxes), max(b[1] for b in boxes),
           min(b[2] for b in boxes), max(b[3] for b in boxes)) == BOX_LNG + BOX_LAT, 'box span')

    for name, lng, lat, expect in probes:
        p = (lng, lat)
        full = in_any_box(p, boxes) or point_in_ring(p, ring)
        if expect == 'shift':
            check(full, 'probe %s is shifted' % name)
        else:
            inb = RING_LNG[0] - 0.7 <= lng <= RING_LNG[1] + 0.7 and RING_LAT[0] - 0.7 <= lat <= RING_LAT[1] + 0.7
            check(not inb or (not in_any_box(p, boxes) and fade_weight(p, ring) == 0.0),
                  'probe %s is kept' % name)

    tables = build_tables(ring, boxes, (west, east, north, south))
    check(min(tables['gcj_ring_lng']) == GCJ_RING_LNG[0] and max(tables['gcj_ring_lng']) == GCJ_RING_LNG[1]
          and min(tables['gcj_ring_lat']) == GCJ_RING_LAT[0] and max(tables['gcj_ring_lat']) == GCJ_RING_LAT[1],
          'GCJ-02 ring extent')
    text = emit_cpp(tables)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)

    if not args.quiet:
        covered, total = territory_box_cover(boxes, rs)
        area, far, far_pt = shifted_neighbour_land(ring, boxes, rs, neighbours, rs.terr_pts)
        say('ring: enclosed cost %.0f km2-equivalent; smallest territory margin %.1f km at %r'
            % (rs.ring_cost, margin / 1000.0, where))
        say('boxes: cover %.0f km2 of %.0f km2 of territory (%.2f%%)'
            % (covered, total, 100.0 * covered / total))
        say('neighbour land shifted at all: %.0f km2; farthest from the territory %.1f km, at %r'
            % (area, far, far_pt))
    return 0


if __name__ == '__main__':
    sys.exit(main())
