// Plain records shared across the library: integer and double points, the
// bounding rectangle and the segment. Copied bitwise; fields in ABI order.
// Value types without state: thread-compatible.
#ifndef TESSEL_VI_VOS_VBASETYPE_H
#define TESSEL_VI_VOS_VBASETYPE_H

#include <cstddef>
#include <cstdint>

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

/// Integer point. Inside complex points the coordinates are the real values
/// times 100, truncated toward zero.
struct VI_EXPORT _VPoint {
  int32_t x;
  int32_t y;

  /// Equal when both coordinates are equal (a const and a non-const form are
  /// part of the interface).
  bool operator==(_VPoint other) const;
  bool operator==(_VPoint other);
};

/// Double point: longitude/latitude in degrees, or planar metres.
struct _VDPoint {
  double x;
  double y;
};

struct _VPoint3 {
  int32_t x;
  int32_t y;
  int32_t z;
};

struct _VDPoint3 {
  double x;
  double y;
  double z;
};

/// Bounding rectangle in the units of the points it bounds.
struct tagMBR {
  int32_t xmin;
  int32_t ymin;
  int32_t xmax;
  int32_t ymax;
};

struct Segment {
  _VDPoint start;
  _VDPoint end;
};

static_assert(sizeof(_VPoint) == 8, "_VPoint layout");
static_assert(sizeof(_VDPoint) == 16, "_VDPoint layout");
static_assert(sizeof(_VPoint3) == 12, "_VPoint3 layout");
static_assert(sizeof(_VDPoint3) == 24, "_VDPoint3 layout");
static_assert(sizeof(tagMBR) == 16, "tagMBR layout");
static_assert(sizeof(Segment) == 32, "Segment layout");
static_assert(offsetof(_VPoint, y) == 4 && offsetof(_VDPoint, y) == 8, "x then y");
static_assert(offsetof(_VPoint3, z) == 8 && offsetof(_VDPoint3, z) == 16, "x, y, z");
static_assert(offsetof(tagMBR, ymin) == 4 && offsetof(tagMBR, xmax) == 8 &&
                  offsetof(tagMBR, ymax) == 12,
              "xmin, ymin, xmax, ymax");
static_assert(offsetof(Segment, end) == 16, "start then end");

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VBASETYPE_H
