/*
 * Converts geometries between JSON coordinates and the library's integer hundredths, with vectors
 * of lines as the form in between. Reading checks the coordinates first, then turns positions into
 * lines, and from there either fills a complex point or hands the lines to the caller. Writing
 * goes back through the position builders, which divide by 100. LinesOf and SetLines belong
 * together: both walk the same geometry in the same order, so a line's index is all that ties it
 * to its place.
 */
#include "GeometryJson.h"

#include <algorithm>
#include <cmath>

#include "ExitCodes.h"

namespace tessel_tool {
namespace {

using _mirvo_vi::CComplexPt;
using _mirvo_vi::_VPoint;
using _mirvo_vi::tagMBR;
using Array = _mirvo_vi::CVArray<_VPoint, _VPoint>;

Json PositionOf(const _VPoint& p) { return Json::array({p.x / 100.0, p.y / 100.0}); }

Line PartLine(CComplexPt& g, int part) {
  Line line;
  // A missing part yields an empty line, so the output keeps one entry per part.
  const CComplexPt::Part* arr = g.GetPart(part);
  if (arr != nullptr) line = FromArray(*arr);
  return line;
}

Json RingOf(const Line& line) {
  Json ring = PositionsOf(line);
  // The empty test must come first, as front() and back() need an element. The ring (0,0),
  // (100,0), (100,100) gains a fourth position [0,0]; a ring of one point already ends where it
  // starts and stays as it is.
  if (!line.empty() && (line.front().x != line.back().x || line.front().y != line.back().y)) {
    ring.push_back(PositionOf(line.front()));
  }
  return ring;
}

// Reads elements 0 and 1 of each position without a test, so callers run CheckCoordinates
// beforehand. Further elements, such as an altitude, are dropped.
Line LineOfPositions(const Json& positions, const std::string& path) {
  Line line;
  line.reserve(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const std::string at = path + "[" + std::to_string(i) + "]";
    line.push_back(_VPoint{ToHundredths(positions[i][0].get<double>(), at),
                           ToHundredths(positions[i][1].get<double>(), at)});
  }
  return line;
}

void AddLine(CComplexPt* g, const Line& line) {
  Array arr;
  ToArray(line, &arr);
  // Comparing the stored size with the source as well turns a part that was added but only partly
  // copied into an error instead of a shortened geometry.
  if (g->AddPart(&arr) == 0 || g->GetPartContentSize(g->GetPartSize() - 1) != arr.GetSize()) {
    throw ToolError(kExitSoftware, "out of memory");
  }
}

const Json& SingleRing(const Json& polygon, const std::string& path) {
  if (polygon.size() != 1) {
    throw BadInput(path + ": a polygon with holes has no geometry-string form (one ring per polygon)");
  }
  return polygon[0];
}

}  // namespace

int ToHundredths(double v, const std::string& path) {
  const double s = std::round(v * 100.0);
  // Tested before the cast, because converting an out-of-range double to int is undefined; the
  // negated form also refuses NaN. For example, 21474836.47 becomes 2147483647 and passes, while
  // 21474836.48 becomes 2147483648 and throws.
  if (!(s >= -2147483648.0 && s <= 2147483647.0)) {
    throw BadInput(path + ": coordinate out of range (at most +/-21474836.47)");
  }
  return static_cast<int>(s);
}

Json PositionsOf(const Line& line) {
  Json positions = Json::array();
  for (const _VPoint& p : line) positions.push_back(PositionOf(p));
  return positions;
}

void ToArray(const Line& line, Array* arr) {
  arr->SetSize(static_cast<int>(line.size()));
  // Bounded by the array's own size, so if SetSize fell short nothing is written past its end; the
  // comparison after the loop then throws.
  for (int i = 0; i < arr->GetSize(); ++i) (*arr)[i] = line[static_cast<size_t>(i)];
  if (arr->GetSize() != static_cast<int>(line.size())) throw ToolError(kExitSoftware, "out of memory");
}

Line FromArray(const Array& arr) {
  Line line(static_cast<size_t>(arr.GetSize()));
  for (int i = 0; i < arr.GetSize(); ++i) line[static_cast<size_t>(i)] = arr[i];
  return line;
}

Json ComplexPtToGeoJson(CComplexPt& g) {
  const int type = g.GetType();
  const int parts = g.GetPartSize();
  Json out = Json::object();
  if (type == 1) {
    Line all;
    for (int i = 0; i < parts; ++i) {
      const Line line = PartLine(g, i);
      all.insert(all.end(), line.begin(), line.end());
    }
    // Only one part with exactly one point becomes a Point. No points at all gives a MultiPoint
    // with empty coordinates.
    if (parts == 1 && all.size() == 1) {
      out["type"] = "Point";
      out["coordinates"] = PositionOf(all[0]);
    } else {
      out["type"] = "MultiPoint";
      out["coordinates"] = PositionsOf(all);
    }
    return out;
  }
  if (type != 2 && type != 3) throw BadInput("the geometry string holds no geometry type");
  const tagMBR r = g.GetMBR();
  Json coordinates = Json::array();
  if (type == 2) {
    // Without parts the singular name is used with an empty coordinates array.
    out["type"] = parts == 1 || parts == 0 ? "LineString" : "MultiLineString";
    if (parts == 1) {
      coordinates = PositionsOf(PartLine(g, 0));
    } else {
      for (int i = 0; i < parts; ++i) coordinates.push_back(PositionsOf(PartLine(g, i)));
    }
  } else {
    out["type"] = parts == 1 || parts == 0 ? "Polygon" : "MultiPolygon";
    if (parts == 1) {
      coordinates.push_back(RingOf(PartLine(g, 0)));
    } else {
      // Every ring gets an array of its own, making it the outer ring of a separate polygon; no
      // part is written as a hole.
      for (int i = 0; i < parts; ++i) coordinates.push_back(Json::array({RingOf(PartLine(g, i))}));
    }
  }
  // Taken from the stored rectangle, not from the points written here.
  out["bbox"] = Json::array({r.xmin / 100.0, r.ymin / 100.0, r.xmax / 100.0, r.ymax / 100.0});
  out["coordinates"] = std::move(coordinates);
  return out;
}

void GeoJsonToComplexPt(Json& geometry, const std::string& path, CComplexPt* g) {
  CheckCoordinates(geometry, path);
  // Cleaned only after the check, so an exception there leaves *g as it was. Later ones leave it
  // cleaned, or, for a bad "bbox", with parts and type set but not the rectangle.
  g->Clean();
  const std::string type = geometry["type"].get<std::string>();
  const Json& c = geometry["coordinates"];
  const std::string at = path + ".coordinates";
  // All lines are converted before the first is added, so a coordinate out of range in the last
  // one does not leave some parts behind.
  std::vector<Line> lines;
  int kind = 0;
  if (type == "Point") {
    kind = 1;
    lines.push_back(Line{_VPoint{ToHundredths(c[0].get<double>(), at),
                                 ToHundredths(c[1].get<double>(), at)}});
  } else if (type == "LineString") {
    kind = 2;
    lines.push_back(LineOfPositions(c, at));
  } else if (type == "MultiLineString") {
    kind = 2;
    for (size_t i = 0; i < c.size(); ++i) {
      lines.push_back(LineOfPositions(c[i], at + "[" + std::to_string(i) + "]"));
    }
  } else if (type == "Polygon") {
    kind = 3;
    // Empty coordinates give a polygon type without parts; SingleRing would refuse them.
    if (!c.empty()) lines.push_back(LineOfPositions(SingleRing(c, path), at + "[0]"));
  } else if (type == "MultiPolygon") {
    kind = 3;
    for (size_t i = 0; i < c.size(); ++i) {
      const std::string p = at + "[" + std::to_string(i) + "]";
      lines.push_back(LineOfPositions(SingleRing(c[i], p), p + "[0]"));
    }
  } else {
    throw BadInput(path + ": a geometry string holds one point, lines or polygons, not a " + type);
  }
  for (const Line& line : lines) AddLine(g, line);
  g->SetType(kind);

  tagMBR r = {0, 0, 0, 0};
  auto box = geometry.find("bbox");
  if (box != geometry.end()) {
    const Json& b = *box;
    const bool ok = b.is_array() && (b.size() == 4 || b.size() == 6) &&
                    std::all_of(b.begin(), b.end(), [](const Json& v) { return v.is_number(); });
    if (!ok) throw BadInput("malformed GeoJSON: " + path + ".bbox is not 4 numbers");
    // The maxima start halfway: with 4 numbers at indexes 2 and 3, with 6 (a height in each
    // corner) at 3 and 4. The box is used as given and not compared with the points.
    const size_t half = b.size() / 2;
    r.xmin = ToHundredths(b[0].get<double>(), path + ".bbox");
    r.ymin = ToHundredths(b[1].get<double>(), path + ".bbox");
    r.xmax = ToHundredths(b[half].get<double>(), path + ".bbox");
    r.ymax = ToHundredths(b[half + 1].get<double>(), path + ".bbox");
  } else {
    bool first = true;
    for (const Line& line : lines) {
      for (const _VPoint& p : line) {
        // The first point seeds the box; growing it from the zeros would stretch it to the origin.
        // Without points the zeros stay.
        if (first) {
          r = tagMBR{p.x, p.y, p.x, p.y};
          first = false;
        }
        r.xmin = std::min(r.xmin, p.x);
        r.ymin = std::min(r.ymin, p.y);
        r.xmax = std::max(r.xmax, p.x);
        r.ymax = std::max(r.ymax, p.y);
      }
    }
  }
  g->SetMBR(r);
}

std::vector<Line> LinesOf(Json& geometry, const std::string& path) {
  const int depth = CheckCoordinates(geometry, path);
  const Json& c = geometry["coordinates"];
  const std::string at = path + ".coordinates";
  std::vector<Line> lines;
  if (depth == 0) {
    // Wrapped as a list of one position, so a Point takes the same route as a line.
    lines.push_back(LineOfPositions(Json::array({c}), at));
  } else if (depth == 1) {
    lines.push_back(LineOfPositions(c, at));
  } else if (depth == 2) {
    for (size_t i = 0; i < c.size(); ++i) {
      lines.push_back(LineOfPositions(c[i], at + "[" + std::to_string(i) + "]"));
    }
  } else {
    for (size_t i = 0; i < c.size(); ++i) {
      for (size_t j = 0; j < c[i].size(); ++j) {
        lines.push_back(LineOfPositions(
            c[i][j], at + "[" + std::to_string(i) + "][" + std::to_string(j) + "]"));
      }
    }
  }
  return lines;
}

// Needs at least as many lines as LinesOf returned for this geometry, since the indexes are not
// checked; the number of points in a line may differ. Positions are written anew with two numbers,
// so altitudes are lost, and "bbox" is left untouched.
void SetLines(Json& geometry, const std::vector<Line>& lines) {
  Json& c = geometry["coordinates"];
  const std::string type = geometry["type"].get<std::string>();
  if (type == "Point") {
    c = lines[0].empty() ? Json::array() : PositionOf(lines[0][0]);
  } else if (type == "MultiPoint" || type == "LineString") {
    c = PositionsOf(lines[0]);
  } else if (type == "MultiLineString" || type == "Polygon") {
    for (size_t i = 0; i < c.size(); ++i) c[i] = PositionsOf(lines[i]);
  } else {
    // Runs on across polygons, matching the flat numbering of LinesOf; restarting it per polygon
    // would give later polygons the first one's rings.
    size_t k = 0;
    for (Json& polygon : c) {
      for (Json& ring : polygon) ring = PositionsOf(lines[k++]);
    }
  }
}

}  // namespace tessel_tool
