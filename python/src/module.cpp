// tessel._tessel: the Python bindings (pybind11). Thin: argument checks and
// conversion between numpy arrays / Python values and the plain C++ of
// ConvertArrays, GeometryString and the tool's modules (tools/tessel:
// ClipPieces, SimplifyLines, Region, CoordSystems); the package's Python
// modules (tessel/*.py) build the public functions on top.
//
// Errors become Python exceptions: std::invalid_argument -> ValueError,
// std::bad_alloc -> MemoryError (pybind11's translation). Array work runs
// with the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ClipPieces.h"
#include "ConvertArrays.h"
#include "CoordSystems.h"
#include "GeoGrid.h"
#include "GeometryString.h"
#include "SimplifyLines.h"

namespace py = pybind11;

namespace tessel_python {
namespace {

using tessel_tool::CoordSystem;
using _mirvo_vi::_VDPoint;
using _mirvo_vi::_VPoint;
using _mirvo_vi::tagMBR;
using tessel_tool::CoordUnits;
using tessel_tool::DLine;
using Line = std::vector<_VPoint>;
using InArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Parts = std::vector<py::array_t<double, py::array::c_style | py::array::forcecast>>;

// Reads s only after ParseCoordSystem has reported success; the error lists the accepted names.
CoordSystem SystemArg(const std::string& name) {
  CoordSystem s;
  if (!tessel_tool::ParseCoordSystem(name, &s)) {
    throw std::invalid_argument("unknown coordinate system '" + name + "' (expected " +
                                tessel_tool::CoordSystemList() + ")");
  }
  return s;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale, so messages show 181.5 and not a padded or rounded form. The buffer is
// ample for that form.
std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Follows Python's tuple notation, including the trailing comma for one dimension: (3,) for a
// vector, (2, 3) for a matrix and () for a scalar.
std::string ShapeText(const std::vector<py::ssize_t>& shape) {
  std::string text = "(";
  for (size_t d = 0; d < shape.size(); ++d) text += (d ? ", " : "") + std::to_string(shape[d]);
  return text + (shape.size() == 1 ? ",)" : ")");
}

// Translates a position in the flat data back to the caller's index. A scalar has no index, and a
// vector needs only the number itself.
std::string IndexText(size_t flat, const std::vector<py::ssize_t>& shape) {
  if (shape.empty()) return "";
  if (shape.size() == 1) return " at index " + std::to_string(flat);
  std::vector<size_t> at(shape.size());
  // Peels off the last dimension first, which is right because InArray forces row-major order. For
  // flat 5 in shape (2, 3): 5 % 3 = 2 and 5 / 3 = 1, then 1 % 2 = 1, giving (1, 2). No dimension
  // is zero here, as a bad point exists only in a non-empty array.
  for (size_t d = shape.size(); d-- > 0;) {
    at[d] = flat % static_cast<size_t>(shape[d]);
    flat /= static_cast<size_t>(shape[d]);
  }
  std::string text = " at index (";
  for (size_t d = 0; d < at.size(); ++d) text += (d ? ", " : "") + std::to_string(at[d]);
  return text + ")";
}

std::string BadPointText(const BadPoint& b, bool degrees, const std::vector<py::ssize_t>& shape) {
  // Metre systems call their coordinates x and y. They have no range rule in ConvertPoints, so the
  // range texts below are reached for degree systems alone.
  const char* name = degrees ? (b.latitude ? "latitude" : "longitude") : (b.latitude ? "y" : "x");
  std::string text = std::string(name) + " " + Number(b.value) + IndexText(b.index, shape);
  if (b.kind == BadKind::kNotFinite) return text + " is not a finite number";
  return text + (b.latitude ? " is outside -90..90" : " is outside -180..180");
}

// Accepts arrays of any shape as long as both agree, and returns results in that same shape. The
// work itself sees only flat pointers and a count.
std::tuple<py::array_t<double>, py::array_t<double>> Convert(const InArray& lon, const InArray& lat,
                                                               const std::string& src,
                                                               const std::string& dst, int threads) {
  const CoordSystem from = SystemArg(src);
  const CoordSystem to = SystemArg(dst);
  std::vector<py::ssize_t> shape(lon.shape(), lon.shape() + lon.ndim());
  const std::vector<py::ssize_t> latShape(lat.shape(), lat.shape() + lat.ndim());
  // Whole shapes are compared, not just sizes: (2, 3) and (3, 2) hold six values each but would
  // pair the wrong points.
  if (shape != latShape) {
    throw std::invalid_argument("lon and lat differ in shape (" + ShapeText(shape) + " and " +
                                ShapeText(latShape) + ")");
  }
  py::array_t<double> outLon(shape);
  py::array_t<double> outLat(shape);
  const size_t n = static_cast<size_t>(lon.size());
  // Pointers are fetched before the lock is released, because the array accessors work on Python
  // objects. The argument references and the local arrays keep the memory alive until the workers
  // are done.
  const double* x = lon.data();
  const double* y = lat.data();
  double* ox = outLon.mutable_data();
  double* oy = outLat.mutable_data();
  BadPoint bad;
  {
    py::gil_scoped_release release;
    bad = ConvertPoints(from, to, x, y, ox, oy, n, threads);
  }
  // By now the lock is held again. ConvertPoints fills the outputs for the good points even when
  // one is bad, but a single bad point discards them all here.
  if (bad.kind != BadKind::kNone) {
    throw std::invalid_argument(BadPointText(bad, from != CoordSystem::kMv09mc, shape));
  }
  return {outLon, outLat};
}

// The system of the input selects the shift: wgs84 asks about the step to GCJ-02, gcj02 about the
// step to MV-09. Both are degree systems, hence the fixed true passed to BadPointText.
py::tuple Region(const InArray& lon, const InArray& lat, const std::string& system, int threads) {
  const CoordSystem s = SystemArg(system);
  if (s != CoordSystem::kWgs84 && s != CoordSystem::kGcj02) {
    throw std::invalid_argument("region rules hold for wgs84 points (the GCJ-02 shift) and gcj02 "
                                "points (the MV-09 distortion), not " +
                                std::string(tessel_tool::CoordSystemName(s)));
  }
  std::vector<py::ssize_t> shape(lon.shape(), lon.shape() + lon.ndim());
  const std::vector<py::ssize_t> latShape(lat.shape(), lat.shape() + lat.ndim());
  if (shape != latShape) {
    throw std::invalid_argument("lon and lat differ in shape (" + ShapeText(shape) + " and " +
                                ShapeText(latShape) + ")");
  }
  py::array_t<int8_t> rule(shape);
  py::array_t<double> fraction(shape), applied(shape), full(shape), border(shape);
  // The initializers follow the field order of RegionArrays. Four of the fields are double
  // pointers, so a swapped pair would compile and silently exchange results.
  const RegionArrays out{rule.mutable_data(), fraction.mutable_data(), applied.mutable_data(),
                         full.mutable_data(), border.mutable_data()};
  const size_t n = static_cast<size_t>(lon.size());
  const double* x = lon.data();
  const double* y = lat.data();
  BadPoint bad;
  {
    py::gil_scoped_release release;
    bad = WherePoints(s == CoordSystem::kWgs84 ? RegionShift::kGcj : RegionShift::kMv, x, y, n, out,
                      threads);
  }
  if (bad.kind != BadKind::kNone) throw std::invalid_argument(BadPointText(bad, true, shape));
  // Python receives these by position, so the order is part of the interface.
  return py::make_tuple(rule, fraction, applied, full, border);
}

// Document lines as (n, 2) float arrays <-> the tool's DLine.
CoordUnits UnitsArg(bool metres) { return metres ? CoordUnits::kMetres : CoordUnits::kDegrees; }

DLine DLineOf(const InArray& a, CoordUnits units, const std::string& what) {
  if (a.size() != 0 && (a.ndim() != 2 || a.shape(1) != 2)) {
    throw std::invalid_argument(what + ": positions must be pairs (x, y)");
  }
  DLine line(static_cast<size_t>(a.ndim() == 2 ? a.shape(0) : 0));
  const double* d = a.data();
  for (size_t i = 0; i < line.size(); ++i) {
    const double x = d[2 * i], y = d[2 * i + 1];
    // Written as a negated range test so that NaN fails it too. Metres are not checked here, so a
    // metre value such as 12958000 passes with metres set and throws without it. For metres,
    // callers rely on the status the tool returns.
    if (units == CoordUnits::kDegrees && !(x >= -180.0 && x <= 180.0 && y >= -90.0 && y <= 90.0)) {
      throw std::invalid_argument(what + "[" + std::to_string(i) +
                                  "]: not longitude/latitude degrees (beyond +/-180, +/-90); for "
                                  "mv09mc metres say system=\"mv09mc\"");
    }
    line[i] = _VDPoint{x, y};
  }
  return line;
}

// An empty line gives shape (0, 2), so Python code can index the two columns without a special
// case.
py::array_t<double> ArrayOf(const DLine& line) {
  py::array_t<double> a(std::vector<py::ssize_t>{static_cast<py::ssize_t>(line.size()), 2});
  double* d = a.mutable_data();
  for (size_t i = 0; i < line.size(); ++i) {
    d[2 * i] = line[i].x;
    d[2 * i + 1] = line[i].y;
  }
  return a;
}

// The message spells out 1-22, so it has to change together with the two constants.
double LevelTolerance(int level) {
  if (level < tessel_tool::kMinSimplifyLevel || level > tessel_tool::kMaxSimplifyLevel) {
    throw std::invalid_argument("level " + std::to_string(level) + " is outside 1-22");
  }
  return tessel_tool::LevelTolerance(level);
}

py::array_t<double> SimplifyPositions(const InArray& positions, double tolerance, bool metres,
                                      const std::string& what) {
  // NaN fails the negated comparison and infinity fails isfinite. The tolerance is in metres even
  // when the positions are degrees.
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) {
    throw std::invalid_argument("the tolerance must be a positive number of metres");
  }
  const CoordUnits units = UnitsArg(metres);
  const DLine line = DLineOf(positions, units, what);
  DLine kept;
  tessel_tool::SimplifyStatus status;
  {
    // Only the C++ values line, kept and status are touched while the lock is released; reading
    // the numpy input came before, and building the result or an exception comes after.
    py::gil_scoped_release release;
    status = tessel_tool::SimplifyLine(line, tolerance, units, &kept);
  }
  if (status == tessel_tool::SimplifyStatus::kOutOfRange) {
    throw std::invalid_argument(what + ": coordinates too large to simplify");
  }
  if (status == tessel_tool::SimplifyStatus::kNoMemory) throw std::bad_alloc();
  return ArrayOf(kept);
}

tessel_tool::ClipRect ClipRectArg(const std::vector<double>& r) {
  if (r.size() != 4) throw std::invalid_argument("rect must be 4 numbers (xmin, ymin, xmax, ymax)");
  // This has to come before the order test below: comparisons with NaN are false, so a NaN edge
  // would pass there. Equal edges are accepted, which allows a rect of zero width or height.
  for (double v : r) {
    if (!std::isfinite(v)) throw std::invalid_argument("rect must be finite numbers");
  }
  if (r[0] > r[2] || r[1] > r[3]) throw std::invalid_argument("rect has xmin > xmax or ymin > ymax");
  return tessel_tool::ClipRect{r[0], r[1], r[2], r[3]};
}

// Returns normally for every status not named here, so a new failure status in ClipStatus needs
// its own branch or it would count as success.
void ClipFail(tessel_tool::ClipStatus s, const std::string& what) {
  if (s == tessel_tool::ClipStatus::kOutOfRange) {
    throw std::invalid_argument(what + ": coordinate out of range for clipping");
  }
  if (s == tessel_tool::ClipStatus::kTooShort) {
    throw std::invalid_argument(what + ": the line cannot be clipped (a line needs two points)");
  }
  if (s == tessel_tool::ClipStatus::kNoMemory) throw std::bad_alloc();
}

py::list ClipLinePositions(const InArray& positions, const std::vector<double>& rect, bool metres,
                           const std::string& what) {
  const CoordUnits units = UnitsArg(metres);
  const tessel_tool::ClipRect r = ClipRectArg(rect);
  const DLine line = DLineOf(positions, units, what);
  std::vector<DLine> pieces;
  // ClipFail throws on failure, so pieces is read only after a successful clip. A bad rect is
  // reported ahead of bad positions, because it is parsed first.
  ClipFail(tessel_tool::ClipLine(line, r, units, &pieces), what);
  py::list out;
  for (const DLine& piece : pieces) out.append(ArrayOf(piece));
  return out;
}

// Unlike line clipping, this gives one array and not a list; when no point is kept its shape is
// (0, 2).
py::array_t<double> ClipPointPositions(const InArray& positions, const std::vector<double>& rect,
                                       bool metres, const std::string& what) {
  const CoordUnits units = UnitsArg(metres);
  const tessel_tool::ClipRect r = ClipRectArg(rect);
  DLine inside;
  ClipFail(tessel_tool::ClipPoints(DLineOf(positions, units, what), r, units, &inside), what);
  return ArrayOf(inside);
}

// Geometry-string parts as (n, 2) float arrays of coordinates <-> lines in hundredths.
std::vector<Line> LinesOf(const Parts& parts, const std::string& what) {
  std::vector<Line> lines;
  lines.reserve(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto& a = parts[i];
    // Builds the path shown in errors: with "coordinates" as what, the fifth point of the second
    // part is named coordinates[1][4].
    const std::string at = what + "[" + std::to_string(i) + "]";
    if (a.size() != 0 && (a.ndim() != 2 || a.shape(1) != 2)) {
      throw std::invalid_argument(at + ": positions must be pairs (x, y)");
    }
    Line line(static_cast<size_t>(a.ndim() == 2 ? a.shape(0) : 0));
    const double* d = a.data();
    for (size_t j = 0; j < line.size(); ++j) {
      const std::string pos = at + "[" + std::to_string(j) + "]";
      // Braced initializers are evaluated left to right, so a bad x is reported before a bad y.
      // The only limit is the 32-bit hundredths range; degree bounds are not tested.
      line[j] = _VPoint{ToHundredths(d[2 * j], pos), ToHundredths(d[2 * j + 1], pos)};
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

py::list PartsOf(const std::vector<Line>& lines) {
  py::list out;
  for (const Line& line : lines) {
    py::array_t<double> a(std::vector<py::ssize_t>{static_cast<py::ssize_t>(line.size()), 2});
    double* d = a.mutable_data();
    for (size_t j = 0; j < line.size(); ++j) {
      // The divisor is a double on purpose: 11640 / 100.0 gives 116.4, while integer division
      // would drop the hundredths.
      d[2 * j] = line[j].x / 100.0;
      d[2 * j + 1] = line[j].y / 100.0;
    }
    out.append(a);
  }
  return out;
}

// The edges go through the same rounding as the coordinates, so both lie on one grid; an edge that
// is NaN, infinite or too large throws with what in the message.
tagMBR RectArg(const std::vector<double>& r, const std::string& what) {
  if (r.size() != 4) throw std::invalid_argument(what + " must be 4 numbers (xmin, ymin, xmax, ymax)");
  return tagMBR{ToHundredths(r[0], what), ToHundredths(r[1], what), ToHundredths(r[2], what),
                ToHundredths(r[3], what)};
}

// The rect is the one the decoder reports, not one computed from the points, so it can differ from
// their actual extent.
py::tuple Decode(const std::string& text) {
  const Geometry g = ReadGeometryString(text);
  const py::tuple rect = py::make_tuple(g.rect.xmin / 100.0, g.rect.ymin / 100.0,
                                        g.rect.xmax / 100.0, g.rect.ymax / 100.0);
  return py::make_tuple(g.type, rect, PartsOf(g.parts));
}

std::string Encode(int type, const Parts& parts, const std::optional<std::vector<double>>& bbox) {
  Geometry g;
  g.type = type;
  g.parts = LinesOf(parts, "coordinates");
  // A given bbox is written as it stands, without comparing it to the points. Otherwise the box is
  // computed from the rounded points, so it matches what is encoded.
  if (bbox) {
    g.rect = RectArg(*bbox, "bbox");
  } else {
    bool first = true;
    for (const Line& line : g.parts) {
      for (const _VPoint& p : line) {
        // Starting from the first point keeps the zero rect of a new Geometry from pulling the box
        // to the origin. Points (100, 200) and (300, 50) give 100, 50, 300, 200. With no points
        // the rect stays zero, but WriteGeometryString then throws.
        if (first) g.rect = tagMBR{p.x, p.y, p.x, p.y};
        first = false;
        g.rect.xmin = std::min(g.rect.xmin, p.x);
        g.rect.ymin = std::min(g.rect.ymin, p.y);
        g.rect.xmax = std::max(g.rect.xmax, p.x);
        g.rect.ymax = std::max(g.rect.ymax, p.y);
      }
    }
  }
  return WriteGeometryString(g);
}

}  // namespace
}  // namespace tessel_python

// The name given here must match the file name of the extension, or Python cannot import it.
PYBIND11_MODULE(_tessel, m) {
  using namespace tessel_python;
  m.doc() = "Native core of the tessel package (use the functions of tessel, not these).";
  // A threads value of 0 leaves the number of workers to ChooseThreads.
  m.def("convert", &Convert, py::arg("lon"), py::arg("lat"), py::arg("src"), py::arg("dst"),
        py::arg("threads") = 0);
  m.def("threads_for", &ChooseThreads, py::arg("n"), py::arg("requested") = 0);
  // These names are written out separately from the tool's CoordSystemList, so a system added
  // there must be added here too.
  m.def("systems", [] {
    return std::vector<std::string>{"wgs84", "gcj02", "mv09ll", "mv09mc"};
  });
  m.def("decode", &Decode, py::arg("text"));
  // None for bbox arrives as an empty optional, which makes Encode compute the box.
  m.def("encode", &Encode, py::arg("type"), py::arg("parts"), py::arg("bbox") = py::none());
  m.def("region", &Region, py::arg("lon"), py::arg("lat"), py::arg("system"), py::arg("threads") = 0);
  // Binds the wrapper above with its range check, not the tool's function of the same name.
  m.def("level_tolerance", &LevelTolerance, py::arg("level"));
  m.def("simplify_line", &SimplifyPositions, py::arg("positions"), py::arg("tolerance"),
        py::arg("metres"), py::arg("what"));
  m.def("clip_line", &ClipLinePositions, py::arg("positions"), py::arg("rect"), py::arg("metres"),
        py::arg("what"));
  m.def("clip_points", &ClipPointPositions, py::arg("positions"), py::arg("rect"),
        py::arg("metres"), py::arg("what"));
}
