// tessel._tessel: the Python bindings (pybind11). Thin: argument checks and
// conversion between numpy arrays / Python values and the plain C++ of
// ConvertArrays, GeometryString and GeometryOps; the package's Python
// modules (tessel/*.py) build the public functions on top.
//
// Errors become Python exceptions: std::invalid_argument -> ValueError,
// std::bad_alloc -> MemoryError (pybind11's translation). Array work runs
// with the interpreter lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ConvertArrays.h"
#include "CoordSystems.h"
#include "GeometryOps.h"
#include "GeometryString.h"

namespace py = pybind11;

namespace tessel_python {
namespace {

using tessel_tool::CoordSystem;
using _mirvo_vi::_VPoint;
using _mirvo_vi::tagMBR;
using InArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Parts = std::vector<py::array_t<double, py::array::c_style | py::array::forcecast>>;

CoordSystem SystemArg(const std::string& name) {
  CoordSystem s;
  if (!tessel_tool::ParseCoordSystem(name, &s)) {
    throw std::invalid_argument("unknown coordinate system '" + name + "' (expected " +
                                tessel_tool::CoordSystemList() + ")");
  }
  return s;
}

std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string ShapeText(const std::vector<py::ssize_t>& shape) {
  std::string text = "(";
  for (size_t d = 0; d < shape.size(); ++d) text += (d ? ", " : "") + std::to_string(shape[d]);
  return text + (shape.size() == 1 ? ",)" : ")");
}

std::string IndexText(size_t flat, const std::vector<py::ssize_t>& shape) {
  if (shape.empty()) return "";
  if (shape.size() == 1) return " at index " + std::to_string(flat);
  std::vector<size_t> at(shape.size());
  for (size_t d = shape.size(); d-- > 0;) {
    at[d] = flat % static_cast<size_t>(shape[d]);
    flat /= static_cast<size_t>(shape[d]);
  }
  std::string text = " at index (";
  for (size_t d = 0; d < at.size(); ++d) text += (d ? ", " : "") + std::to_string(at[d]);
  return text + ")";
}

std::string BadPointText(const BadPoint& b, bool degrees, const std::vector<py::ssize_t>& shape) {
  const char* name = degrees ? (b.latitude ? "latitude" : "longitude") : (b.latitude ? "y" : "x");
  std::string text = std::string(name) + " " + Number(b.value) + IndexText(b.index, shape);
  if (b.kind == BadKind::kNotFinite) return text + " is not a finite number";
  return text + (b.latitude ? " is outside -90..90" : " is outside -180..180");
}

std::tuple<py::array_t<double>, py::array_t<double>> Convert(const InArray& lon, const InArray& lat,
                                                               const std::string& src,
                                                               const std::string& dst, int threads) {
  const CoordSystem from = SystemArg(src);
  const CoordSystem to = SystemArg(dst);
  std::vector<py::ssize_t> shape(lon.shape(), lon.shape() + lon.ndim());
  const std::vector<py::ssize_t> latShape(lat.shape(), lat.shape() + lat.ndim());
  if (shape != latShape) {
    throw std::invalid_argument("lon and lat differ in shape (" + ShapeText(shape) + " and " +
                                ShapeText(latShape) + ")");
  }
  py::array_t<double> outLon(shape);
  py::array_t<double> outLat(shape);
  const size_t n = static_cast<size_t>(lon.size());
  const double* x = lon.data();
  const double* y = lat.data();
  double* ox = outLon.mutable_data();
  double* oy = outLat.mutable_data();
  BadPoint bad;
  {
    py::gil_scoped_release release;
    bad = ConvertPoints(from, to, x, y, ox, oy, n, threads);
  }
  if (bad.kind != BadKind::kNone) {
    throw std::invalid_argument(BadPointText(bad, from != CoordSystem::kMv09mc, shape));
  }
  return {outLon, outLat};
}

// Parts as (n, 2) float arrays of coordinates <-> lines in hundredths.
std::vector<Line> LinesOf(const Parts& parts, const std::string& what) {
  std::vector<Line> lines;
  lines.reserve(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto& a = parts[i];
    const std::string at = what + "[" + std::to_string(i) + "]";
    if (a.size() != 0 && (a.ndim() != 2 || a.shape(1) != 2)) {
      throw std::invalid_argument(at + ": positions must be pairs (x, y)");
    }
    Line line(static_cast<size_t>(a.ndim() == 2 ? a.shape(0) : 0));
    const double* d = a.data();
    for (size_t j = 0; j < line.size(); ++j) {
      const std::string pos = at + "[" + std::to_string(j) + "]";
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
      d[2 * j] = line[j].x / 100.0;
      d[2 * j + 1] = line[j].y / 100.0;
    }
    out.append(a);
  }
  return out;
}

tagMBR RectArg(const std::vector<double>& r, const std::string& what) {
  if (r.size() != 4) throw std::invalid_argument(what + " must be 4 numbers (xmin, ymin, xmax, ymax)");
  return tagMBR{ToHundredths(r[0], what), ToHundredths(r[1], what), ToHundredths(r[2], what),
                ToHundredths(r[3], what)};
}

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
  if (bbox) {
    g.rect = RectArg(*bbox, "bbox");
  } else {
    bool first = true;
    for (const Line& line : g.parts) {
      for (const _VPoint& p : line) {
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

py::list Simplify(const Parts& parts, int level) {
  std::vector<Line> lines = LinesOf(parts, "coordinates");
  for (Line& line : lines) line = SimplifyLine(line, level);
  return PartsOf(lines);
}

py::list Clip(const Parts& parts, const std::vector<double>& rect, bool points) {
  const tagMBR r = RectArg(rect, "rect");
  if (r.xmin > r.xmax || r.ymin > r.ymax) throw std::invalid_argument("rect has xmin > xmax or ymin > ymax");
  const std::vector<Line> lines = LinesOf(parts, "coordinates");
  return PartsOf(points ? ClipPoints(lines, r) : ClipLines(lines, r));
}

}  // namespace
}  // namespace tessel_python

PYBIND11_MODULE(_tessel, m) {
  using namespace tessel_python;
  m.doc() = "Native core of the tessel package (use the functions of tessel, not these).";
  m.def("convert", &Convert, py::arg("lon"), py::arg("lat"), py::arg("src"), py::arg("dst"),
        py::arg("threads") = 0);
  m.def("threads_for", &ChooseThreads, py::arg("n"), py::arg("requested") = 0);
  m.def("systems", [] {
    return std::vector<std::string>{"wgs84", "gcj02", "mv09ll", "mv09mc"};
  });
  m.def("decode", &Decode, py::arg("text"));
  m.def("encode", &Encode, py::arg("type"), py::arg("parts"), py::arg("bbox") = py::none());
  m.def("simplify", &Simplify, py::arg("parts"), py::arg("level"));
  m.def("clip", &Clip, py::arg("parts"), py::arg("rect"), py::arg("points"));
  m.def("check_geometry_string", [](const std::string& text) {
    std::string what;
    const long at = CheckGeometryString(text, &what);
    return py::make_tuple(at, what);
  });
}
