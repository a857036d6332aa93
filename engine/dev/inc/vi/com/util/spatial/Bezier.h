// Bezier smoothing of polyline corners for drawing.
//
// Runs of points between straight points and long segments are replaced by
// samples of the Bezier curve whose control points are the run's points;
// long segments stay straight apart from a short stub joining the curve.
// Work is in single precision except the Bernstein sums (double). `scale`
// turns point distances into drawing units: a corner is smoothed when
// |cos| <= 0.94, a segment is long above 30 units, stubs are 15 units, runs
// are cut at 50 points and lines above 10000 points are refused.
// The exported names keep their historical spelling (BerzierSoomth,
// InsertPonit, CacluateTwoLineCosAngle). Arrays passed in are borrowed;
// outputs are appended to (or, for BezierSmooth of ratios, replaced).
// Thread-compatible.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_BEZIER_H
#define TESSEL_VI_COM_UTIL_SPATIAL_BEZIER_H

#include <cstddef>
#include <cstdint>

#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VDefine.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {

/// A point of a line; mark 1 flags the last point of an input part.
struct tagMarkPoint {
  float x;
  float y;
  float z;
  int32_t mark;
};

/// A sample parameter: len the length along the run up to a point, t the
/// curve parameter in [0, 1], mark copied to the sampled point.
struct tagMarkRatio {
  float t;
  float len;
  int32_t mark;
};

/// Float 3D point (the first twelve bytes of a tagMarkPoint).
struct _VPointF3 {
  float x;
  float y;
  float z;
};

static_assert(sizeof(tagMarkPoint) == 16, "tagMarkPoint layout");
static_assert(sizeof(tagMarkRatio) == 12, "tagMarkRatio layout");
static_assert(sizeof(_VPointF3) == 12, "_VPointF3 layout");
static_assert(offsetof(tagMarkPoint, z) == 8 && offsetof(tagMarkPoint, mark) == 12,
              "tagMarkPoint fields");
static_assert(offsetof(tagMarkRatio, len) == 4 && offsetof(tagMarkRatio, mark) == 8,
              "tagMarkRatio fields");
static_assert(offsetof(_VPointF3, z) == 8, "_VPointF3 fields");

/// cosOut = cos of the angle at p2 between p2->p1 and p2->p3 (x and y), or
/// 0 when either arm is shorter than 2 scaled units. Always returns 1.
VI_EXPORT int CacluateTwoLineCosAngle(_VPointF3& p1, _VPointF3& p2, _VPointF3& p3, float& cosOut, float scale);

/// Writes out.x and out.y: the point at distance dist from b toward a (z and
/// mark untouched).
VI_EXPORT void InsertPonit(const tagMarkPoint& a, const tagMarkPoint& b, float dist, tagMarkPoint& out);

/// Evaluates the Bezier curve over the control points at every ratio's t;
/// out is replaced by one point per ratio (evaluation stops, leaving zeros,
/// after a t within 1e-5 of 1, which yields the last control point).
/// Returns 1, or 0 when ctrl or ratios is empty.
VI_EXPORT int BezierSmooth(const CVArray<tagMarkPoint>& ctrl, const CVArray<tagMarkRatio>& ratios,
                           CVArray<tagMarkPoint>& out);

/// Samples the curve over ctrl with one extra sample where neighbouring
/// points lie 7.5-15 units apart and two where they lie 15-30 apart, then
/// appends ctrl's last point. ratios (one per point, len = run length) get
/// their t and mark rewritten. Returns BezierSmooth's result, or 0 when ctrl
/// has fewer than 3 points or ratios a different count.
VI_EXPORT int GetBezierInsertPoint(CVArray<tagMarkPoint>& ctrl, CVArray<tagMarkRatio>& ratios,
                                   CVArray<tagMarkPoint>& out);

/// Smooths one run of corners, appending to out. The stub at long segments
/// is 15 point units with fixedStub != 0, else 15 / scale. Returns 1, or 0
/// for fewer than 3 points, a stub point that coincides with a line point or
/// a run that cannot be sampled.
VI_EXPORT int BerzierSoomth(CVArray<tagMarkPoint>& in, CVArray<tagMarkPoint>& out, float scale, int fixedStub);

/// Splits the line at straight points (|cos| > 0.94) and smooths the runs
/// between them; runs of fewer than 3 points are copied. Appends to out.
/// Returns 1 (also for an empty line), 0 for more than 10000 points or a
/// failed run.
VI_EXPORT int BerzierSoomthSimpleLine(CVArray<tagMarkPoint>& in, CVArray<tagMarkPoint>& out, float scale);

/// Smooths every part of every geometry on its own (stubs of 15 point
/// units) and appends, per input geometry, one with the same type and
/// rectangle. Returns 1, or 0 for an empty in, a part above 10000 points or
/// a part that yields no point.
VI_EXPORT int BezierSmoothEx(CVArray<CComplexPt3D>& in, CVArray<CComplexPt3D>& out, float scale);

/// Smooths all parts of all geometries as one chained line, then cuts it
/// back into parts at the part ends and rebuilds the geometries. Returns 1,
/// or 0 for a chain above 10000 points, a failed run or fewer resulting
/// parts than the input has (out keeps the geometries appended so far).
VI_EXPORT int BezierSmooth(CVArray<CComplexPt3D>& in, CVArray<CComplexPt3D>& out, float scale);

extern template void CVArray<tagMarkPoint, tagMarkPoint&>::SetAtGrow(int, tagMarkPoint&);
extern template void CVArray<tagMarkPoint, tagMarkPoint>::SetAtGrow(int, tagMarkPoint);
extern template void CVArray<tagMarkRatio, tagMarkRatio&>::SetAtGrow(int, tagMarkRatio&);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_BEZIER_H
