// Polyline simplification and clipping against GEOS (libgeos-dev), on
// 100 000-point lines: a road-like random walk and a real border from data/.
// Geometry strings (JsonToComplexPt) against the cost of plain Base64
// decoding of the same number of bytes (OpenSSL EVP_DecodeBlock).
#include <memory>
#include <string>
#include <vector>

#include "inputs.h"
#include "suite.h"
#include "vi/com/util/spatial/Clip.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/com/util/spatial/Simplify.h"
#include "vi/vos/VString.h"

#if TESSEL_BENCH_HAVE_GEOS
#include <geos_c.h>
#endif
#if TESSEL_BENCH_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace bench {
namespace {

using _mirvo_vi::CComplexPt;
using _mirvo_vi::_VPoint;

constexpr size_t kLinePoints = 100000;
// Level 12: tolerance 4 * 2^6 = 256 m, compared in centimetres (x 100).
constexpr int kLevel = 12;
constexpr double kTolerance = 256.0 * 100.0;

struct Line {
  std::string label;
  CComplexPt::Part points;  // smooth_dp input
  CComplexPt complex;       // line_clip input: one part, type 2
  _mirvo_vi::tagMBR clip;   // the middle half of the line's extent
#if TESSEL_BENCH_HAVE_GEOS
  GEOSContextHandle_t geos = nullptr;
  GEOSGeometry* geom = nullptr;
#endif
};

std::shared_ptr<Line> MakeLine(const std::string& label, const std::vector<_VPoint>& pts) {
  auto line = std::make_shared<Line>();
  line->label = label;
  _mirvo_vi::tagMBR box = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (_VPoint p : pts) {
    line->points.Add(p);
    if (p.x < box.xmin) box.xmin = p.x;
    if (p.y < box.ymin) box.ymin = p.y;
    if (p.x > box.xmax) box.xmax = p.x;
    if (p.y > box.ymax) box.ymax = p.y;
  }
  line->complex.SetType(2);
  line->complex.SetMBR(box);
  line->complex.AddPart(&line->points);
  const int w = (box.xmax - box.xmin) / 4, h = (box.ymax - box.ymin) / 4;
  line->clip = {box.xmin + w, box.ymin + h, box.xmax - w, box.ymax - h};
#if TESSEL_BENCH_HAVE_GEOS
  line->geos = GEOS_init_r();
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(line->geos, static_cast<unsigned>(pts.size()), 2);
  for (size_t i = 0; i < pts.size(); ++i) {
    GEOSCoordSeq_setXY_r(line->geos, seq, static_cast<unsigned>(i), pts[i].x, pts[i].y);
  }
  line->geom = GEOSGeom_createLineString_r(line->geos, seq);
#endif
  return line;
}

// `dpGoal`: the smooth_dp goal of this line against GEOS.
void AddLineRows(const std::shared_ptr<Line>& line, double dpGoal) {
  const std::string in = " 100k points " + line->label;
  Body simplify = [line](benchmark::State& state) {
    CComplexPt::Part out;
    int kept = 0;
    for (auto _ : state) {
      kept = _mirvo_vi::smooth_dp(line->points, out, kLevel);
      benchmark::DoNotOptimize(out.GetData());
    }
    state.counters["kept"] = kept;
  };
  Body clip = [line](benchmark::State& state) {
    int parts = 0;
    for (auto _ : state) {
      CComplexPt out;
      parts = _mirvo_vi::line_clip(&line->complex, line->clip, &out);
      benchmark::DoNotOptimize(out.GetPartSize());
    }
    state.counters["parts"] = parts;
  };
#if TESSEL_BENCH_HAVE_GEOS
  Body geosSimplify = [line](benchmark::State& state) {
    int kept = 0;
    for (auto _ : state) {
      GEOSGeometry* g = GEOSSimplify_r(line->geos, line->geom, kTolerance);
      kept = GEOSGeomGetNumPoints_r(line->geos, g);
      GEOSGeom_destroy_r(line->geos, g);
    }
    state.counters["kept"] = kept;
  };
  Body geosClip = [line](benchmark::State& state) {
    const _mirvo_vi::tagMBR& r = line->clip;
    int parts = 0;
    for (auto _ : state) {
      GEOSGeometry* g = GEOSClipByRect_r(line->geos, line->geom, r.xmin, r.ymin, r.xmax, r.ymax);
      parts = GEOSGetNumGeometries_r(line->geos, g);
      GEOSGeom_destroy_r(line->geos, g);
    }
    state.counters["parts"] = parts;
  };
  AddRow("smooth_dp level 12" + in + " vs GEOSSimplify", simplify, geosSimplify, dpGoal);
  AddRow("line_clip" + in + " vs GEOSClipByRect", clip, geosClip, 0.5);
#else
  const char* why = kBuild32 ? "no i386 build of GEOS beside the 64-bit one"
                             : "GEOS (libgeos-dev) not found";
  AddRowWithoutPeer("smooth_dp level 12" + in + " vs GEOSSimplify", simplify, dpGoal, why);
  AddRowWithoutPeer("line_clip" + in + " vs GEOSClipByRect", clip, 0.5, why);
#endif
}

// A zigzag whose amplitude grows along the line: every Douglas-Peucker
// split lands next to the end of its range, the worst case of the plain
// farthest-point scan (each split peels off one point).
CComplexPt::Part Zigzag(int n) {
  CComplexPt::Part part;
  for (int i = 0; i < n; ++i) {
    const int y = (i % 2 == 0 ? 1 : -1) * 50 * i;
    part.Add(_VPoint{12900000 + 100 * i, 4800000 + y});
  }
  return part;
}

// smooth_dp at level 18 on a 100 000-point zigzag against ten calls on a
// 10 000-point one: within 3x of linear means the worst case is not
// quadratic.
void AddZigzagRow() {
  auto large = std::make_shared<CComplexPt::Part>(Zigzag(100000));
  auto small = std::make_shared<CComplexPt::Part>(Zigzag(10000));
  Body ours = [large](benchmark::State& state) {
    CComplexPt::Part out;
    int kept = 0;
    for (auto _ : state) {
      kept = _mirvo_vi::smooth_dp(*large, out, 18);
      benchmark::DoNotOptimize(out.GetData());
    }
    state.counters["kept"] = kept;
  };
  Body linear = [small](benchmark::State& state) {
    CComplexPt::Part out;
    int kept = 0;
    for (auto _ : state) {
      for (int k = 0; k < 10; ++k) {
        kept = _mirvo_vi::smooth_dp(*small, out, 18);
        benchmark::DoNotOptimize(out.GetData());
      }
    }
    state.counters["kept"] = kept;
  };
  AddRow("smooth_dp level 18 100k-point zigzag vs 10 x 10k-point zigzag", ours, linear, 3.0);
}

// About 1 MB of geometry strings: polylines of 50-300 points cut from
// random walks, written with ComplexPtToJson.
std::shared_ptr<std::vector<std::string>> GeometryStrings(size_t bytes, size_t* total) {
  auto out = std::make_shared<std::vector<std::string>>();
  Rng rng(77);
  *total = 0;
  for (uint64_t seed = 1; *total < bytes; ++seed) {
    std::vector<_VPoint> pts = RandomWalk(50 + rng.Below(250), seed);
    CComplexPt g;
    CComplexPt::Part part;
    _mirvo_vi::tagMBR box = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (_VPoint p : pts) {
      part.Add(p);
      if (p.x < box.xmin) box.xmin = p.x;
      if (p.y < box.ymin) box.ymin = p.y;
      if (p.x > box.xmax) box.xmax = p.x;
      if (p.y > box.ymax) box.ymax = p.y;
    }
    g.SetType(2);
    g.SetMBR(box);
    g.AddPart(&part);
    _mirvo_vi::CVString text;
    if (g.ComplexPtToJson(&text) <= 0) break;
    std::string s;
    for (int i = 0; i < text.GetLength(); ++i) s.push_back(static_cast<char>(text.GetAt(i)));
    *total += s.size();
    out->push_back(std::move(s));
  }
  return out;
}

void AddGeometryStringRow() {
  size_t total = 0;
  auto strings = GeometryStrings(1 << 20, &total);
  Body ours = [strings, total](benchmark::State& state) {
    CComplexPt g;
    for (auto _ : state) {
      int ok = 0;
      for (std::string& s : *strings) ok += g.JsonToComplexPt(&s[0]);
      if (ok != static_cast<int>(strings->size())) {
        state.SkipWithError("JsonToComplexPt failed");
        break;
      }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
  };
  const std::string op = "JsonToComplexPt 1 MB geometry strings vs EVP_DecodeBlock";
  Note("geometry strings: " + std::to_string(strings->size()) + " strings, " +
       std::to_string(total) + " bytes");
#if TESSEL_BENCH_HAVE_OPENSSL
  // Plain Base64 text of the same length (whole groups of four).
  auto b64 = std::make_shared<std::string>();
  {
    std::vector<unsigned char> raw = RandomBytes(total / 4 * 3, 9);
    b64->resize(total / 4 * 4 + 1);
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&(*b64)[0]), raw.data(),
                    static_cast<int>(raw.size()));
    b64->resize(total / 4 * 4);
  }
  Body peer = [b64](benchmark::State& state) {
    std::vector<unsigned char> out(b64->size());
    for (auto _ : state) {
      int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(b64->data()),
                              static_cast<int>(b64->size()));
      benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b64->size()));
  };
  AddRow(op, ours, peer, 1.5);
#else
  AddRowWithoutPeer(op, ours, 1.5, "OpenSSL (libssl-dev) not found");
#endif
}

}  // namespace

void RegisterSpatialBenchmarks() {
  AddLineRows(MakeLine("random walk", RandomWalk(kLinePoints, 12)), 0.5);
  std::string why;
  std::vector<_VPoint> border = BorderLine(kLinePoints, &why);
  if (!border.empty()) {
    AddLineRows(MakeLine("border", border), 0.4);
  } else {
    Note("border rows left out: " + why);
  }
  AddZigzagRow();
  AddGeometryStringRow();
}

}  // namespace bench
