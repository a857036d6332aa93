// Vector, quaternion and colour math. Single precision unless a step says
// double; the order of operations follows the documented recipes exactly so
// that results are reproducible across builds.
#include "vi/vos/vbase/VMath.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "vi/vos/vbase/VTruncate.h"

namespace _mirvo_vi {

// Constant-initialised (constexpr constructors): no code runs at load.
const Vector3 Vector3::ZERO(0.0f, 0.0f, 0.0f);
const Vector3 Vector3::UNIT_X(1.0f, 0.0f, 0.0f);
const Vector3 Vector3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Vector3 Vector3::UNIT_Z(0.0f, 0.0f, 1.0f);
const Vector3 Vector3::NEGATIVE_UNIT_X(-1.0f, 0.0f, 0.0f);
const Vector3 Vector3::NEGATIVE_UNIT_Y(0.0f, -1.0f, 0.0f);
const Vector3 Vector3::NEGATIVE_UNIT_Z(0.0f, 0.0f, -1.0f);
const Vector3 Vector3::UNIT_SCALE(1.0f, 1.0f, 1.0f);

// Arguments run w, x, y, z, so IDENTITY has w = 1 and no vector part; rotating by it returns the
// vector unchanged.
const Quaternion Quaternion::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
const Quaternion Quaternion::IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);
// Cut-off on |sin| that Exp() and Log() share to decide when scaling the vector part is
// worthwhile.
const float Quaternion::msEpsilon = 0.001f;

const ColourValue ColourValue::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
const ColourValue ColourValue::Black(0.0f, 0.0f, 0.0f, 1.0f);
const ColourValue ColourValue::White(1.0f, 1.0f, 1.0f, 1.0f);
const ColourValue ColourValue::Red(1.0f, 0.0f, 0.0f, 1.0f);
const ColourValue ColourValue::Green(0.0f, 1.0f, 0.0f, 1.0f);
const ColourValue ColourValue::Blue(0.0f, 0.0f, 1.0f, 1.0f);

