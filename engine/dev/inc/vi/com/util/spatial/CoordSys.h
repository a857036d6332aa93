// Conversions between the coordinate systems of the map engine: WGS84 and
// GCJ-02 longitude/latitude, the engine's MV-09 longitude/latitude and the
// MV-09 Mercator grid (metres).
//
// Points are _VDPoint records: x = longitude in degrees east (or Mercator
// easting), y = latitude in degrees north (or northing). The shifts apply on
// and near Chinese territory only: outside it a point passes through
// unchanged, inside it gets the full shift, in a border zone a shift that
// fades out with the distance from the border. Every function is a pure
// function of its input: thread-safe. An output pointer may be the address
// of the input record itself.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_COORDSYS_H
#define TESSEL_VI_COM_UTIL_SPATIAL_COORDSYS_H

#include "vi/vos/VBaseType.h"
#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

/// Process-wide flag, zero at load. Nothing in the library reads or writes
/// it; it is kept for callers that link against it.
extern VI_EXPORT int g_bWgsInitFlag;

/// WGS84 to GCJ-02, faded over 20 km outside the territory. Always 0.
/// REQUIRES: `out` is valid.
VI_EXPORT int wgsll_to_gcjll(const _VDPoint& in, _VDPoint* out);

/// GCJ-02 to MV-09, faded over 40 km outside the territory. Always 0.
/// REQUIRES: `out` is valid.
VI_EXPORT int gcjll_to_mvll(const _VDPoint& in, _VDPoint* out);

/// WGS84 to MV-09: wgsll_to_gcjll, then gcjll_to_mvll. Always 0.
/// REQUIRES: `out` is valid.
VI_EXPORT int wgsll_to_mvll(const _VDPoint& in, _VDPoint* out);

/// MV-09 to GCJ-02: the closed-form mv_decrypt inside the MV-09 boxes
/// (exact to about 2e-6 degree), else a numeric inverse of gcjll_to_mvll
/// (which costs up to ~361000 forward conversions in its grid fallback).
/// Returns 0, or the result of mv_decrypt where that is used (so -1 for a
/// null `out` inside the MV-09 boxes).
/// REQUIRES: `out` is valid outside the MV-09 boxes.
VI_EXPORT int mvll_to_gcjll(const _VDPoint& in, _VDPoint* out);

/// The closed-form MV-09 distortion of a GCJ-02 point, without regional
/// fading. 0, or -1 when `out` is null (nothing written).
VI_EXPORT int mv_encrypt(const _VDPoint& in, _VDPoint* out);

/// Approximate inverse of mv_encrypt (evaluates the distortion at the
/// shifted point). 0, or -1 when `out` is null.
VI_EXPORT int mv_decrypt(const _VDPoint& in, _VDPoint* out);

/// True when `p` lies in one of the `count` / 2 boxes: box k spans
/// [lng[2k], lng[2k+1]] x [lat[2k], lat[2k+1]], bounds included.
/// REQUIRES: `lng` and `lat` hold `count` values (rounded down to even).
VI_EXPORT bool is_in_china(const _VDPoint& p, const double* lng, const double* lat,
                           unsigned count);

/// MV-09 degrees to MV-09 Mercator metres. Longitude clamped to [-180, 180],
/// latitude to [-74, 74] and kept at least 1e-7 away from 0.
VI_EXPORT _VDPoint ll2mc(const _VDPoint& ll);

/// MV-09 Mercator metres to MV-09 degrees. Both coordinates clamped to
/// +/-20037508.342; y kept at least 1e-6 away from 0.
VI_EXPORT _VDPoint mc2ll(const _VDPoint& mc);

/// One band of the Mercator polynomials: `row` holds the ten coefficients
/// c0..c9. Odd in each coordinate.
/// REQUIRES: `row` points to ten doubles.
VI_EXPORT _VDPoint _conv_(const _VDPoint& p, double* row);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_COORDSYS_H
