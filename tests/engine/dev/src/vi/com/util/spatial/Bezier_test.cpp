#include "vi/com/util/spatial/Bezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "SpatialTestUtil.h"

namespace _mirvo_vi {
namespace {

typedef CVArray<tagMarkPoint> Marks;
typedef std::vector<_VPoint3> Pts3;

tagMarkPoint MP(float x, float y, int mark = 0, float z = 0) { return tagMarkPoint{x, y, z, mark}; }

Marks MakeMarks(std::initializer_list<tagMarkPoint> pts) {
  Marks m;
  for (tagMarkPoint p : pts) m.Add(p);
  return m;
}

CVArray<tagMarkRatio> MakeRatios(std::initializer_list<tagMarkRatio> rs) {
  CVArray<tagMarkRatio> a;
  for (tagMarkRatio r : rs) a.Add(r);
  return a;
}

void ExpectPoint(const tagMarkPoint& p, float x, float y, int mark) {
  EXPECT_NEAR(p.x, x, 1e-4);
  EXPECT_NEAR(p.y, y, 1e-4);
  EXPECT_EQ(p.mark, mark);
}

Pts3 Points3(CComplexPt3D& g, int part) {
  Pts3 out;
  for (int i = 0; i < g.GetPartContentSize(part); ++i) out.push_back(g.GetPartPt(part, i));
  return out;
}

TEST(InsertPonitTest, PointAtDistanceFromBTowardA) {
  const struct {
    tagMarkPoint a;
    float dist;
    float x, y;
  } cases[] = {
      {MP(10, 0), 3, 3, 0},   {MP(-10, 0.05f), 3, -3, 0.05f}, {MP(0, -10), 3, 0, -3},
      {MP(0.05f, 10), 3, 0.05f, 3}, {MP(3, 4), 5, 3, 4},      {MP(-3, -4), 5, -3, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << ", " << c.a.y);
    tagMarkPoint out = MP(9, 9, 7, 5);
    InsertPonit(c.a, MP(0, 0), c.dist, out);
    EXPECT_NEAR(out.x, c.x, 1e-5);
    EXPECT_NEAR(out.y, c.y, 1e-5);
    EXPECT_EQ(out.z, 5);  // z and mark untouched
    EXPECT_EQ(out.mark, 7);
  }
}

TEST(CosAngleTest, ArmsAndScale) {
  const struct {
    _VPointF3 p1, p2, p3;
    float scale, cos;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 10, -1},
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 10, 0},
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1, 0},    // arms shorter than 2 scaled units
      {{0, 0, 0}, {4, 0, 0}, {8, 1, 0}, 1, 0},    // both arms long enough: nearly straight
      {{0, 0, 9}, {3, 0, 0}, {6, 3, -9}, 1, static_cast<float>(-9.0 / (3 * 4.2426407))},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    auto c = cases[i];
    SCOPED_TRACE(i);
    float cosOut = 99;
    EXPECT_EQ(CacluateTwoLineCosAngle(c.p1, c.p2, c.p3, cosOut, c.scale), 1);
    if (i == 3) {
      EXPECT_LT(cosOut, -0.9f);
    } else {
      EXPECT_NEAR(cosOut, c.cos, 1e-5);
    }
  }
}

