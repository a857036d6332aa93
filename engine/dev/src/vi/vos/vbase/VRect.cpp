// Integer points, sizes and rectangles. Stateless value arithmetic.
#include "vi/vos/vbase/VRect.h"

#include <cmath>
#include <cstdint>

#include "vi/vos/VCheck.h"
#include "vi/vos/vbase/VTruncate.h"

namespace _mirvo_vi {

namespace {

// Wrapping 32-bit arithmetic: the interface documents two's-complement
// wrap-around, which signed overflow in C++ would not give.
inline int32_t Add(int32_t a, int32_t b) {
  // Unsigned addition is defined to wrap, so 2147483647 + 1 gives -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Neg(int32_t a) { return Sub(0, a); }
// The smallest int has no positive counterpart and is returned unchanged, so the result can be
// negative in that one case.
inline int32_t Abs(int32_t a) { return a < 0 ? Neg(a) : a; }

// Shared by the point, size and rectangle operators that shift a rectangle. A null rectangle
// yields the all-zero one; both edges of an axis move by the same amount, so the size is kept.
CVRect Moved(const _VRect* r, int32_t dx, int32_t dy) {
  if (r == nullptr) return CVRect();
  return CVRect(Add(r->left, dx), Add(r->top, dy), Add(r->right, dx), Add(r->bottom, dy));
}

}  // namespace

bool _VPoint::operator==(_VPoint other) const { return x == other.x && y == other.y; }
bool _VPoint::operator==(_VPoint other) { return x == other.x && y == other.y; }

// ---- CVPoint ---------------------------------------------------------------

CVPoint::CVPoint() { x = 0; y = 0; }
CVPoint::CVPoint(_VPoint p) { x = p.x; y = p.y; }
CVPoint::CVPoint(int initX, int initY) { x = initX; y = initY; }
CVPoint::CVPoint(_VSize s) { x = s.cx; y = s.cy; }
CVPoint::CVPoint(unsigned long packed) {
  // The low 16 bits are x and the next 16 are y, each sign-extended: 0xFFFE0005 gives x = 5, y =
  // -2. Higher bits of a wider long are ignored.
  x = static_cast<int16_t>(static_cast<uint16_t>(packed & 0xFFFFu));
  y = static_cast<int16_t>(static_cast<uint16_t>((packed >> 16) & 0xFFFFu));
}

void CVPoint::Offset(int dx, int dy) { x = Add(x, dx); y = Add(y, dy); }
void CVPoint::Offset(_VPoint p) { Offset(p.x, p.y); }
void CVPoint::Offset(_VSize s) { Offset(s.cx, s.cy); }
void CVPoint::operator+=(_VPoint p) { Offset(p.x, p.y); }
void CVPoint::operator+=(_VSize s) { Offset(s.cx, s.cy); }
void CVPoint::operator-=(_VPoint p) { x = Sub(x, p.x); y = Sub(y, p.y); }
void CVPoint::operator-=(_VSize s) { x = Sub(x, s.cx); y = Sub(y, s.cy); }

bool CVPoint::operator==(_VPoint p) const { return x == p.x && y == p.y; }
bool CVPoint::operator!=(_VPoint p) const { return !(*this == p); }

CVPoint CVPoint::operator+(_VPoint p) const { return CVPoint(Add(x, p.x), Add(y, p.y)); }
CVPoint CVPoint::operator+(_VSize s) const { return CVPoint(Add(x, s.cx), Add(y, s.cy)); }
CVPoint CVPoint::operator-(_VSize s) const { return CVPoint(Sub(x, s.cx), Sub(y, s.cy)); }
CVSize CVPoint::operator-(_VPoint p) const { return CVSize(Sub(x, p.x), Sub(y, p.y)); }
CVPoint CVPoint::operator-() const { return CVPoint(Neg(x), Neg(y)); }
CVRect CVPoint::operator+(const _VRect* r) const { return Moved(r, x, y); }
// Adding the negated offset equals subtracting it even for the smallest int, because both
// operations wrap.
CVRect CVPoint::operator-(const _VRect* r) const { return Moved(r, Neg(x), Neg(y)); }

// ---- CVSize ----------------------------------------------------------------

CVSize::CVSize() { cx = 0; cy = 0; }
CVSize::CVSize(_VSize s) { cx = s.cx; cy = s.cy; }
CVSize::CVSize(int initCx, int initCy) { cx = initCx; cy = initCy; }
CVSize::CVSize(_VPoint p) { cx = p.x; cy = p.y; }

bool CVSize::operator==(_VSize s) const { return cx == s.cx && cy == s.cy; }
bool CVSize::operator!=(_VSize s) const { return !(*this == s); }
void CVSize::operator+=(_VSize s) { cx = Add(cx, s.cx); cy = Add(cy, s.cy); }
void CVSize::operator-=(_VSize s) { cx = Sub(cx, s.cx); cy = Sub(cy, s.cy); }
CVSize CVSize::operator+(_VSize s) const { return CVSize(Add(cx, s.cx), Add(cy, s.cy)); }
CVSize CVSize::operator-(_VSize s) const { return CVSize(Sub(cx, s.cx), Sub(cy, s.cy)); }
CVSize CVSize::operator-() const { return CVSize(Neg(cx), Neg(cy)); }
CVPoint CVSize::operator+(_VPoint p) const { return CVPoint(Add(p.x, cx), Add(p.y, cy)); }
// The size is taken away from the point, not the reverse: size (2, 3) with point (10, 10) gives
// (8, 7).
CVPoint CVSize::operator-(_VPoint p) const { return CVPoint(Sub(p.x, cx), Sub(p.y, cy)); }
CVRect CVSize::operator+(const _VRect* r) const { return Moved(r, cx, cy); }
CVRect CVSize::operator-(const _VRect* r) const { return Moved(r, Neg(cx), Neg(cy)); }

// ---- CVRect: construction and access ---------------------------------------

CVRect::CVRect() { left = top = right = bottom = 0; }
CVRect::CVRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
CVRect::CVRect(const _VRect& src) : _VRect(src) {}
CVRect::CVRect(const _VRect* src) {
  // A null source gives the all-zero rectangle here, whereas CopyRect() leaves the target as it
  // was.
  if (src != nullptr) {
    *static_cast<_VRect*>(this) = *src;
  } else {
    left = top = right = bottom = 0;
  }
}
CVRect::CVRect(_VPoint topLeft, _VSize size) {
  left = topLeft.x;
  top = topLeft.y;
  // right and bottom lie one past the last covered coordinate. A negative size puts them before
  // left and top; nothing is normalised here.
  right = Add(topLeft.x, size.cx);
  bottom = Add(topLeft.y, size.cy);
}
CVRect::CVRect(_VPoint topLeft, _VPoint bottomRight) {
  left = topLeft.x;
  top = topLeft.y;
  right = bottomRight.x;
  bottom = bottomRight.y;
}

// The absolute value makes swapped edges harmless: left 10, right 0 gives width 10, as does left
// 0, right 10.
int CVRect::Width() const { return Abs(Sub(right, left)); }
int CVRect::Height() const { return Abs(Sub(bottom, top)); }
CVSize CVRect::Size() const { return CVSize(Width(), Height()); }
CVPoint CVRect::TopLeft() { return CVPoint(left, top); }
CVPoint CVRect::BottomRight() { return CVPoint(right, bottom); }
CVPoint CVRect::TopLeft() const { return CVPoint(left, top); }
CVPoint CVRect::BottomRight() const { return CVPoint(right, bottom); }
CVPoint CVRect::CenterPoint() const {
  // The halving truncates towards zero, so edges -3 and 0 give -1, not -2.
  return CVPoint(Add(left, right) / 2, Add(top, bottom) / 2);
}

CVRect::operator _VRect*() { return this; }
CVRect::operator const _VRect*() const { return this; }

// Only coinciding edges count as empty; a rectangle whose right is less than its left is not
// reported as such.
int CVRect::IsRectEmpty() const { return (right == left || bottom == top) ? 1 : 0; }
int CVRect::IsRectNull() const {
  return (left == 0 && top == 0 && right == 0 && bottom == 0) ? 1 : 0;
}
int CVRect::PtInRect(_VPoint p) const { return PtInRect(p.x, p.y); }
int CVRect::PtInRect(int px, int py) const {
  // left and top are inside, right and bottom are not: (0, 0, 10, 10) holds (9, 9) but not (10,
  // 10). With swapped edges no point matches, so call NormalizeRect() first if the order is
  // unknown.
  return (left <= px && px < right && top <= py && py < bottom) ? 1 : 0;
}

int CVRect::LineInRect(_VPoint a, _VPoint b) const {
  // LineIsIntersect() takes non-const references, so the corners need named variables.
  _VPoint lb{left, bottom}, rb{right, bottom}, lt{left, top}, rt{right, top};
  // The segment is tested against the four edges only, so one that lies wholly inside without
  // touching an edge returns 0. Touching counts, also on the right and bottom edges that
  // PtInRect() leaves out.
  if (LineIsIntersect(a, b, lb, rb)) return 1;  // bottom edge
  if (LineIsIntersect(a, b, lt, rt)) return 1;  // top edge
  if (LineIsIntersect(a, b, lb, lt)) return 1;  // left edge
  if (LineIsIntersect(a, b, rb, rt)) return 1;  // right edge
  return 0;
}

void CVRect::SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
void CVRect::SetRect(_VPoint topLeft, _VPoint bottomRight) {
  SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}
void CVRect::SetRectEmpty() { left = top = right = bottom = 0; }
void CVRect::CopyRect(const _VRect* src) {
  // Null is ignored and the current edges are kept.
  if (src != nullptr) *static_cast<_VRect*>(this) = *src;
}
int CVRect::EqualRect(const _VRect* r) const {
  if (r == nullptr) return 0;
  return *this == *r ? 1 : 0;
}

CVRect& CVRect::operator=(const _VRect& src) {
  *static_cast<_VRect*>(this) = src;
  return *this;
}
bool CVRect::operator==(const _VRect& r) const {
  return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}
bool CVRect::operator!=(const _VRect& r) const { return !(*this == r); }

void CVRect::SwapLeftRight() { SwapLeftRight(this); }
void CVRect::SwapTopBottom() { SwapTopBottom(this); }
void CVRect::SwapLeftRight(_VRect* r) {
  if (r == nullptr) return;
  int32_t t = r->left;
  r->left = r->right;
  r->right = t;
}
void CVRect::SwapTopBottom(_VRect* r) {
  if (r == nullptr) return;
  int32_t t = r->top;
  r->top = r->bottom;
  r->bottom = t;
}
void CVRect::NormalizeRect() {
  // Each axis is handled on its own; afterwards left <= right and top <= bottom, the order that
  // PtInRect() and the set operations expect.
  if (left > right) SwapLeftRight();
  if (top > bottom) SwapTopBottom();
}

// ---- CVRect: moving and resizing --------------------------------------------

void CVRect::OffsetRect(int dx, int dy) {
  left = Add(left, dx);
  right = Add(right, dx);
  top = Add(top, dy);
  bottom = Add(bottom, dy);
}
void CVRect::OffsetRect(_VSize s) { OffsetRect(s.cx, s.cy); }
void CVRect::OffsetRect(_VPoint p) { OffsetRect(p.x, p.y); }
void CVRect::operator+=(_VPoint p) { OffsetRect(p.x, p.y); }
void CVRect::operator+=(_VSize s) { OffsetRect(s.cx, s.cy); }
void CVRect::operator-=(_VPoint p) { OffsetRect(Neg(p.x), Neg(p.y)); }
void CVRect::operator-=(_VSize s) { OffsetRect(Neg(s.cx), Neg(s.cy)); }

void CVRect::InflateRect(int dx, int dy) { InflateRect(dx, dy, dx, dy); }
void CVRect::InflateRect(_VSize s) { InflateRect(s.cx, s.cy, s.cx, s.cy); }
void CVRect::InflateRect(int l, int t, int r, int b) {
  // The amounts push every edge outwards, hence the minus for left and top: (10, 10, 20, 20)
  // inflated by 1, 2, 3, 4 becomes (9, 8, 23, 24). Negative amounts shrink it.
  left = Sub(left, l);
  top = Sub(top, t);
  right = Add(right, r);
  bottom = Add(bottom, b);
}
void CVRect::InflateRect(const _VRect* d) {
  // The rectangle passed in serves as four edge amounts, not as a position; null changes nothing.
  if (d != nullptr) InflateRect(d->left, d->top, d->right, d->bottom);
}
void CVRect::operator+=(const _VRect* d) { InflateRect(d); }
void CVRect::DeflateRect(int dx, int dy) { DeflateRect(dx, dy, dx, dy); }
void CVRect::DeflateRect(_VSize s) { DeflateRect(s.cx, s.cy, s.cx, s.cy); }
void CVRect::DeflateRect(int l, int t, int r, int b) {
  // Nothing stops the edges from crossing: (0, 0, 10, 10) deflated by 6 on each side becomes (6,
  // 6, 4, 4).
  left = Add(left, l);
  top = Add(top, t);
  right = Sub(right, r);
  bottom = Sub(bottom, b);
}
void CVRect::DeflateRect(const _VRect* d) {
  if (d != nullptr) DeflateRect(d->left, d->top, d->right, d->bottom);
}
void CVRect::operator-=(const _VRect* d) { DeflateRect(d); }

CVRect CVRect::operator+(_VPoint p) const { return Moved(this, p.x, p.y); }
CVRect CVRect::operator+(_VSize s) const { return Moved(this, s.cx, s.cy); }
CVRect CVRect::operator-(_VPoint p) const { return Moved(this, Neg(p.x), Neg(p.y)); }
CVRect CVRect::operator-(_VSize s) const { return Moved(this, Neg(s.cx), Neg(s.cy)); }
CVRect CVRect::operator+(const _VRect* d) const {
  // Null yields the all-zero rectangle, unlike operator+= with null, which keeps the current
  // edges.
  if (d == nullptr) return CVRect();
  CVRect r(*this);
  r.InflateRect(d);
  return r;
}
CVRect CVRect::operator-(const _VRect* d) const {
  if (d == nullptr) return CVRect();
  CVRect r(*this);
  r.DeflateRect(d);
  return r;
}
// Passes the address on so that this form deflates by d exactly as the pointer form does.
CVRect CVRect::operator-(const _VRect& d) const { return *this - &d; }

void CVRect::operator&=(const _VRect& /*r*/) {}
void CVRect::operator|=(const _VRect& /*r*/) {}
CVRect CVRect::operator&(const _VRect& /*r*/) const { return CVRect(); }
CVRect CVRect::operator|(const _VRect& /*r*/) const { return CVRect(); }
CVRect CVRect::MulDiv(int /*multiplier*/, int /*divisor*/) const { return CVRect(); }

// ---- CVRect: set operations -------------------------------------------------

int CVRect::IsIntersect(const _VRect* a, const _VRect* b) {
  if (a == nullptr || b == nullptr) return 0;
  // Strict comparisons mean that merely touching rectangles do not intersect: for (0, 0, 10, 10)
  // and (10, 0, 20, 10), 10 < 10 fails. Edges are expected in normalised order.
  return (b->left < a->right && a->left < b->right && a->top < b->bottom && b->top < a->bottom)
             ? 1 : 0;
}

int CVRect::IsEqual(const _VRect* a, const _VRect* b) {
  // Both pointers are read right after this check, so neither may be null; the other set
  // operations accept null and return 0.
  VI_DCHECK(a != nullptr && b != nullptr);
  // Tests whether a lies within b, shared edges allowed: a = (2, 2, 4, 4) and b = (0, 0, 9, 9)
  // give 1, but swapped they give 0.
  return (a->left >= b->left && a->top >= b->top && a->right <= b->right &&
          a->bottom <= b->bottom) ? 1 : 0;
}

int CVRect::IntersectRect(const _VRect* a, const _VRect* b) {
  // Without an overlap this rectangle keeps its old edges, so the return value must be checked
  // before using it.
  if (a == nullptr || b == nullptr || !IsIntersect(a, b)) return 0;
  // Takes the larger of the left and top edges and the smaller of the right and bottom: (0, 0, 10,
  // 10) and (5, 5, 15, 15) give (5, 5, 10, 10). All values are worked out before SetRect() writes,
  // so a or b may be this rectangle.
  SetRect(a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
          a->right < b->right ? a->right : b->right,
          a->bottom < b->bottom ? a->bottom : b->bottom);
  return 1;
}

int CVRect::UnionRect(const _VRect* a, const _VRect* b) {
  if (a == nullptr || b == nullptr) return 0;
  // An empty operand is left out, since otherwise its position alone would stretch the union: an
  // empty rectangle at the origin would pull (50, 50, 60, 60) out to (0, 0, 60, 60).
  if (CVRect(a).IsRectEmpty()) {
    CopyRect(b);
    return 1;
  }
  if (CVRect(b).IsRectEmpty()) {
    CopyRect(a);
    return 1;
  }
  SetRect(a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
          a->right > b->right ? a->right : b->right,
          a->bottom > b->bottom ? a->bottom : b->bottom);
  return IsRectEmpty() ? 0 : 1;
}

int CVRect::SubtractRect(const _VRect* a, const _VRect* b) {
  if (a == nullptr || b == nullptr) return 0;
  // Starts from a copy of a and moves at most one edge. The copy is made before b is read, so b
  // must be a different object from this rectangle.
  CopyRect(a);
  const CVRect cut(b);
  // PtInRect() excludes right and bottom, so a's corners are tested at its last covered
  // coordinates, one less than those edges.
  const int32_t lastX = Sub(a->right, 1);
  const int32_t lastY = Sub(a->bottom, 1);
  const bool topLeft = cut.PtInRect(a->left, a->top);
  const bool topRight = cut.PtInRect(lastX, a->top);
  const bool bottomLeft = cut.PtInRect(a->left, lastY);
  const bool bottomRight = cut.PtInRect(lastX, lastY);
  // A cut happens only when b covers both corners of one side but not the far side, because only
  // then is the remainder a rectangle. For a = (0, 0, 10, 10) and b = (0, 0, 10, 4), top moves to
  // 4. One covered corner alone matches no branch.
  if (topLeft && topRight && !bottomRight) {
    top = b->bottom;  // b covers the top band
  } else if (topLeft && bottomLeft && !bottomRight) {
    left = b->right;
  } else if (bottomLeft && bottomRight && !topRight) {
    bottom = b->top;
  } else if (topRight && bottomRight && !topLeft) {
    right = b->left;
  }
  return IsRectEmpty() ? 0 : 1;
}

// ---- Segment functions -------------------------------------------------------

namespace {

// Cross product of integer differences, in double, rounded to single.
inline float Cross(double ux, double uy, double vx, double vy) {
  // The sign tells on which side of vector u the vector v points, and zero means they are
  // parallel. Differences of 32-bit coordinates are exact in double, where int could overflow.
  return static_cast<float>(ux * vy - uy * vx);
}

using vbase_internal::TruncToInt32;

template <typename T>
inline T Max(T a, T b) { return a > b ? a : b; }
template <typename T>
inline T Min(T a, T b) { return a < b ? a : b; }

}  // namespace

int LineIsIntersect(_VPoint& p1, _VPoint& p2, _VPoint& q1, _VPoint& q2) {
  // The bounding boxes must meet first. Besides being quick, this settles collinear segments,
  // whose cross products are all zero: (0,0)-(1,0) and (5,0)-(6,0) are told apart only here.
  if (!(Max(p1.x, p2.x) >= Min(q1.x, q2.x) && Max(p1.y, p2.y) >= Min(q1.y, q2.y) &&
        Max(q1.x, q2.x) >= Min(p1.x, p2.x) && Max(q1.y, q2.y) >= Min(p1.y, p2.y))) {
    return 0;
  }
  const double px = static_cast<double>(p2.x) - p1.x, py = static_cast<double>(p2.y) - p1.y;
  const double qx = static_cast<double>(q2.x) - q1.x, qy = static_cast<double>(q2.y) - q1.y;
  const float d1 = Cross(px, py, static_cast<double>(q1.x) - p1.x, static_cast<double>(q1.y) - p1.y);
  const float d2 = Cross(px, py, static_cast<double>(q2.x) - p1.x, static_cast<double>(q2.y) - p1.y);
  const float d3 = Cross(qx, qy, static_cast<double>(p1.x) - q1.x, static_cast<double>(p1.y) - q1.y);
  const float d4 = Cross(qx, qy, static_cast<double>(p2.x) - q1.x, static_cast<double>(p2.y) - q1.y);
  // A positive product puts both ends of q strictly on the same side of p's line, so they cannot
  // meet; the next test swaps the roles. A zero product means an end lies on the line, so touching
  // counts as intersecting. Should a product overflow to infinity, its sign still decides
  // correctly.
  if (d1 * d2 > 0.0f) return 0;
  if (d3 * d4 > 0.0f) return 0;
  return 1;
}

int PointOnSegment(_VPoint& a, _VPoint& b, _VPoint& p) {
  // Checks only the segment's bounding box, borders included, so 1 means "on the segment" just for
  // points already known to be on its line. For (0,0)-(10,10), the point (2, 7) also gives 1.
  return (Min(a.x, b.x) <= p.x && p.x <= Max(a.x, b.x) && Min(a.y, b.y) <= p.y &&
          p.y <= Max(a.y, b.y)) ? 1 : 0;
}

void GetProjectionPoint(_VPoint& a, _VPoint& b, _VPoint& p, _VPoint& result) {
  // The output is cleared before the inputs are read, so it must not be the same object as a, b or
  // p.
  result.x = 0;
  result.y = 0;
  // A vertical line has no finite slope and is handled apart. Coinciding a and b also end up here,
  // which avoids 0 / 0 below.
  if (a.x == b.x) {
    result.x = a.x;
    result.y = p.y;
    return;
  }
  const double k = (static_cast<double>(a.y) - b.y) / (static_cast<double>(a.x) - b.x);
  // A nearly horizontal line is handled apart because the last step divides by k.
  if (std::fabs(k) < 1e-9) {
    result.x = p.x;
    result.y = a.y;
    return;
  }
  // Solves the line through a with slope k against the perpendicular through p. For a = (0,0), b =
  // (10,10), p = (4,0), k is 1, X is 4 / 2 = 2 and y is (4 - 2) / 1 + 0 = 2. The foot may lie
  // beyond a or b, since nothing limits it to the segment.
  const double X = (a.x * k * k + p.x + p.y * k - a.y * k) / (k * k + 1);
  result.x = TruncToInt32(X);
  // Uses the untruncated X, so the rounding of x does not carry over into y.
  result.y = TruncToInt32((p.x - X) / k + p.y);
}

unsigned int PointDistance(_VPoint& a, _VPoint& b) {
  // Multiplying by a double before subtracting keeps far-apart coordinates from overflowing int.
  // The scale is undone at the end.
  const double dx = a.x * 1e-5 - b.x * 1e-5;
  const double dy = a.y * 1e-5 - b.y * 1e-5;
  const double d = std::sqrt(dx * dx + dy * dy);
  // The fraction is dropped: (0, 0) to (1, 1) is about 1.41 and returns 1.
  return vbase_internal::TruncToUint32Wrapping(d * 100000, 0);
}

}  // namespace _mirvo_vi
