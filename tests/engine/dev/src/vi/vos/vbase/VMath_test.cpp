/*
 * Checks vector, quaternion, colour and integer helpers against worked values and seeded random
 * input. Results that can be exact are compared with zero tolerance, while those that pass through
 * trigonometry or division get a small one. The fixed examples pin conventions such as component
 * order and byte layout. The property tests then run wide input through the same functions, where
 * a result must stay in range or a pair of calls must cancel out.
 */
#include "vi/vos/vbase/VMath.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace _mirvo_vi {
namespace {

// As a float this is about 3.14159274, slightly above pi, which is also what a single-precision
// acos(-1) yields. The range check below can therefore use it as an inclusive upper bound.
constexpr float kPi = 3.14159265f;

// Components go in the order w, x, y, z. With the default tolerance of 0, EXPECT_NEAR needs a
// difference of exactly 0, so pass a tolerance once rounding is involved; +0 and -0 still match.
void ExpectQuat(const Quaternion& q, float w, float x, float y, float z, float tol = 0.0f) {
  EXPECT_NEAR(q.w, w, tol);
  EXPECT_NEAR(q.x, x, tol);
  EXPECT_NEAR(q.y, y, tol);
  EXPECT_NEAR(q.z, z, tol);
}

TEST(Vector3Test, ConstantsHoldTheirValuesAtStartUp) {
  const struct {
    const Vector3* v;
    float x, y, z;
  } cases[] = {
      {&Vector3::ZERO, 0, 0, 0},           {&Vector3::UNIT_X, 1, 0, 0},
      {&Vector3::UNIT_Y, 0, 1, 0},         {&Vector3::UNIT_Z, 0, 0, 1},
      {&Vector3::NEGATIVE_UNIT_X, -1, 0, 0}, {&Vector3::NEGATIVE_UNIT_Y, 0, -1, 0},
      {&Vector3::NEGATIVE_UNIT_Z, 0, 0, -1}, {&Vector3::UNIT_SCALE, 1, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v->x, c.x);
    EXPECT_EQ(c.v->y, c.y);
    EXPECT_EQ(c.v->z, c.z);
  }
  ExpectQuat(Quaternion::ZERO, 0, 0, 0, 0);
  ExpectQuat(Quaternion::IDENTITY, 1, 0, 0, 0);
  EXPECT_EQ(Quaternion::msEpsilon, 0.001f);
}

TEST(Vector3Test, AngleBetween) {
  const Vector3 skew(-32.8571396f, 105.142853f, -105.428574f);
  const struct {
    const char* name;
    Vector3 a, b;
    float angle, tolerance;
  } cases[] = {
      {"perpendicular", Vector3(1, 0, 0), Vector3(0, 2, 0), kPi / 2, 0.0f},
      {"zero vector: acos(0 / 1e-6)", Vector3::ZERO, Vector3(1, 0, 0), kPi / 2, 0.0f},
      {"antiparallel", Vector3(1, 0, 0), Vector3(-2, 0, 0), kPi, 0.0f},
      {"itself", Vector3(3, 0, 0), Vector3(3, 0, 0), 0.0f, 0.0f},
      // The single-precision cosine rounds past -1 or +1: clamped.
      {"antiparallel, cosine below -1", Vector3(1, 1, 0), Vector3(-1, -1, 0), kPi, 0.0f},
      {"itself, cosine above 1", skew, skew, 0.0f, 0.0f},
      // Rounding below 1 stays: acos of the cosine as computed (3.45e-4).
      {"itself, cosine just below 1", Vector3(1, 2, 3), Vector3(1, 2, 3), 0.0f, 1e-3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float angle = c.a.angleBetween(c.b);
    // EXPECT_FLOAT_EQ allows 4 units in the last place, which around 0 is practically an exact
    // match. The (1, 2, 3) row needs an absolute bound: a cosine one float step below 1 is 1 -
    // 5.96e-8, and its acos is about sqrt(2 * 5.96e-8) = 3.45e-4.
    if (c.tolerance == 0.0f) {
      EXPECT_FLOAT_EQ(angle, c.angle);
    } else {
      EXPECT_NEAR(angle, c.angle, c.tolerance);
    }
  }
}

// Invariant: the angle is a number in [0, pi]; a vector with itself gives
// about 0 and with its negation about pi.
TEST(Vector3Test, AngleBetweenIsNeverNaN) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> coord(-200.0f, 200.0f);
  for (int i = 0; i < 20000; ++i) {
    const Vector3 v(coord(rng), coord(rng), coord(rng));
    const Vector3 w(coord(rng), coord(rng), coord(rng));
    const Vector3 minus(-v.x, -v.y, -v.z);
    SCOPED_TRACE(i);
    const float any = v.angleBetween(w);
    // Comparisons with NaN are false, so this condition rejects NaN as well as values outside the
    // range.
    ASSERT_TRUE(any >= 0.0f && any <= kPi) << any;
    ASSERT_NEAR(v.angleBetween(v), 0.0f, 1e-3f);
    ASSERT_NEAR(v.angleBetween(minus), kPi, 1e-3f);
  }
}

TEST(Vector3Test, RandomDeviantKeepsLengthAndAngle) {
  // The rotation quaternions are built from this vector as the axis, so the
  // contract holds for unit vectors.
  srand48(7);
  const Vector3 v(0, 0, 1);
  // The zero vector leaves the choice of a perpendicular to randomDeviant, while (1, 0, 0)
  // supplies one that is already perpendicular to v.
  for (const Vector3& up : {Vector3::ZERO, Vector3(1, 0, 0)}) {
    const float angle = 0.3f;
    const Vector3 d = v.randomDeviant(angle, up);
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-5f);
    EXPECT_NEAR(v.angleBetween(d), angle, 1e-3f);
  }
  // A vector along X takes its perpendicular from Y.
  const Vector3 alongX(1, 0, 0);
  const Vector3 d = alongX.randomDeviant(0.5f, Vector3::ZERO);
  EXPECT_NEAR(alongX.angleBetween(d), 0.5f, 1e-3f);
}