namespace {

inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline Vector3 Scale(const Vector3& v, float s) { return Vector3(v.x * s, v.y * s, v.z * s); }
inline Vector3 Plus(const Vector3& a, const Vector3& b) {
  return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline float SquaredLength(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float Length(const Vector3& v) { return std::sqrt(SquaredLength(v)); }
// No tolerance is applied: randomDeviant() uses an exact zero vector as the signal that the caller
// gave no up direction.
inline bool ExactlyEqual(const Vector3& a, const Vector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A unit vector perpendicular to v: cross with X, or with Y when v is
// (nearly) parallel to X.
Vector3 Perpendicular(const Vector3& v) {
  // Compared with a squared length, so the threshold is squared as well, which saves a square
  // root.
  const float squareZero = 1e-06f * 1e-06f;
  Vector3 perp = Cross(v, Vector3::UNIT_X);
  // v x X is (0, v.z, -v.y), which vanishes when v lies along X. For v = (1, 0, 0) the cross with
  // Y gives (0, 0, 1) instead.
  if (SquaredLength(perp) < squareZero) perp = Cross(v, Vector3::UNIT_Y);
  const float len = Length(perp);
  // A zero v gives zero for both crosses; it is returned as the zero vector rather than divided by
  // zero.
  if (len > 0.0f) perp = Scale(perp, 1.0f / len);
  return perp;
}

// The float product widens to double exactly, so the shared double form
// truncates it as the float conversion would.
inline unsigned int ChannelByte(float c) {
  // The fraction is dropped, not rounded, and nothing is clamped: 0.5 gives 127.5 and so 127,
  // while 2.0 gives 510, whose low byte is 254. The mask keeps an out-of-range channel from
  // spilling into its neighbours in Pack().
  return static_cast<uint32_t>(vbase_internal::TruncToInt32(c * 255.0f)) & 0xFFu;
}
inline float ByteChannel(unsigned int word, int shift) {
  return static_cast<float>((word >> shift) & 0xFFu) / 255.0f;
}

// Each parameter is named after the highest bit of its byte, so the first argument lands in the
// top byte and the last in the lowest.
inline unsigned int Pack(float c31, float c23, float c15, float c7) {
  return (ChannelByte(c31) << 24) | (ChannelByte(c23) << 16) | (ChannelByte(c15) << 8) |
         ChannelByte(c7);
}

}  // namespace

// ---- Vector3 ----------------------------------------------------------------

float Vector3::angleBetween(const Vector3& dest) const {
  float lenProduct = Length(*this) * Length(dest);
  // The floor keeps the division finite for zero or tiny vectors. A zero vector has dot product 0,
  // so its angle to anything comes out as pi/2.
  if (lenProduct < 1e-6f) lenProduct = 1e-6f;
  float f = Dot(*this, dest) / lenProduct;
  // Rounding can carry the single-precision cosine of (anti)parallel vectors
  // just past +-1 (a quarter of random vectors with themselves), where acos
  // is NaN: clamp, so those give 0 and pi.
  if (f > 1.0f) f = 1.0f;
  if (f < -1.0f) f = -1.0f;
  return static_cast<float>(std::acos(static_cast<double>(f)));
}

Vector3 Vector3::randomDeviant(const float& angle, const Vector3& up) const {
  // A non-zero up is used as given. It should have unit length and be perpendicular to this vector
  // for the result to deviate by the full angle.
  Vector3 newUp = ExactlyEqual(up, ZERO) ? Perpendicular(*this) : up;
  // lrand48() yields 0 to 2^31 - 1 and the factor is 2^-31, so the value spans 0 to 1 and the spin
  // below covers one full turn.
  const float unitRandom = static_cast<float>(lrand48()) * 4.656612873077393e-10f;
  const float spin = unitRandom * 3.1415927f * 2.0f;
  Quaternion q;
  // The up vector is first spun around this vector to pick a random direction of deviation; only
  // then does this vector turn by the angle around it. FromAngleAxis() does not normalise, so this
  // vector must have unit length.
  q.FromAngleAxis(spin, *this);
  newUp = q * newUp;
  q.FromAngleAxis(angle, newUp);
  return q * (*this);
}

// ---- Quaternion ---------------------------------------------------------------

void Quaternion::FromAngleAxis(const float& angle, const Vector3& axis) {
  // A rotation quaternion holds half the angle because operator*(Vector3) applies it twice. The
  // axis must be of unit length: a half turn about Z gives w near 0 and z near 1.
  const float half = 0.5f * angle;
  const float s = static_cast<float>(std::sin(static_cast<double>(half)));
  w = static_cast<float>(std::cos(static_cast<double>(half)));
  x = s * axis.x;
  y = s * axis.y;
  z = s * axis.z;
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  const float sqrLength = x * x + y * y + z * z;
  if (sqrLength > 0.0f) {
    // Expects a unit quaternion, where w is the cosine of the half angle: w = 0.7071 gives about
    // pi/2.
    angle = 2.0f * std::acos(w);
    const float invLength = 1.0f / std::sqrt(sqrLength);
    axis = Vector3(x * invLength, y * invLength, z * invLength);
  } else {
    // Without a vector part there is no axis to recover, so a zero turn about X is reported.
    angle = 0.0f;
    axis = Vector3(1.0f, 0.0f, 0.0f);
  }
}

Vector3 Quaternion::xAxis() const {
  // For a unit quaternion this is the rotated X axis, the first column of the rotation matrix. A
  // quarter turn about Z has w = z = 0.7071 and gives about (0, 1, 0).
  return Vector3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y));
}
Vector3 Quaternion::yAxis() const {
  return Vector3(2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x));
}
Vector3 Quaternion::zAxis() const {
  return Vector3(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y));
}

