// Single-precision 3-D math for the rendering side of the engine: Vector3,
// the rotation Quaternion (with a fast approximate Slerp), the RGBA
// ColourValue with 32-bit packings, and five integer helpers.
//
// Value types without virtual functions or allocation. The constants are
// constant-initialised, so they hold their values before any code runs.
// Thread-compatible; Vector3::randomDeviant draws from the process-wide
// lrand48 sequence (thread-hostile like lrand48 itself).
#ifndef TESSEL_VI_VOS_VBASE_VMATH_H
#define TESSEL_VI_VOS_VBASE_VMATH_H

#include <cstddef>

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

class VI_EXPORT Vector3 {
 public:
  float x;
  float y;
  float z;

  constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
  constexpr Vector3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

  /// Angle in radians between this vector and `dest`, in [0, pi]; the length
  /// product is raised to at least 1e-6 and the cosine clamped to [-1, 1].
  float angleBetween(const Vector3& dest) const;
  /// This vector rotated by `angle` radians away from itself in a random
  /// direction around itself; a zero `up` means "any perpendicular".
  Vector3 randomDeviant(const float& angle, const Vector3& up) const;

  static const Vector3 ZERO;
  static const Vector3 UNIT_X;
  static const Vector3 UNIT_Y;
  static const Vector3 UNIT_Z;
  static const Vector3 NEGATIVE_UNIT_X;
  static const Vector3 NEGATIVE_UNIT_Y;
  static const Vector3 NEGATIVE_UNIT_Z;
  static const Vector3 UNIT_SCALE;
};

/// Rotation quaternion, w first.
class VI_EXPORT Quaternion {
 public:
  float w;
  float x;
  float y;
  float z;

  constexpr Quaternion() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
  constexpr Quaternion(float fw, float fx, float fy, float fz) : w(fw), x(fx), y(fy), z(fz) {}

  /// Sets this to the rotation by `angle` radians about the unit vector `axis`.
  void FromAngleAxis(const float& angle, const Vector3& axis);
  /// Angle in radians and unit axis; a rotation without vector part gives
  /// angle 0 and axis (1, 0, 0).
  void ToAngleAxis(float& angle, Vector3& axis) const;
  Vector3 xAxis() const;
  Vector3 yAxis() const;
  Vector3 zAxis() const;

  Quaternion operator+(const Quaternion& q) const;
  Quaternion operator-(const Quaternion& q) const;
  /// Hamilton product this * q.
  Quaternion operator*(const Quaternion& q) const;
  Quaternion operator*(float s) const;
  Quaternion operator-() const;
  float Dot(const Quaternion& q) const;
  /// Squared length.
  float Norm() const;
  /// Inverse, or ZERO when the norm is not positive.
  Quaternion Inverse() const;
  /// Conjugate; the inverse of a unit quaternion.
  Quaternion UnitInverse() const;
  Quaternion Exp() const;
  Quaternion Log() const;
  /// `v` rotated by this quaternion.
  Vector3 operator*(const Vector3& v) const;
  /// Scales this to unit length; returns the squared length before.
  float normalise();

  /// Fast approximate spherical interpolation (no trigonometry, no square
  /// root); t == 0 gives q1 and t == 1 gives q2 exactly.
  static void Slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion& result);

  static const Quaternion ZERO;
  static const Quaternion IDENTITY;
  static const float msEpsilon;
};

/// RGBA colour, channels nominally in [0, 1].
class VI_EXPORT ColourValue {
 public:
  float r;
  float g;
  float b;
  float a;

  constexpr ColourValue() : r(1.0f), g(1.0f), b(1.0f), a(1.0f) {}
  constexpr ColourValue(float red, float green, float blue, float alpha)
      : r(red), g(green), b(blue), a(alpha) {}

  /// Packings: each channel times 255, truncated, low 8 bits kept (values
  /// outside [0, 1] wrap within their byte; nothing is clamped).
  unsigned int getAsRGBA() const;
  unsigned int getAsARGB() const;
  unsigned int getAsBGRA() const;
  unsigned int getAsABGR() const;
  /// The inverse: each channel = its byte / 255.
  void setAsRGBA(unsigned int val);
  void setAsARGB(unsigned int val);
  void setAsBGRA(unsigned int val);
  void setAsABGR(unsigned int val);

  /// Exact comparison of all four channels (NaN never compares equal).
  bool operator==(const ColourValue& rhs) const;
  bool operator!=(const ColourValue& rhs) const;

  static const ColourValue ZERO;
  static const ColourValue Black;
  static const ColourValue White;
  static const ColourValue Red;
  static const ColourValue Green;
  static const ColourValue Blue;
};

VI_EXPORT int V_IsPowerOfTwo(unsigned int n);
VI_EXPORT int V_IsPowerOfTwo(int n);
/// Base-2 logarithm of a power of two (bitmask method; 0 gives 0).
VI_EXPORT int V_Log2OfPowerOfTwo(unsigned int n);
VI_EXPORT int V_Log2OfPowerOfTwo(int n);
VI_EXPORT int V_IsOppositeSigns(int a, int b);
/// Absolute value; the most negative int is returned unchanged.
VI_EXPORT int V_GetAbs(int a);
/// Smallest power of two not less than n; 0 and values above 2^31 give 0.
VI_EXPORT int V_NextPowerOfTwo(unsigned int n);

static_assert(sizeof(Vector3) == 12, "Vector3 layout");
static_assert(sizeof(Quaternion) == 16, "Quaternion layout");
static_assert(sizeof(ColourValue) == 16, "ColourValue layout");
static_assert(offsetof(Quaternion, w) == 0 && offsetof(Quaternion, z) == 12, "w first");
static_assert(offsetof(ColourValue, a) == 12, "ColourValue order");
static_assert(offsetof(Vector3, y) == 4 && offsetof(Vector3, z) == 8, "x, y, z");
static_assert(offsetof(Quaternion, x) == 4 && offsetof(Quaternion, y) == 8, "w, x, y, z");
static_assert(offsetof(ColourValue, g) == 4 && offsetof(ColourValue, b) == 8, "r, g, b, a");

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VBASE_VMATH_H
