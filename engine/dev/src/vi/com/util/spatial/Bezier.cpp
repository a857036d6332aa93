// Bezier corner smoothing. Geometry is single precision throughout; only the
// Bernstein sums of BezierSmooth run in double.
#include "vi/com/util/spatial/Bezier.h"

#include <cmath>
#include <cstring>

#include "vi/com/util/spatial/SpatialInternal.h"

namespace _mirvo_vi {

template VI_EXPORT void CVArray<tagMarkPoint, tagMarkPoint&>::SetAtGrow(int, tagMarkPoint&);
template VI_EXPORT void CVArray<tagMarkPoint, tagMarkPoint>::SetAtGrow(int, tagMarkPoint);
template VI_EXPORT void CVArray<tagMarkRatio, tagMarkRatio&>::SetAtGrow(int, tagMarkRatio&);

namespace {

typedef CVArray<tagMarkPoint> MarkArray;
typedef CVArray<tagMarkRatio> RatioArray;
typedef CVArray<_VPoint3, _VPoint3> Part3;

constexpr double kStraightCos = 0.94;  // |cos| above this: straight, splits runs
constexpr float kLongSegment = 30.0f;  // scaled length above this: long
constexpr float kStubLen = 15.0f;      // scaled stub length at a long segment
constexpr int kMaxRunPoints = 50;
constexpr int kMaxLinePoints = 10000;
constexpr double kDuplicate = 1e-5;  // scaled distance below this: same point

inline _VPointF3 F3(const tagMarkPoint& p) { return _VPointF3{p.x, p.y, p.z}; }

// Scaled 2D distance, single precision.
inline float ScaledDist(const tagMarkPoint& a, const tagMarkPoint& b, float scale) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return scale * std::sqrt(dx * dx + dy * dy);
}

inline bool Coincide(const tagMarkPoint& a, const tagMarkPoint& b) {
  return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6 && std::fabs(a.z - b.z) < 1e-6;
}

inline tagMarkRatio Ratio(float len) { return tagMarkRatio{0.0f, len, 0}; }

// The corner logic of BerzierSoomthSimpleLine with a chosen stub mode.
int SmoothLine(MarkArray& in, MarkArray& out, float scale, int fixedStub) {
  const int n = in.GetSize();
  if (n > kMaxLinePoints) return 0;
  if (n < 1) return 1;
  MarkArray run;
  run.Add(in[0]);
  auto flush = [&]() -> bool {
    if (run.GetSize() < 3) {
      out.Append(run);
    } else if (!BerzierSoomth(run, out, scale, fixedStub)) {
      return false;
    }
    run.RemoveAll();
    return true;
  };
  for (int k = 1; k < n; ++k) {
    run.Add(in[k]);
    if (k == n - 1) {
      if (!flush()) return 0;
      break;
    }
    _VPointF3 a = F3(in[k - 1]), b = F3(in[k]), c = F3(in[k + 1]);
    float cosAt = 0.0f;
    CacluateTwoLineCosAngle(a, b, c, cosAt, scale);
    if (std::fabs(cosAt) > kStraightCos) {
      if (!flush()) return 0;
    } else if (out.GetSize() > 0 && run.GetSize() == 1) {
      // A corner right after a flush: restart the run at the previous point,
      // which the new run produces again.
      run.RemoveAll();
      run.Add(in[k - 1]);
      run.Add(in[k]);
      out.RemoveAt(out.GetSize() - 1);
    }
  }
  return 1;
}

// Origin of a set of geometries: the first point of the first part of the
// first geometry, or (0, 0, 0) when there is none.
_VPoint3 OriginOf(CVArray<CComplexPt3D>& in) {
  if (in.GetSize() > 0 && in[0].GetPartContentSize(0) > 0) return in[0].GetPartPt(0, 0);
  return _VPoint3{0, 0, 0};
}

inline float Offset(int32_t v, int32_t o) {
  return static_cast<float>(static_cast<int64_t>(v) - o);
}

inline tagMarkPoint ToMark(const _VPoint3& p, const _VPoint3& o, int mark) {
  return tagMarkPoint{Offset(p.x, o.x), Offset(p.y, o.y), Offset(p.z, o.z), mark};
}

// Rounds half away from zero after the single-precision sum.
inline int32_t Nearest(float origin, float offset) {
  const float sum = origin + offset;
  return spatial_internal::TruncToInt32(sum < 0 ? sum - 0.5 : sum + 0.5);
}

inline _VPoint3 FromMark(const tagMarkPoint& q, const _VPoint3& o) {
  return _VPoint3{Nearest(static_cast<float>(o.x), q.x), Nearest(static_cast<float>(o.y), q.y),
                  Nearest(static_cast<float>(o.z), q.z)};
}

}  // namespace