Quaternion Quaternion::operator+(const Quaternion& q) const {
  return Quaternion(w + q.w, x + q.x, y + q.y, z + q.z);
}
Quaternion Quaternion::operator-(const Quaternion& q) const {
  return Quaternion(w - q.w, x - q.x, y - q.y, z - q.z);
}
Quaternion Quaternion::operator*(const Quaternion& q) const {
  // The product is not commutative: for unit quaternions, (p * q) * v turns v by q first and then
  // by p.
  return Quaternion(w * q.w - x * q.x - y * q.y - z * q.z,
                    w * q.x + x * q.w + y * q.z - z * q.y,
                    w * q.y + y * q.w + z * q.x - x * q.z,
                    w * q.z + z * q.w + x * q.y - y * q.x);
}
Quaternion Quaternion::operator*(float s) const { return Quaternion(w * s, x * s, y * s, z * s); }
Quaternion Quaternion::operator-() const { return Quaternion(-w, -x, -y, -z); }
float Quaternion::Dot(const Quaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
// This is the squared length, with no root taken; Inverse() and normalise() depend on that.
float Quaternion::Norm() const { return w * w + x * x + y * y + z * z; }

Quaternion Quaternion::Inverse() const {
  const float n = Norm();
  if (n > 0.0f) {
    const float inv = 1.0f / n;
    // The conjugate divided by the squared length: (2, 0, 0, 0) has n = 4 and gives (0.5, 0, 0,
    // 0). A zero quaternion returns ZERO.
    return Quaternion(w * inv, -x * inv, -y * inv, -z * inv);
  }
  return ZERO;
}

// Skips the division, so it equals Inverse() only for unit length.
Quaternion Quaternion::UnitInverse() const { return Quaternion(w, -x, -y, -z); }

Quaternion Quaternion::Exp() const {
  // w is not read; the vector part alone is taken as axis times half angle.
  const float angle = std::sqrt(x * x + y * y + z * z);
  const float s = std::sin(angle);
  Quaternion result(std::cos(angle), x, y, z);
  // As the angle nears zero, sin(angle) / angle tends to 1, so the copied vector part already
  // serves and 0 / 0 is avoided.
  if (std::fabs(s) >= msEpsilon) {
    const float coeff = s / angle;
    result.x = coeff * x;
    result.y = coeff * y;
    result.z = coeff * z;
  }
  return result;
}

Quaternion Quaternion::Log() const {
  Quaternion result(0.0f, 0.0f, 0.0f, 0.0f);
  // acos is NaN beyond 1, so such w skips to the plain copy below. The result's w stays 0 on every
  // path.
  if (std::fabs(w) < 1.0f) {
    const float angle = std::acos(w);
    const float s = std::sin(angle);
    if (std::fabs(s) >= msEpsilon) {
      const float coeff = angle / s;
      result.x = coeff * x;
      result.y = coeff * y;
      result.z = coeff * z;
      return result;
    }
  }
  result.x = x;
  result.y = y;
  result.z = z;
  return result;
}

Vector3 Quaternion::operator*(const Vector3& v) const {
  const Vector3 u(x, y, z);
  Vector3 uv = Cross(u, v);
  // Must run before uv is scaled below, or the factor 2w would enter the second cross product too.
  // The sum is v + 2w(u x v) + 2(u x (u x v)), a pure rotation for a unit quaternion.
  Vector3 uuv = Cross(u, uv);
  uv = Scale(uv, 2.0f * w);
  uuv = Scale(uuv, 2.0f);
  return Plus(Plus(v, uv), uuv);
}

float Quaternion::normalise() {
  const float len = Norm();
  const float factor = static_cast<float>(1.0 / std::sqrt(static_cast<double>(len)));
  *this = *this * factor;
  // The caller gets the squared length from before scaling: (2, 0, 0, 0) returns 4 and becomes (1,
  // 0, 0, 0).
  return len;
}

void Quaternion::Slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion& result) {
  // The weights below are approximations, so both ends and equal inputs are returned exactly. The
  // result is written only after the inputs have been read, so it may be one of them.
  if (t == 0.0f) {
    result = q1;
    return;
  }
  if (t == 1.0f) {
    result = q2;
    return;
  }
  if (q1.w == q2.w && q1.x == q2.x && q1.y == q2.y && q1.z == q2.z) {
    result = q1;
    return;
  }
  const float d = q1.Dot(q2);
  // q and -q are the same rotation; negating q1's weight when the dot product is negative takes
  // the shorter arc.
  const float sign = d >= 0.0f ? 1.0f : -1.0f;
  const float A = 1.0f + std::fabs(d);
  const float s = t - 0.5f;
  const float o = std::fabs(s);

  // 1/sqrt(A) estimate and one Newton step.
  const float r0 = 1.09f - (0.476537f - 0.0903321f * A) * A;
  // The step settles where A * r * r = 0.5, so r approaches 1 / sqrt(2A). For A = 2, r0 is about
  // 0.4983 and r about 0.5.
  const float r = r0 * (1.5f - A * r0 * r0);
  // For unit inputs A * r is the cosine of half the angle between them, so B is 0 for parallel
  // inputs and grows as they part.
  const float B = 1.0f - A * r;

  const float c1 = 0.33333334f, c2 = 0.033333335f, c3 = 0.0015873016f, c4 = 4.409171e-5f;
  // sqrt(T) * P(T) approximates sin(sqrt(T) * h) / sin(h), h being that half angle, without
  // calling sin or acos. P(1) is exactly 1.
  auto P = [&](float T) {
    return 1.0f + B * (T - 1.0f) * (B * (T - 4.0f) * (c2 + B * (T - 9.0f) * (c4 * B * (T - 16.0f) - c3)) - c1);
  };
  const float twoO = 2.0f * o;
  const float T0 = twoO * twoO;
  const float oneMinus = 1.0f - twoO;
  const float T1 = oneMinus * oneMinus;
  const float U = oneMinus * r * P(T1);
  const float PT0 = P(T0);
  // The curve is built from the midpoint and the nearer end. At t = 0.5 both weights have size r,
  // which gives the normalised midpoint; near t = 1, U fades and k2 approaches 1.
  const float k1 = sign * ((o - s) * PT0 + U);
  const float k2 = (s + o) * PT0 + U;

  Quaternion R(k1 * q1.w + k2 * q2.w, k1 * q1.x + k2 * q2.x, k1 * q1.y + k2 * q2.y,
               k1 * q1.z + k2 * q2.z);
  // One Newton step towards 1 / length, accurate because R is already close to unit length: a
  // squared length of 1.02 gives 0.99.
  const float scale = 1.5f - 0.5f * (R.w * R.w + R.x * R.x + R.y * R.y + R.z * R.z);
  result = Quaternion(R.w * scale, R.x * scale, R.y * scale, R.z * scale);
}