TEST(BezierSmoothTest, EndsAndMiddle) {
  Marks ctrl = MakeMarks({MP(0, 0, 0, 1), MP(10, 20, 1, 2), MP(20, 0, 0, 3)});
  Marks out = MakeMarks({MP(5, 5), MP(6, 6), MP(7, 7), MP(8, 8), MP(9, 9)});
  CVArray<tagMarkRatio> ratios = MakeRatios({{0, 0, 4}, {0.5f, 0, 5}, {1, 0, 6}, {0.5f, 0, 7}});
  EXPECT_EQ(BezierSmooth(ctrl, ratios, out), 1);
  ASSERT_EQ(out.GetSize(), 4);
  ExpectPoint(out[0], 0, 0, 4);
  EXPECT_NEAR(out[0].z, 1, 1e-6);
  ExpectPoint(out[1], 10, 10, 5);  // 0.25 * P0 + 0.5 * P1 + 0.25 * P2
  EXPECT_NEAR(out[1].z, 2, 1e-6);
  ExpectPoint(out[2], 20, 0, 0);  // t = 1: the last control point, mark left 0
  EXPECT_NEAR(out[2].z, 3, 1e-6);
  ExpectPoint(out[3], 0, 0, 0);  // evaluation stopped at t = 1
  EXPECT_EQ(out[3].z, 0);

  Marks empty;
  CVArray<tagMarkRatio> noRatios;
  EXPECT_EQ(BezierSmooth(empty, ratios, out), 0);
  EXPECT_EQ(BezierSmooth(ctrl, noRatios, out), 0);
  EXPECT_EQ(out.GetSize(), 4);
}

TEST(GetBezierInsertPointTest, ExtraSamplesByDistance) {
  Marks ctrl = MakeMarks({MP(0, 0, 1), MP(10, 0, 2), MP(30, 0, 3)});
  CVArray<tagMarkRatio> ratios = MakeRatios({{0, 0, 0}, {0, 10, 0}, {0, 30, 0}});
  Marks out;
  EXPECT_EQ(GetBezierInsertPoint(ctrl, ratios, out), 1);
  EXPECT_FLOAT_EQ(ratios[1].t, 1.0f / 3);
  EXPECT_FLOAT_EQ(ratios[2].t, 1.0f);
  ASSERT_EQ(out.GetSize(), 6);
  // Samples t = 0, 1/6 (d = 10), 1/3, 1/3 + 2/9, 1/3 + 4/9 (d = 20), then the
  // last control point. x(t) = 20 t + 10 t^2 for this curve.
  const float ts[] = {0, 1.0f / 6, 1.0f / 3, 1.0f / 3 + 2.0f / 9, 1.0f / 3 + 4.0f / 9};
  const int marks[] = {1, 0, 2, 0, 0};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ExpectPoint(out[i], 20 * ts[i] + 10 * ts[i] * ts[i], 0, marks[i]);
  }
  ExpectPoint(out[5], 30, 0, 3);

  Marks two = MakeMarks({MP(0, 0), MP(1, 1)});
  CVArray<tagMarkRatio> twoRatios = MakeRatios({{0, 0, 0}, {0, 1, 0}});
  EXPECT_EQ(GetBezierInsertPoint(two, twoRatios, out), 0);
  CVArray<tagMarkRatio> wrongCount = MakeRatios({{0, 0, 0}, {0, 1, 0}});
  EXPECT_EQ(GetBezierInsertPoint(ctrl, wrongCount, out), 0);
}

TEST(BerzierSoomthTest, ThreePointsWithLongSegments) {
  Marks in = MakeMarks({MP(0, 0, 0), MP(100, 0, 0), MP(100, 100, 1)});
  Marks out = MakeMarks({MP(-1, -1, 5)});
  ASSERT_EQ(BerzierSoomth(in, out, 1.0f, 0), 1);
  ASSERT_EQ(out.GetSize(), 8);
  ExpectPoint(out[0], -1, -1, 5);  // appended after what out held
  ExpectPoint(out[1], 0, 0, 0);
  // The curve through the stubs (85, 0), (100, 0), (100, 15) at t = 0, .25, .5, .75.
  ExpectPoint(out[2], 85, 0, 0);
  ExpectPoint(out[3], 91.5625f, 0.9375f, 0);
  ExpectPoint(out[4], 96.25f, 3.75f, 0);
  ExpectPoint(out[5], 99.0625f, 8.4375f, 0);
  ExpectPoint(out[6], 100, 15, 0);
  ExpectPoint(out[7], 100, 100, 1);

  // At scale 2 the stub is 15 / 2 point units unless it is fixed.
  Marks half;
  ASSERT_EQ(BerzierSoomth(in, half, 2.0f, 0), 1);
  ExpectPoint(half[1], 92.5f, 0, 0);
  Marks fixed;
  ASSERT_EQ(BerzierSoomth(in, fixed, 2.0f, 1), 1);
  ExpectPoint(fixed[1], 85, 0, 0);
}