int CacluateTwoLineCosAngle(_VPointF3& p1, _VPointF3& p2, _VPointF3& p3, float& cosOut, float scale) {
  const float ux = p1.x - p2.x, uy = p1.y - p2.y;
  const float vx = p3.x - p2.x, vy = p3.y - p2.y;
  const float lu = std::sqrt(ux * ux + uy * uy);
  const float lv = std::sqrt(vx * vx + vy * vy);
  if (scale * lu < 2 || scale * lv < 2) {
    cosOut = 0.0f;
  } else {
    cosOut = (vx * ux + vy * uy) / (lv * lu);
  }
  return 1;
}

void InsertPonit(const tagMarkPoint& a, const tagMarkPoint& b, float dist, tagMarkPoint& out) {
  const float dy = a.y - b.y;
  const float dx = a.x - b.x;
  if (std::fabs(dy) < 0.1) {
    out.x = dx > 0 ? b.x + dist : b.x - dist;
    out.y = a.y;
  } else if (std::fabs(dx) < 0.1) {
    out.x = a.x;
    out.y = dy > 0 ? b.y + dist : b.y - dist;
  } else {
    const float k = dy / dx;
    float s = std::sqrt(dist * dist / (k * k + 1));
    if (dx < 0) s = -s;
    out.x = b.x + s;
    out.y = b.y + k * s;
  }
}

int BezierSmooth(const CVArray<tagMarkPoint>& ctrl, const CVArray<tagMarkRatio>& ratios,
                 CVArray<tagMarkPoint>& out) {
  const int n = ctrl.GetSize();
  const int m = ratios.GetSize();
  if (n == 0 || m == 0) return 0;
  if (!out.SetSize(m)) return 0;
  std::memset(static_cast<void*>(out.GetData()), 0, static_cast<size_t>(m) * sizeof(tagMarkPoint));
  const tagMarkPoint& lastCtrl = ctrl[n - 1];
  for (int i = 0; i < m; ++i) {
    const float t = ratios[i].t;
    const float omt = 1 - t;  // single precision, as the coefficients expect
    if (std::fabs(omt) < 1e-5) {
      out[i].x = lastCtrl.x;
      out[i].y = lastCtrl.y;
      out[i].z = lastCtrl.z;
      break;
    }
    out[i].mark = ratios[i].mark;
    double c = std::pow(static_cast<double>(omt), n - 1);
    double sx = 0, sy = 0, sz = 0;
    for (int k = 0; k < n; ++k) {
      if (k > 0) c = c * (n - k) / k * t / omt;
      sx += c * ctrl[k].x;
      sy += c * ctrl[k].y;
      sz += c * ctrl[k].z;
    }
    out[i].x = static_cast<float>(sx);
    out[i].y = static_cast<float>(sy);
    out[i].z = static_cast<float>(sz);
  }
  return 1;
}

int GetBezierInsertPoint(CVArray<tagMarkPoint>& ctrl, CVArray<tagMarkRatio>& ratios, CVArray<tagMarkPoint>& out) {
  const int n = ctrl.GetSize();
  if (n < 3 || ratios.GetSize() != n) return 0;
  const float total = ratios[n - 1].len;
  for (int i = 0; i < n; ++i) ratios[i].t = ratios[i].len / total;
  RatioArray samples;
  for (int i = 0; i + 1 < n; ++i) {
    ratios[i].mark = ctrl[i].mark;
    samples.Add(ratios[i]);
    const float d = ratios[i + 1].len - ratios[i].len;
    const float delta = ratios[i + 1].t - ratios[i].t;
    if (d > 7.5f && d <= 15) {
      tagMarkRatio extra{ratios[i].t + delta / 2, 0.0f, 0};
      samples.Add(extra);
    } else if (d > 15 && d <= 30) {
      tagMarkRatio first{ratios[i].t + delta / 3, 0.0f, 0};
      tagMarkRatio second{ratios[i].t + 2 * delta / 3, 0.0f, 0};
      samples.Add(first);
      samples.Add(second);
    }
  }
  const int result = BezierSmooth(ctrl, samples, out);
  out.Add(ctrl[n - 1]);
  return result;
}

