// Integer plane geometry: CVPoint, CVSize, CVRect over the plain records
// _VPoint, _VSize, _VRect, plus four segment functions.
//
// Value types without state or allocation; the classes add no data to their
// records and have no virtual functions, so they convert freely. Integer
// arithmetic wraps as 32-bit two's complement. Thread-compatible.
//
// Edge conventions: containment is half-open (left <= x < right,
// top <= y < bottom); a rectangle is empty only when right == left or
// bottom == top (an inverted rectangle is not empty); width and height are
// absolute values. Rectangles are never normalised implicitly.
#ifndef TESSEL_VI_VOS_VBASE_VRECT_H
#define TESSEL_VI_VOS_VBASE_VRECT_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vi/vos/VBaseType.h"
#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

struct _VSize {
  int32_t cx;
  int32_t cy;
};

struct _VRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class CVSize;
class CVRect;

class VI_EXPORT CVPoint : public _VPoint {
 public:
  CVPoint();
  CVPoint(_VPoint p);
  CVPoint(int initX, int initY);
  CVPoint(_VSize s);
  /// x = low 16 bits, y = high 16 bits, each as a signed 16-bit number.
  CVPoint(unsigned long packed);

  void Offset(int dx, int dy);
  void Offset(_VPoint p);
  void Offset(_VSize s);
  void operator+=(_VPoint p);
  void operator+=(_VSize s);
  void operator-=(_VPoint p);
  void operator-=(_VSize s);

  bool operator==(_VPoint p) const;
  bool operator!=(_VPoint p) const;

  CVPoint operator+(_VPoint p) const;
  CVPoint operator+(_VSize s) const;
  CVPoint operator-(_VSize s) const;
  CVSize operator-(_VPoint p) const;
  CVPoint operator-() const;
  /// `r` moved by (x, y); null gives the all-zero rectangle.
  CVRect operator+(const _VRect* r) const;
  /// `r` moved by (-x, -y); null gives the all-zero rectangle.
  CVRect operator-(const _VRect* r) const;
};

class VI_EXPORT CVSize : public _VSize {
 public:
  CVSize();
  CVSize(_VSize s);
  CVSize(int initCx, int initCy);
  CVSize(_VPoint p);

  bool operator==(_VSize s) const;
  bool operator!=(_VSize s) const;
  void operator+=(_VSize s);
  void operator-=(_VSize s);
  CVSize operator+(_VSize s) const;
  CVSize operator-(_VSize s) const;
  CVSize operator-() const;
  CVPoint operator+(_VPoint p) const;
  CVPoint operator-(_VPoint p) const;
  CVRect operator+(const _VRect* r) const;
  CVRect operator-(const _VRect* r) const;
};

class VI_EXPORT CVRect : public _VRect {
 public:
  CVRect();
  CVRect(int l, int t, int r, int b);
  CVRect(const _VRect& src);
  /// A copy of `src`, or all zero for null.
  CVRect(const _VRect* src);
  CVRect(_VPoint topLeft, _VSize size);
  CVRect(_VPoint topLeft, _VPoint bottomRight);

  int Width() const;
  int Height() const;
  CVSize Size() const;
  CVPoint TopLeft();
  CVPoint BottomRight();
  CVPoint TopLeft() const;
  CVPoint BottomRight() const;
  /// Each coordinate the sum of the two edges halved, truncated toward zero.
  CVPoint CenterPoint() const;

  operator _VRect*();
  operator const _VRect*() const;

  int IsRectEmpty() const;
  int IsRectNull() const;
  int PtInRect(_VPoint p) const;
  int PtInRect(int x, int y) const;
  /// 1 when segment a-b meets one of the four edges; a segment wholly inside
  /// meets none and yields 0.
  int LineInRect(_VPoint a, _VPoint b) const;

  void SetRect(int l, int t, int r, int b);
  void SetRect(_VPoint topLeft, _VPoint bottomRight);
  void SetRectEmpty();
  /// Null leaves the rectangle unchanged.
  void CopyRect(const _VRect* src);
  /// 0 for null, else 1 when all four edges are equal.
  int EqualRect(const _VRect* r) const;

  CVRect& operator=(const _VRect& src);
  bool operator==(const _VRect& r) const;
  bool operator!=(const _VRect& r) const;

