// The peer of the coordinate rows: a straightforward implementation of the
// same conversions, written from the same formulas with the math library's
// std::sin / std::cos (where our code uses its own series sine) and plain
// loops over the same region tables. Results agree with ours to rounding;
// they are not meant to be bit-identical.
#ifndef TESSEL_BENCH_COORD_REF_H
#define TESSEL_BENCH_COORD_REF_H

#include "vi/vos/VBaseType.h"

namespace bench {
namespace ref {

using _mirvo_vi::_VDPoint;

int WgsToGcj(const _VDPoint& in, _VDPoint* out);
int GcjToMv(const _VDPoint& in, _VDPoint* out);
int WgsToMv(const _VDPoint& in, _VDPoint* out);
int MvToGcj(const _VDPoint& in, _VDPoint* out);
_VDPoint LlToMc(const _VDPoint& ll);
_VDPoint McToLl(const _VDPoint& mc);

/// Where a point falls for the WGS84 (wgs = true) or GCJ-02 fading: 0
/// outside the bounds or faded to nothing, 1 in a box, 2 in the ring, 3 in
/// the fading zone (0 < weight < 1).
int FadeClass(const _VDPoint& p, bool wgs);
/// Whether p lies in one of the MV-09 boxes.
bool InMvBox(const _VDPoint& p);

}  // namespace ref
}  // namespace bench

#endif  // TESSEL_BENCH_COORD_REF_H