TEST(BerzierSoomthTest, ShortSegmentsMakeOneCurve) {
  Marks in = MakeMarks({MP(0, 0), MP(10, 0), MP(10, 10), MP(20, 10)});
  Marks out;
  ASSERT_EQ(BerzierSoomth(in, out, 1.0f, 0), 1);
  // Lengths 0, 10, 20, 30: one extra sample per segment, then the last point.
  ASSERT_EQ(out.GetSize(), 7);
  ExpectPoint(out[0], 0, 0, 0);
  ExpectPoint(out[6], 20, 10, 0);
  ExpectPoint(out[3], 10, 5, 0);  // symmetric curve: t = 0.5 at (10, 5)
}

TEST(BerzierSoomthTest, RefusalsAndDuplicates) {
  Marks two = MakeMarks({MP(0, 0), MP(50, 0)}), out;
  EXPECT_EQ(BerzierSoomth(two, out, 1.0f, 0), 0);
  // A stub longer than its segment is accepted; one that lands on a line
  // point is refused.
  Marks tiny = MakeMarks({MP(0, 0), MP(1, 0), MP(2, 0)});
  EXPECT_EQ(BerzierSoomth(tiny, out, 100.0f, 1), 1);
  Marks clash = MakeMarks({MP(0, 0), MP(15, 0), MP(15, 40)});
  EXPECT_EQ(BerzierSoomth(clash, out, 2.1f, 1), 0);

  // The point before the last duplicates its predecessor: the pending run
  // and the last point are still produced.
  Marks dup = MakeMarks({MP(0, 0), MP(10, 0), MP(10, 10), MP(10, 10), MP(20, 10, 1)});
  Marks dupOut;
  ASSERT_EQ(BerzierSoomth(dup, dupOut, 1.0f, 0), 1);
  ASSERT_GE(dupOut.GetSize(), 4);
  ExpectPoint(dupOut[0], 0, 0, 0);
  ExpectPoint(dupOut[dupOut.GetSize() - 1], 20, 10, 1);
  Marks dup3 = MakeMarks({MP(0, 0), MP(0, 0), MP(5, 5, 1)});
  Marks dup3Out;
  ASSERT_EQ(BerzierSoomth(dup3, dup3Out, 1.0f, 0), 1);
  ASSERT_EQ(dup3Out.GetSize(), 2);
  ExpectPoint(dup3Out[1], 5, 5, 1);
}

TEST(BerzierSoomthSimpleLineTest, SizesAndStraightPoints) {
  Marks big;
  big.SetSize(10001);
  Marks out;
  EXPECT_EQ(BerzierSoomthSimpleLine(big, out, 1.0f), 0);
  Marks none;
  EXPECT_EQ(BerzierSoomthSimpleLine(none, out, 1.0f), 1);
  EXPECT_EQ(out.GetSize(), 0);
  Marks two = MakeMarks({MP(1, 2, 0), MP(3, 4, 1)});
  EXPECT_EQ(BerzierSoomthSimpleLine(two, out, 1.0f), 1);
  ASSERT_EQ(out.GetSize(), 2);
  ExpectPoint(out[1], 3, 4, 1);

  // A straight line is copied point by point.
  Marks straight = MakeMarks({MP(0, 0), MP(10, 0), MP(20, 0), MP(30, 0)});
  Marks sOut;
  EXPECT_EQ(BerzierSoomthSimpleLine(straight, sOut, 1.0f), 1);
  ASSERT_EQ(sOut.GetSize(), 4);
  for (int i = 0; i < 4; ++i) ExpectPoint(sOut[i], 10.0f * i, 0, 0);

  // Straight stretch, then a corner: the corner's run restarts at the last
  // straight point, which is produced once.
  Marks bend = MakeMarks({MP(0, 0), MP(100, 0), MP(200, 0), MP(200, 100)});
  Marks bOut;
  EXPECT_EQ(BerzierSoomthSimpleLine(bend, bOut, 1.0f), 1);
  ASSERT_EQ(bOut.GetSize(), 8);
  ExpectPoint(bOut[0], 0, 0, 0);
  ExpectPoint(bOut[1], 100, 0, 0);
  ExpectPoint(bOut[2], 185, 0, 0);
  ExpectPoint(bOut[7], 200, 100, 0);
}