int BerzierSoomth(CVArray<tagMarkPoint>& in, CVArray<tagMarkPoint>& out, float scale, int fixedStub) {
  const int n = in.GetSize();
  if (n < 3) return 0;
  const float stub = fixedStub != 0 ? kStubLen : kStubLen / scale;
  MarkArray run;
  RatioArray ratios;
  float acc = 0.0f;
  // Set while the run is the rest of a line cut at kMaxRunPoints: such a run
  // can end one or two points later, too short for a curve; it is copied
  // unchanged then, like a short run at the end of the walk.
  bool afterCut = false;
  auto join = [&](tagMarkPoint& p, float len) {
    run.Add(p);
    tagMarkRatio r = Ratio(len);
    ratios.Add(r);
  };
  auto reset = [&]() {
    run.RemoveAll();
    ratios.RemoveAll();
    acc = 0.0f;
    afterCut = false;
  };
  // Samples the run into out. With `lenient` (used only at the end of the
  // walk below), or after a cut, a run too short for a curve is copied
  // instead of failing.
  auto flush = [&](bool lenient) -> bool {
    if ((lenient || afterCut) && run.GetSize() < 3) {
      out.Append(run);
    } else {
      MarkArray samples;
      if (!GetBezierInsertPoint(run, ratios, samples)) return false;
      out.Append(samples);
    }
    reset();
    return true;
  };
  // The look-ahead from point i to i + 1; false on failure. Sets `done`
  // when the walk has produced the last point itself.
  auto lookAhead = [&](int i, bool lenient, bool& done) -> bool {
    const float h = ScaledDist(in[i], in[i + 1], scale);
    const bool nextIsLast = i + 1 == n - 1;
    if (h > kLongSegment) {
      tagMarkPoint m2{0.0f, 0.0f, 0.0f, 0};
      InsertPonit(in[i + 1], in[i], stub, m2);
      if (Coincide(m2, in[i + 1]) || Coincide(m2, in[i])) return false;
      acc = acc + kStubLen;
      join(m2, acc);
      if (!flush(lenient)) return false;
      if (nextIsLast) {
        out.Add(in[i + 1]);
        done = true;
      }
    } else if (nextIsLast) {
      join(in[i + 1], acc + h);
      if (!flush(lenient)) return false;
    } else if (run.GetSize() >= kMaxRunPoints) {
      if (!flush(lenient)) return false;
      afterCut = true;
    }
    return true;
  };

  join(in[0], 0.0f);
  for (int i = 1; i + 1 < n; ++i) {
    const float g = ScaledDist(in[i], in[i - 1], scale);
    if (g < kDuplicate) {
      // A duplicate is skipped with its look-ahead. When it is the point
      // before the last, the look-ahead still runs from it (it lies within
      // 1e-5 units of the point kept before it) so that the pending run and
      // the last point are not lost.
      if (i + 1 == n - 1) {
        bool done = false;
        if (!lookAhead(i, true, done)) return 0;
      }
      continue;
    }
    if (g > kLongSegment) {
      tagMarkPoint m{0.0f, 0.0f, 0.0f, 0};
      InsertPonit(in[i - 1], in[i], stub, m);
      if (Coincide(m, in[i - 1]) || Coincide(m, in[i])) return 0;
      if (i == 1) {
        out.Add(in[0]);
        reset();
      }
      // The look-ahead of i - 1 flushed the run, so acc is 0 here; it is
      // only non-zero after a skipped duplicate, where it keeps the lengths
      // increasing.
      join(m, acc);
      acc = acc + kStubLen;
      join(in[i], acc);
    } else {
      acc = acc + g;
      join(in[i], acc);
    }
    bool done = false;
    if (!lookAhead(i, false, done)) return 0;
    if (done) return 1;
  }
  return 1;
}

