// Clipping of complex points against an axis-aligned rectangle
// (xmin, ymin, xmax, ymax) in the complex-point units (value x 100).
//
// line_clip cuts every part with Liang-Barsky (points on the rectangle's
// boundary count as inside); the inside pieces of one part are joined, in
// order, into one output part. point_clip keeps the points strictly inside.
// src is borrowed; dst is cleaned and refilled. Thread-compatible.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_CLIP_H
#define TESSEL_VI_COM_UTIL_SPATIAL_CLIP_H

#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VBaseType.h"
#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

/// Returns dst's part count; -1 for a null src or dst; -2 when a part cannot
/// be clipped (fewer than two points, or an entry in the middle of an inside
/// run), parts clipped before stay in dst. dst keeps type 0 and a zero
/// rectangle.
VI_EXPORT int line_clip(const CComplexPt* src, const tagMBR& rect, CComplexPt* dst);

/// Per part, the points with xmin < x < xmax and ymin < y < ymax form a new
/// part (appended when non-empty). Returns dst's part count; -1 for a null
/// src or dst. Type and rectangle stay zero.
VI_EXPORT int point_clip(const CComplexPt* src, const tagMBR& rect, CComplexPt* dst);

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_CLIP_H