CComplexPt3D Geo3(int type, std::initializer_list<Pts3> parts, tagMBR mbr) {
  CComplexPt3D g;
  for (const Pts3& pts : parts) {
    CVArray<_VPoint3, _VPoint3> part;
    for (const _VPoint3& p : pts) part.Add(p);
    g.AddPart(&part);
  }
  g.SetType(type);
  g.SetMBR(mbr);
  return g;
}

TEST(BezierSmoothGeometryTest, EachPartOnItsOwn) {
  CVArray<CComplexPt3D> in, out;
  CComplexPt3D g = Geo3(2, {{{1000, 2000, 7}, {1100, 2000, 7}, {1100, 2100, 7}}}, tagMBR{1, 2, 3, 4});
  in.Add(g);
  ASSERT_EQ(BezierSmoothEx(in, out, 1.0f), 1);
  ASSERT_EQ(out.GetSize(), 1);
  EXPECT_EQ(out[0].GetType(), 2);
  EXPECT_EQ(out[0].GetMBR(), (tagMBR{1, 2, 3, 4}));
  EXPECT_EQ(Points3(out[0], 0), (Pts3{{1000, 2000, 7},
                                      {1085, 2000, 7},
                                      {1092, 2001, 7},
                                      {1096, 2004, 7},
                                      {1099, 2008, 7},
                                      {1100, 2015, 7},
                                      {1100, 2100, 7}}));

  CVArray<CComplexPt3D> empty, onePoint;
  EXPECT_EQ(BezierSmoothEx(empty, out, 1.0f), 0);
  CComplexPt3D lone(_VPoint3{1, 2, 3});
  onePoint.Add(lone);
  EXPECT_EQ(BezierSmoothEx(onePoint, out, 1.0f), 0);
  CVArray<CComplexPt3D> huge;
  CComplexPt3D big;
  CVArray<_VPoint3, _VPoint3> many;
  many.SetSize(10001);
  big.AddPart(&many);
  huge.Add(big);
  EXPECT_EQ(BezierSmoothEx(huge, out, 1.0f), 0);
}

TEST(BezierSmoothGeometryTest, ChainsPartsAndCutsThemBack) {
  CVArray<CComplexPt3D> in, out;
  CComplexPt3D a = Geo3(2, {{{0, 0, 0}, {100, 0, 0}}}, tagMBR{0, 0, 100, 0});
  CComplexPt3D b = Geo3(3, {{{100, 0, 0}, {100, 100, 0}}}, tagMBR{100, 0, 100, 100});
  in.Add(a);
  in.Add(b);
  ASSERT_EQ(BezierSmooth(in, out, 1.0f), 1);
  ASSERT_EQ(out.GetSize(), 2);
  EXPECT_EQ(out[1].GetType(), 3);
  EXPECT_EQ(out[1].GetMBR(), (tagMBR{100, 0, 100, 100}));
  // The middle point ended part one: the curve sample that carries its mark
  // (t = 0.5) ends the first part and starts the second.
  EXPECT_EQ(Points3(out[0], 0), (Pts3{{0, 0, 0}, {85, 0, 0}, {92, 1, 0}, {96, 4, 0}}));
  EXPECT_EQ(Points3(out[1], 0), (Pts3{{96, 4, 0}, {99, 8, 0}, {100, 15, 0}, {100, 100, 0}}));

  // A part that adds no point to the chain leaves too few parts.
  CVArray<CComplexPt3D> shortIn, shortOut;
  CComplexPt3D c = Geo3(2, {{{0, 0, 0}, {100, 0, 0}}, {{100, 0, 0}}}, tagMBR{0, 0, 0, 0});
  shortIn.Add(c);
  EXPECT_EQ(BezierSmooth(shortIn, shortOut, 1.0f), 0);
  CComplexPt3D d = Geo3(2, {{{0, 0, 0}, {100, 0, 0}}, {}}, tagMBR{0, 0, 0, 0});
  CVArray<CComplexPt3D> emptyPartIn, emptyPartOut;
  emptyPartIn.Add(d);
  EXPECT_EQ(BezierSmooth(emptyPartIn, emptyPartOut, 1.0f), 0);
  EXPECT_EQ(emptyPartOut.GetSize(), 0);
}