  void SwapLeftRight();
  void SwapTopBottom();
  static void SwapLeftRight(_VRect* r);
  static void SwapTopBottom(_VRect* r);
  void NormalizeRect();

  void OffsetRect(int dx, int dy);
  void OffsetRect(_VSize s);
  void OffsetRect(_VPoint p);
  void operator+=(_VPoint p);
  void operator+=(_VSize s);
  void operator-=(_VPoint p);
  void operator-=(_VSize s);

  void InflateRect(int dx, int dy);
  void InflateRect(_VSize s);
  void InflateRect(int l, int t, int r, int b);
  /// Null is ignored.
  void InflateRect(const _VRect* d);
  void operator+=(const _VRect* d);
  void DeflateRect(int dx, int dy);
  void DeflateRect(_VSize s);
  void DeflateRect(int l, int t, int r, int b);
  /// Null is ignored.
  void DeflateRect(const _VRect* d);
  void operator-=(const _VRect* d);

  CVRect operator+(_VPoint p) const;
  CVRect operator+(_VSize s) const;
  CVRect operator-(_VPoint p) const;
  CVRect operator-(_VSize s) const;
  /// Inflated copy; null gives the all-zero rectangle.
  CVRect operator+(const _VRect* d) const;
  /// Deflated copy; null gives the all-zero rectangle.
  CVRect operator-(const _VRect* d) const;
  CVRect operator-(const _VRect& d) const;
  /// `rect - &other` for a CVRect `other`: the deflated copy, as above.
  /// Without this exact match the call would also fit the built-in pointer
  /// difference (through operator _VRect*()), which compilers reject or warn
  /// about as ambiguous. A template, so that `rect - nullptr` still selects
  /// the _VRect* form.
  template <class T, class = typename std::enable_if<
                         std::is_same<typename std::remove_cv<T>::type, CVRect>::value>::type>
  CVRect operator-(T* d) const {
    return operator-(static_cast<const _VRect*>(d));
  }

  /// These keep the interface's historical meaning: the compound forms leave
  /// the rectangle unchanged, the others return the all-zero rectangle.
  void operator&=(const _VRect& r);
  void operator|=(const _VRect& r);
  CVRect operator&(const _VRect& r) const;
  CVRect operator|(const _VRect& r) const;
  CVRect MulDiv(int multiplier, int divisor) const;

  /// 1 when a and b overlap with positive area (shared edges do not count);
  /// 0 for a null pointer.
  static int IsIntersect(const _VRect* a, const _VRect* b);
  /// Containment, not equality: 1 when a lies within b, edges included.
  /// REQUIRES: both pointers valid.
  static int IsEqual(const _VRect* a, const _VRect* b);
  int IntersectRect(const _VRect* a, const _VRect* b);
  int UnionRect(const _VRect* a, const _VRect* b);
  int SubtractRect(const _VRect* a, const _VRect* b);
};

/// Whether segments p1-p2 and q1-q2 meet (touching and collinear overlap count).
VI_EXPORT int LineIsIntersect(_VPoint& p1, _VPoint& p2, _VPoint& q1, _VPoint& q2);
/// Whether p lies in the bounding box of a and b (not whether it is on the line).
VI_EXPORT int PointOnSegment(_VPoint& a, _VPoint& b, _VPoint& p);
/// Foot of the perpendicular from p onto the line through a and b, truncated.
VI_EXPORT void GetProjectionPoint(_VPoint& a, _VPoint& b, _VPoint& p, _VPoint& result);
/// Distance between a and b, computed on coordinates scaled by 1e-5 and
/// truncated to an unsigned integer.
VI_EXPORT unsigned int PointDistance(_VPoint& a, _VPoint& b);

static_assert(sizeof(_VSize) == 8, "_VSize layout");
static_assert(sizeof(_VRect) == 16, "_VRect layout");
static_assert(offsetof(_VSize, cy) == 4, "cx then cy");
static_assert(offsetof(_VRect, top) == 4 && offsetof(_VRect, right) == 8 &&
                  offsetof(_VRect, bottom) == 12,
              "left, top, right, bottom");
static_assert(sizeof(CVPoint) == 8 && sizeof(CVSize) == 8 && sizeof(CVRect) == 16,
              "the classes add no data to their records");

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VBASE_VRECT_H