TEST(QuaternionTest, AngleAxisRoundTrip) {
  Quaternion q;
  q.FromAngleAxis(kPi, Vector3::UNIT_Z);
  float angle = 0;
  Vector3 axis;
  q.ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, kPi, 1e-5f);
  EXPECT_FLOAT_EQ(axis.x, 0.0f);
  EXPECT_FLOAT_EQ(axis.y, 0.0f);
  EXPECT_FLOAT_EQ(axis.z, 1.0f);

  // The identity has a zero vector part and so no axis of its own; angle 0 about X is the agreed
  // answer. Both outputs still hold the half turn from above, so they must be overwritten.
  Quaternion::IDENTITY.ToAngleAxis(angle, axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis.x, 1.0f);
  EXPECT_EQ(axis.y, 0.0f);
  EXPECT_EQ(axis.z, 0.0f);
}

TEST(QuaternionTest, AlgebraAndAxes) {
  const Quaternion a(1, 2, 3, 4), b(5, 6, 7, 8);
  ExpectQuat(a + b, 6, 8, 10, 12);
  ExpectQuat(b - a, 4, 4, 4, 4);
  // The product is the Hamilton product, where order matters: w = 1*5 - 2*6 - 3*7 - 4*8 = -60 and
  // x = 1*6 + 2*5 + 3*8 - 4*7 = 12.
  ExpectQuat(a * b, -60, 12, 30, 24);
  ExpectQuat(a * 2.0f, 2, 4, 6, 8);
  ExpectQuat(-a, -1, -2, -3, -4);
  // Negation must flip the sign bit even of 0. An equality check cannot show this, because -0 ==
  // +0.
  EXPECT_TRUE(std::signbit((-Quaternion::ZERO).w));
  EXPECT_EQ(a.Dot(b), 70.0f);
  // Norm is the squared length, 1 + 4 + 9 + 16 = 30, with no square root. UnitInverse just negates
  // the vector part without dividing by it, so it is a true inverse for unit quaternions alone;
  // Inverse works for a as well and maps zero to zero.
  EXPECT_EQ(a.Norm(), 30.0f);
  ExpectQuat(a.UnitInverse(), 1, -2, -3, -4);
  ExpectQuat(Quaternion::ZERO.Inverse(), 0, 0, 0, 0);
  ExpectQuat(a * a.Inverse(), 1, 0, 0, 0, 1e-6f);

  Quaternion rz;
  rz.FromAngleAxis(kPi / 2, Vector3::UNIT_Z);
  const Vector3 rotated = rz * Vector3(1, 0, 0);
  EXPECT_NEAR(rotated.x, 0.0f, 1e-6f);
  EXPECT_NEAR(rotated.y, 1.0f, 1e-6f);
  EXPECT_NEAR(rotated.z, 0.0f, 1e-6f);
  // Each axis is the image of a unit vector under the quarter turn about Z: X goes to +Y, Y goes
  // to -X and Z stays.
  const Vector3 xa = rz.xAxis(), ya = rz.yAxis(), za = rz.zAxis();
  EXPECT_NEAR(xa.y, 1.0f, 1e-6f);
  EXPECT_NEAR(ya.x, -1.0f, 1e-6f);
  EXPECT_NEAR(za.z, 1.0f, 1e-6f);
}