// A zigzag of right-angle corners (10 units a side, every corner smoothed)
// of `zigzag` points, then with `far` one point 1000 units away round one
// more right angle. The walk cuts its run at 50 points; whatever is left
// after a cut must come out even when it is too short for a curve.
Marks Zigzag(int zigzag, bool far) {
  Marks m;
  for (int i = 0; i < zigzag; ++i) {
    tagMarkPoint p = MP(10.0f * i, i % 2 == 0 ? 0.0f : 10.0f);
    m.Add(p);
  }
  if (far) {
    // Away from the last corner at a right angle to the segment into it.
    const tagMarkPoint last = m[zigzag - 1];
    tagMarkPoint p = MP(last.x + 1000.0f, last.y + (zigzag % 2 == 0 ? -1000.0f : 1000.0f));
    m.Add(p);
  }
  return m;
}

TEST(BerzierSoomthTest, RunsLeftShortByTheFiftyPointCut) {
  const int sizes[] = {40, 49, 50, 51, 52, 60};
  for (int zigzag : sizes) {
    for (bool far : {true, false}) {
      SCOPED_TRACE(testing::Message() << zigzag << " zigzag points" << (far ? " and a far point" : ""));
      Marks in = Zigzag(zigzag, far), out;
      const int smoothed = BerzierSoomthSimpleLine(in, out, 1.0f);
      EXPECT_EQ(smoothed, 1);
      if (smoothed != 1 || out.GetSize() < 2) continue;
      ExpectPoint(out[0], in[0].x, in[0].y, 0);
      const tagMarkPoint& end = in[in.GetSize() - 1];
      ExpectPoint(out[out.GetSize() - 1], end.x, end.y, 0);
      // The curve runs forward: x never falls back by more than a stub.
      for (int i = 1; i < out.GetSize(); ++i) EXPECT_GE(out[i].x, out[i - 1].x - 15.0f) << i;

      // The geometry form chains the same line.
      CVArray<_VPoint3, _VPoint3> points;
      for (int i = 0; i < in.GetSize(); ++i) {
        points.Add(_VPoint3{static_cast<int32_t>(in[i].x), static_cast<int32_t>(in[i].y), 0});
      }
      CComplexPt3D line;
      line.SetType(2);
      line.AddPart(&points);
      CVArray<CComplexPt3D> geoIn, geoOut;
      geoIn.Add(line);
      EXPECT_EQ(BezierSmooth(geoIn, geoOut, 1.0f), 1);
      if (geoOut.GetSize() != 1) continue;
      const Pts3 geoPoints = Points3(geoOut[0], 0);
      ASSERT_FALSE(geoPoints.empty());
      EXPECT_EQ(geoPoints.front(), points[0]);
      EXPECT_EQ(geoPoints.back(), points[points.GetSize() - 1]);
    }
  }
}