int BerzierSoomthSimpleLine(CVArray<tagMarkPoint>& in, CVArray<tagMarkPoint>& out, float scale) {
  return SmoothLine(in, out, scale, 0);
}

int BezierSmoothEx(CVArray<CComplexPt3D>& in, CVArray<CComplexPt3D>& out, float scale) {
  if (in.GetSize() == 0) return 0;
  const _VPoint3 o = OriginOf(in);
  CVArray<Part3, Part3&> smoothed;
  for (int g = 0; g < in.GetSize(); ++g) {
    CComplexPt3D& geo = in[g];
    for (int p = 0; p < geo.GetPartSize(); ++p) {
      const Part3& part = *geo.GetPart(p);
      const int n = part.GetSize();
      if (n > kMaxLinePoints) return 0;
      MarkArray marks;
      if (n > 0 && !marks.SetSize(n)) return 0;
      for (int i = 0; i < n; ++i) marks[i] = ToMark(part[i], o, i == n - 1 ? 1 : 0);
      MarkArray result;
      if (!SmoothLine(marks, result, scale, 1) || result.GetSize() == 0) return 0;
      Part3 back;
      if (!back.SetSize(result.GetSize())) return 0;
      for (int i = 0; i < result.GetSize(); ++i) back[i] = FromMark(result[i], o);
      smoothed.Add(back);
    }
  }
  int next = 0;
  for (int g = 0; g < in.GetSize(); ++g) {
    CComplexPt3D& geo = in[g];
    CComplexPt3D rebuilt;
    rebuilt.SetType(geo.GetType());
    rebuilt.SetMBR(geo.GetMBR());
    for (int p = 0; p < geo.GetPartSize() && next < smoothed.GetSize(); ++p) rebuilt.AddPart(&smoothed[next++]);
    out.Add(rebuilt);
  }
  return 1;
}

int BezierSmooth(CVArray<CComplexPt3D>& in, CVArray<CComplexPt3D>& out, float scale) {
  const _VPoint3 o = OriginOf(in);
  // Chain every part: the first whole, later ones without their first point
  // (it repeats the previous part's last). Mark 1 ends each part.
  MarkArray chain;
  int inputParts = 0;
  for (int g = 0; g < in.GetSize(); ++g) {
    CComplexPt3D& geo = in[g];
    for (int p = 0; p < geo.GetPartSize(); ++p, ++inputParts) {
      const Part3& part = *geo.GetPart(p);
      const int n = part.GetSize();
      for (int i = inputParts == 0 ? 0 : 1; i < n; ++i) {
        tagMarkPoint mp = ToMark(part[i], o, i == n - 1 ? 1 : 0);
        chain.Add(mp);
        if (chain.GetSize() > kMaxLinePoints) return 0;
      }
    }
  }
  MarkArray result;
  if (!SmoothLine(chain, result, scale, 0)) return 0;

  // Cut after every mark-1 point and after the last; each later part starts
  // with the point the previous one ended on.
  CVArray<Part3, Part3&> parts;
  Part3 cur;
  for (int i = 0; i < result.GetSize(); ++i) {
    const _VPoint3 pt = FromMark(result[i], o);
    cur.Add(pt);
    const bool last = i == result.GetSize() - 1;
    if (result[i].mark == 1 || last) {
      parts.Add(cur);
      cur.RemoveAll();
      if (!last) cur.Add(pt);
    }
  }

  int next = 0;
  for (int g = 0; g < in.GetSize(); ++g) {
    CComplexPt3D& geo = in[g];
    if (parts.GetSize() - next < geo.GetPartSize()) return 0;
    CComplexPt3D rebuilt;
    rebuilt.SetType(geo.GetType());
    rebuilt.SetMBR(geo.GetMBR());
    for (int p = 0; p < geo.GetPartSize(); ++p) rebuilt.AddPart(&parts[next++]);
    out.Add(rebuilt);
  }
  return 1;
}

}  // namespace _mirvo_vi