// ---- ColourValue ----------------------------------------------------------------

unsigned int ColourValue::getAsRGBA() const { return Pack(r, g, b, a); }
// The name lists the channels from the top byte down, as in all four getters and setters: Red
// gives 0xFFFF0000 here.
unsigned int ColourValue::getAsARGB() const { return Pack(a, r, g, b); }
unsigned int ColourValue::getAsBGRA() const { return Pack(b, g, r, a); }
unsigned int ColourValue::getAsABGR() const { return Pack(a, b, g, r); }

void ColourValue::setAsRGBA(unsigned int val) {
  r = ByteChannel(val, 24);
  g = ByteChannel(val, 16);
  b = ByteChannel(val, 8);
  a = ByteChannel(val, 0);
}
void ColourValue::setAsARGB(unsigned int val) {
  a = ByteChannel(val, 24);
  r = ByteChannel(val, 16);
  g = ByteChannel(val, 8);
  b = ByteChannel(val, 0);
}
void ColourValue::setAsBGRA(unsigned int val) {
  b = ByteChannel(val, 24);
  g = ByteChannel(val, 16);
  r = ByteChannel(val, 8);
  a = ByteChannel(val, 0);
}
void ColourValue::setAsABGR(unsigned int val) {
  a = ByteChannel(val, 24);
  b = ByteChannel(val, 16);
  g = ByteChannel(val, 8);
  r = ByteChannel(val, 0);
}

bool ColourValue::operator==(const ColourValue& rhs) const {
  // Exact comparison without tolerance; a NaN channel makes a colour unequal even to itself.
  return r == rhs.r && g == rhs.g && b == rhs.b && a == rhs.a;
}
bool ColourValue::operator!=(const ColourValue& rhs) const { return !(*this == rhs); }

// ---- Integer functions ------------------------------------------------------------

int V_IsPowerOfTwo(unsigned int n) { return (n != 0 && (n & (n - 1)) == 0) ? 1 : 0; }
int V_IsPowerOfTwo(int n) {
  // Negative values give 0, even the smallest int, whose one set bit would pass the unsigned
  // overload.
  return (n > 0 && (static_cast<unsigned int>(n) & (static_cast<unsigned int>(n) - 1)) == 0) ? 1
                                                                                              : 0;
}

int V_Log2OfPowerOfTwo(unsigned int n) {
  int result = 0;
  // Each mask selects the bit positions whose index has one particular binary digit set. For 64,
  // bit 6, the second and third masks match and give 2 + 4 = 6. Zero returns 0, just like 1.
  if (n & 0xAAAAAAAAu) result |= 1;
  if (n & 0xCCCCCCCCu) result |= 2;
  if (n & 0xF0F0F0F0u) result |= 4;
  if (n & 0xFF00FF00u) result |= 8;
  if (n & 0xFFFF0000u) result |= 16;
  return result;
}
int V_Log2OfPowerOfTwo(int n) { return V_Log2OfPowerOfTwo(static_cast<unsigned int>(n)); }

int V_IsOppositeSigns(int a, int b) { return ((a < 0) != (b < 0)) ? 1 : 0; }

int V_GetAbs(int a) {
  // Negating as unsigned avoids signed overflow; the smallest int comes back unchanged and still
  // negative.
  return a < 0 ? static_cast<int>(0u - static_cast<unsigned int>(a)) : a;
}

int V_NextPowerOfTwo(unsigned int n) {
  // Subtracting first keeps exact powers: 8 becomes 7, fills to 7 and returns 8, while 5 becomes
  // 4, fills to 7 and also returns 8. Zero wraps to all ones and returns 0, as does anything above
  // 2^31.
  n -= 1;
  n |= n >> 1;
  n |= n >> 2;
  n |= n >> 4;
  n |= n >> 8;
  n |= n >> 16;
  return static_cast<int>(n + 1);
}

}  // namespace _mirvo_vi