// The walk of BerzierSoomth step by step: run, lengths, stubs at long
// segments, the look-ahead and the 50-point cut, with the library's
// InsertPonit and GetBezierInsertPoint. Returns -1 where a flush finds a
// run too short for a curve (the library copies such a run instead).
int ReferenceWalk(Marks& in, Marks& out, float scale, int fixedStub) {
  const int n = in.GetSize();
  if (n < 3) return 0;
  const float stub = fixedStub != 0 ? 15.0f : 15.0f / scale;
  Marks run;
  CVArray<tagMarkRatio> ratios;
  float acc = 0.0f;
  auto dist = [scale](const tagMarkPoint& a, const tagMarkPoint& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return scale * std::sqrt(dx * dx + dy * dy);
  };
  auto coincide = [](const tagMarkPoint& a, const tagMarkPoint& b) {
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6 && std::fabs(a.z - b.z) < 1e-6;
  };
  auto join = [&](tagMarkPoint p, float len) {
    run.Add(p);
    tagMarkRatio r{0.0f, len, 0};
    ratios.Add(r);
  };
  auto flush = [&]() {
    if (run.GetSize() < 3) return false;
    Marks samples;
    EXPECT_EQ(GetBezierInsertPoint(run, ratios, samples), 1);
    out.Append(samples);
    run.RemoveAll();
    ratios.RemoveAll();
    acc = 0.0f;
    return true;
  };
  join(in[0], 0.0f);
  for (int i = 1; i <= n - 2; ++i) {
    const float g = dist(in[i], in[i - 1]);
    if (g > 30.0f) {
      tagMarkPoint m = MP(0, 0);
      InsertPonit(in[i - 1], in[i], stub, m);
      if (coincide(m, in[i - 1]) || coincide(m, in[i])) return 0;
      if (i == 1) {
        out.Add(in[0]);
        run.RemoveAll();
        ratios.RemoveAll();
      }
      join(m, 0.0f);
      acc = acc + 15.0f;
      join(in[i], acc);
    } else {
      acc = acc + g;
      join(in[i], acc);
    }
    const float h = dist(in[i], in[i + 1]);
    if (h > 30.0f) {
      tagMarkPoint m = MP(0, 0);
      InsertPonit(in[i + 1], in[i], stub, m);
      if (coincide(m, in[i + 1]) || coincide(m, in[i])) return 0;
      acc = acc + 15.0f;
      join(m, acc);
      if (!flush()) return -1;
      if (i + 1 == n - 1) {
        out.Add(in[i + 1]);
        return 1;
      }
    } else if (i + 1 == n - 1) {
      join(in[i + 1], acc + h);
      if (!flush()) return -1;
    } else if (run.GetSize() >= 50 && !flush()) {
      return -1;
    }
  }
  return 1;
}

TEST(BerzierSoomthTest, WalkFollowsItsStepsOnRandomLines) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    const float scale = round % 3 == 0 ? 1.0f : (round % 3 == 1 ? 0.5f : 3.0f);
    const int fixedStub = round % 2;
    // Mostly short segments in every fourth line, so that runs reach the cut.
    const float longShare = round % 4 == 0 ? 0.01f : 0.3f;
    const int n = 3 + static_cast<int>(rng() % 130);
    Marks in;
    float x = 0.0f, y = 0.0f;
    for (int k = 0; k < n; ++k) {
      tagMarkPoint p = MP(x, y, k == n - 1 ? 1 : 0, unit(rng) * 5.0f);
      in.Add(p);
      const float len = (unit(rng) < longShare ? 31.0f + unit(rng) * 60.0f : 1.0f + unit(rng) * 28.0f) / scale;
      const float angle = unit(rng) * 6.2831853f;
      x += len * std::cos(angle);
      y += len * std::sin(angle);
    }
    Marks expected, actual;
    const int reference = ReferenceWalk(in, expected, scale, fixedStub);
    if (reference < 0) continue;
    ++compared;
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " points");
    ASSERT_EQ(BerzierSoomth(in, actual, scale, fixedStub), reference);
    ASSERT_EQ(actual.GetSize(), expected.GetSize());
    for (int k = 0; k < actual.GetSize(); ++k) {
      EXPECT_EQ(actual[k].x, expected[k].x) << k;
      EXPECT_EQ(actual[k].y, expected[k].y) << k;
      EXPECT_EQ(actual[k].z, expected[k].z) << k;
      EXPECT_EQ(actual[k].mark, expected[k].mark) << k;
    }
  }
  EXPECT_GT(compared, 2900);
}

}  // namespace
}  // namespace _mirvo_vi
