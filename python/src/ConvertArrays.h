// Whole coordinate arrays through the tool's per-point functions: conversion
// between the engine's systems and the region rule of the shifts, split over
// worker threads for large arrays. Plain C++ (no Python objects): the
// extension calls it with the interpreter lock released.
//
// Arrays are borrowed: the caller owns them and keeps them alive and
// unchanged during the call. Thread-safe: the converters of the library and
// of tools/tessel are pure functions, every worker writes its own points.
#ifndef TESSEL_PYTHON_CONVERTARRAYS_H
#define TESSEL_PYTHON_CONVERTARRAYS_H

#include <cstddef>
#include <cstdint>

#include "CoordSystems.h"

namespace tessel_python {

/// Why a point cannot be converted.
enum class BadKind { kNone, kNotFinite, kOutOfRange };

/// The first point (lowest index) that cannot be converted.
struct BadPoint {
  BadKind kind = BadKind::kNone;
  size_t index = 0;
  bool latitude = false;  // which coordinate: y (latitude) or x (longitude)
  double value = 0.0;
};

/// Workers for `n` points: `requested` when positive (capped at 64), else
/// one per 32768 points up to the number of cores.
int ChooseThreads(size_t n, int requested);

/// Converts n points from `from` to `to` into outLon/outLat (which may not
/// alias the inputs). A point with NaN in either coordinate gives NaN in
/// both outputs. Every other coordinate must be finite, and in the degree
/// systems (all but mv09mc) within [-180, 180] (longitude) and [-90, 90]
/// (latitude); the first point that is not is returned (its outputs are
/// NaN, the other points are converted anyway). `threads` as ChooseThreads;
/// when a worker cannot be started its share runs on the calling thread.
BadPoint ConvertPoints(tessel_tool::CoordSystem from, tessel_tool::CoordSystem to,
                       const double* lon, const double* lat, double* outLon, double* outLat,
                       size_t n, int threads);

/// Which shift the region rule is asked about.
enum class RegionShift {
  kGcj,  // WGS84 -> GCJ-02 at WGS84 points (20 km border zone)
  kMv,   // GCJ-02 -> MV-09 at GCJ-02 points (40 km border zone)
};

/// Per point: rule (0 inside, 1 fading, 2 outside, -1 for NaN input), the
/// fraction of the full shift applied (NaN for NaN input), the applied and
/// the full shift in metres and, in the fading zone, the distance from the
/// outline (0 elsewhere). Degree-range checks and threads as ConvertPoints.
struct RegionArrays {
  int8_t* rule;
  double* fraction;
  double* appliedMetres;
  double* fullMetres;
  double* borderMetres;
};
BadPoint WherePoints(RegionShift shift, const double* lon, const double* lat, size_t n,
                     const RegionArrays& out, int threads);

}  // namespace tessel_python

#endif  // TESSEL_PYTHON_CONVERTARRAYS_H
