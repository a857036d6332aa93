// Conversion of whole coordinate arrays between the engine's systems, split
// over worker threads for large arrays. Plain C++ (no Python objects): the
// extension calls it with the interpreter lock released.
//
// Arrays are borrowed: the caller owns them and keeps them alive and
// unchanged during the call. Thread-safe: the converters of the library and
// of tools/tessel are pure functions, every worker writes its own slice.
#ifndef TESSEL_PYTHON_CONVERTARRAYS_H
#define TESSEL_PYTHON_CONVERTARRAYS_H

#include <cstddef>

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

}  // namespace tessel_python

#endif  // TESSEL_PYTHON_CONVERTARRAYS_H
