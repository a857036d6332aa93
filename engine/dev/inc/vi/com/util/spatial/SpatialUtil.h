// The spatial utilities in one include: coordinate-system conversions,
// distances and segment tests, the geometry-string codec and Base64,
// Douglas-Peucker simplification, rectangle clipping and Bezier smoothing.
// Each header states its own ownership and thread contract.
#ifndef TESSEL_VI_COM_UTIL_SPATIAL_SPATIALUTIL_H
#define TESSEL_VI_COM_UTIL_SPATIAL_SPATIALUTIL_H

#include "vi/com/util/spatial/Bezier.h"
#include "vi/com/util/spatial/Clip.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/com/util/spatial/CoordSys.h"
#include "vi/com/util/spatial/GeoCodec.h"
#include "vi/com/util/spatial/GeoMath.h"
#include "vi/com/util/spatial/Simplify.h"

#endif  // TESSEL_VI_COM_UTIL_SPATIAL_SPATIALUTIL_H