TEST(QuaternionTest, NormaliseReturnsTheSquaredLength) {
  Quaternion q(0, 3, 0, 4);
  // The value returned is the squared length before scaling, 9 + 16 = 25; the components are then
  // divided by 5.
  EXPECT_EQ(q.normalise(), 25.0f);
  ExpectQuat(q, 0, 0.6f, 0, 0.8f, 1e-7f);
}

TEST(QuaternionTest, ExpAndLog) {
  // Exp of a pure quaternion with angle pi/2 about X is the rotation by pi.
  const Quaternion pure(0, kPi / 2, 0, 0);
  // The vector part has length pi/2, so w = cos(pi/2) = 0 and x = sin(pi/2) = 1. Log takes this
  // back to a pure quaternion with w exactly 0.
  const Quaternion e = pure.Exp();
  EXPECT_NEAR(e.w, 0.0f, 1e-6f);
  EXPECT_NEAR(e.x, 1.0f, 1e-6f);
  const Quaternion l = e.Log();
  EXPECT_EQ(l.w, 0.0f);
  EXPECT_NEAR(l.x, kPi / 2, 1e-5f);

  // Tiny vector part: the sine guard keeps the vector part unchanged.
  const Quaternion tiny(0, 1e-4f, 0, 0);
  EXPECT_EQ(tiny.Exp().x, 1e-4f);
  const Quaternion unitW(1, 0.5f, 0, 0);  // |w| not below 1: vector part copied
  ExpectQuat(unitW.Log(), 0, 0.5f, 0, 0);
}

TEST(QuaternionTest, Slerp) {
  const Quaternion q1 = Quaternion::IDENTITY;
  Quaternion q2;
  q2.FromAngleAxis(kPi / 2, Vector3::UNIT_Z);
  Quaternion r;
  Quaternion::Slerp(q1, q2, 0.0f, r);
  ExpectQuat(r, q1.w, q1.x, q1.y, q1.z);
  Quaternion::Slerp(q1, q2, 1.0f, r);
  ExpectQuat(r, q2.w, q2.x, q2.y, q2.z);
  Quaternion::Slerp(q2, q2, 0.37f, r);
  ExpectQuat(r, q2.w, q2.x, q2.y, q2.z);

  Quaternion::Slerp(q1, q2, 0.5f, r);
  Quaternion expected;
  // Halfway between no turn and pi/2 is a turn by pi/4, which gives w = cos(pi/8), about 0.924.
  expected.FromAngleAxis(kPi / 4, Vector3::UNIT_Z);
  ExpectQuat(r, expected.w, expected.x, expected.y, expected.z, 1e-3f);
  EXPECT_NEAR(r.Norm(), 1.0f, 1e-3f);

  // Opposite hemisphere: the shorter arc is taken.
  Quaternion::Slerp(q1, -q2, 0.5f, r);
  // -q2 is the same rotation as q2. The long way round would end at |w| = cos(3*pi/8), about
  // 0.383, so this tells the arcs apart; fabs accepts either sign of the result.
  EXPECT_NEAR(std::fabs(r.w), expected.w, 1e-3f);
}

TEST(ColourValueTest, PackingAndWrapAround) {
  EXPECT_EQ(ColourValue::Red.getAsARGB(), 0xFFFF0000u);
  EXPECT_EQ(ColourValue::Red.getAsRGBA(), 0xFF0000FFu);
  EXPECT_EQ(ColourValue::Blue.getAsBGRA(), 0xFF0000FFu);
  EXPECT_EQ(ColourValue::Green.getAsABGR(), 0xFF00FF00u);
  // Channels are not clamped: 1.5 * 255 = 382.5 is cut to 382, and its low byte is 126.
  EXPECT_EQ(ColourValue(1.5f, 0, 0, 0).getAsRGBA(), 126u << 24);  // 382 & 0xFF
  // Fractions are cut, not rounded: 127.5 gives 0x7F, 63.75 gives 0x3F and 191.25 gives 0xBF.
  EXPECT_EQ(ColourValue(0.5f, 0.25f, 0.75f, 1).getAsRGBA(), 0x7F3FBFFFu);

  ColourValue c;
  c.setAsRGBA(0x000000FFu);
  EXPECT_TRUE(c == ColourValue(0, 0, 0, 1));
  c.setAsARGB(0x80FF0000u);
  EXPECT_EQ(c.a, 128.0f / 255.0f);
  EXPECT_EQ(c.r, 1.0f);
  c.setAsBGRA(0x0000FF00u);
  EXPECT_EQ(c.r, 1.0f);
  c.setAsABGR(0x000000FFu);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.a, 0.0f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  ColourValue n(nan, 0, 0, 0);
  EXPECT_FALSE(n == n);
  EXPECT_TRUE(n != n);
  EXPECT_TRUE(ColourValue::White == ColourValue(1, 1, 1, 1));
  EXPECT_TRUE(ColourValue::Black != ColourValue::ZERO);
}

// Property: unpacking a colour word and packing it again in the same byte
// order gives the word back (byte / 255 * 255 truncates to the byte).
TEST(ColourValueTest, UnpackThenPackRoundTrips) {
  using Set = void (ColourValue::*)(unsigned int);
  using Get = unsigned int (ColourValue::*)() const;
  // A setter and getter that shared the same wrong byte order would still pass here; the fixed
  // words in the test above pin the real layout.
  const struct {
    const char* order;
    Set set;
    Get get;
  } cases[] = {{"RGBA", &ColourValue::setAsRGBA, &ColourValue::getAsRGBA},
               {"ARGB", &ColourValue::setAsARGB, &ColourValue::getAsARGB},
               {"BGRA", &ColourValue::setAsBGRA, &ColourValue::getAsBGRA},
               {"ABGR", &ColourValue::setAsABGR, &ColourValue::getAsABGR}};
  std::mt19937 rng(255);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    for (unsigned int byte = 0; byte < 256; ++byte) {  // every value in every byte
      const unsigned int word = byte * 0x01010101u;
      ColourValue colour;
      (colour.*c.set)(word);
      EXPECT_EQ((colour.*c.get)(), word) << byte;
    }
    for (int i = 0; i < 1000; ++i) {
      // Random words carry differing bytes, so they expose channels swapped between setter and
      // getter, which a repeated byte cannot.
      const unsigned int word = static_cast<unsigned int>(rng());
      ColourValue colour;
      (colour.*c.set)(word);
      EXPECT_EQ((colour.*c.get)(), word) << std::hex << word;
    }
  }
}

TEST(IntegerFunctionsTest, PowersOfTwoAndSigns) {
  EXPECT_EQ(V_NextPowerOfTwo(17u), 32);
  EXPECT_EQ(V_NextPowerOfTwo(32u), 32);
  EXPECT_EQ(V_NextPowerOfTwo(0u), 0);
  EXPECT_EQ(V_NextPowerOfTwo(1u), 1);
  // The next power would be 2^32, which does not fit in 32 bits, so the result is 0. Callers must
  // treat 0 as having no answer.
  EXPECT_EQ(V_NextPowerOfTwo(0x80000001u), 0);
  EXPECT_EQ(V_Log2OfPowerOfTwo(1024u), 10);
  EXPECT_EQ(V_Log2OfPowerOfTwo(1024), 10);
  EXPECT_EQ(V_Log2OfPowerOfTwo(0u), 0);
  EXPECT_EQ(V_Log2OfPowerOfTwo(0x80000000u), 31);
  EXPECT_EQ(V_IsPowerOfTwo(0u), 0);
  EXPECT_EQ(V_IsPowerOfTwo(0), 0);
  EXPECT_EQ(V_IsPowerOfTwo(-8), 0);
  EXPECT_EQ(V_IsPowerOfTwo(64), 1);
  EXPECT_EQ(V_IsPowerOfTwo(0x80000000u), 1);
  EXPECT_EQ(V_IsPowerOfTwo(12u), 0);
  EXPECT_EQ(V_IsOppositeSigns(-1, 1), 1);
  EXPECT_EQ(V_IsOppositeSigns(0, 1), 0);
  EXPECT_EQ(V_IsOppositeSigns(-1, -5), 0);
  EXPECT_EQ(V_GetAbs(-5), 5);
  EXPECT_EQ(V_GetAbs(7), 7);
  // The smallest int has no positive counterpart in 32 bits, so it comes back unchanged and still
  // negative.
  EXPECT_EQ(V_GetAbs(std::numeric_limits<int>::min()), std::numeric_limits<int>::min());
}

}  // namespace
}  // namespace _mirvo_vi
