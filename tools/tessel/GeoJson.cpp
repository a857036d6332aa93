/*
 * Turns JSON text into a tree, walks and checks its geometries, recomputes its boxes and writes it
 * back as text. Nesting is measured on the raw text first, because the parser and the walks that
 * follow recurse without a limit of their own. The walk hands each geometry to a callback together
 * with a path for messages, and a geometry has to pass the coordinate check before its positions
 * are visited, since that visit tests nothing. Callbacks may change positions in place, so boxes
 * are computed after them. No state is kept between calls.
 */
#include "GeoJson.h"

#include <algorithm>
#include <cmath>

#include "ExitCodes.h"
#include "Numbers.h"

namespace tessel_tool {
namespace {

constexpr int kMaxNesting = 256;  // MultiPolygon positions need 5 levels

// Starts inside out (minimum +infinity, maximum -infinity), so the first point added sets all four
// sides and a box without points is recognised as empty.
struct Bounds {
  double xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
  bool empty() const { return !(xmin <= xmax); }
  void Add(double x, double y) {
    xmin = std::min(xmin, x);
    ymin = std::min(ymin, y);
    xmax = std::max(xmax, x);
    ymax = std::max(ymax, y);
  }
  void Add(const Bounds& o) {
    // Without this return, the infinite corners of an empty box would stretch this one to infinity
    // on every side.
    if (o.empty()) return;
    Add(o.xmin, o.ymin);
    Add(o.xmax, o.ymax);
  }
};

// Nesting depth of "coordinates" per geometry type; -1 for an unknown type.
int DepthOf(const std::string& type) {
  if (type == "Point") return 0;
  if (type == "MultiPoint" || type == "LineString") return 1;
  if (type == "MultiLineString" || type == "Polygon") return 2;
  if (type == "MultiPolygon") return 3;
  return -1;
}

// The subject of a message: the path, or "the document" for the top.
std::string Subject(const std::string& path) { return path.empty() ? "the document" : path; }

// The object test comes first so that a null, number or array gets a clear message naming its
// path. The text itself isn't judged here; callers compare it.
std::string TypeOf(const Json& obj, const std::string& path) {
  if (!obj.is_object()) throw BadInput("malformed GeoJSON: " + Subject(path) + " is not an object");
  auto it = obj.find("type");
  if (it == obj.end() || !it->is_string()) {
    throw BadInput("malformed GeoJSON: " + Subject(path) + " has no \"type\" text");
  }
  return it->get<std::string>();
}

// Elements after the second, such as a height, are allowed and not looked at.
bool IsPosition(const Json& p) {
  return p.is_array() && p.size() >= 2 && p[0].is_number() && p[1].is_number();
}

// Counts `depth` down to 0, where a position must stand, and extends the path on the way: in a
// Polygon (depth 2) the fourth point of the first ring is reported as "coordinates[0][3]" below
// the geometry's path. An empty array passes at any level above the position.
void CheckLevel(const Json& node, int depth, const std::string& path) {
  if (depth == 0) {
    if (!IsPosition(node)) {
      throw BadInput("malformed GeoJSON: " + path + " is not a position [x, y]");
    }
    return;
  }
  if (!node.is_array()) throw BadInput("malformed GeoJSON: " + path + " is not an array");
  for (size_t i = 0; i < node.size(); ++i) {
    CheckLevel(node[i], depth - 1, path + "[" + std::to_string(i) + "]");
  }
}

// Same descent as CheckLevel but without its tests, so the node must have passed that check with
// the same depth. `visit` gets a reference into the tree and can change the position in place.
void VisitLevel(Json& node, int depth, const std::function<void(Json&)>& visit) {
  if (depth == 0) {
    visit(node);
    return;
  }
  for (Json& child : node) VisitLevel(child, depth - 1, visit);
}

void Walk(Json& obj, const std::string& path,
          const std::function<void(Json&, const std::string&)>& visit) {
  const std::string type = TypeOf(obj, path);
  if (type == "FeatureCollection") {
    auto it = obj.find("features");
    if (it == obj.end() || !it->is_array()) {
      throw BadInput("malformed GeoJSON: " + Subject(path) + " has no \"features\" array");
    }
    for (size_t i = 0; i < it->size(); ++i) {
      Json& feature = (*it)[i];
      const std::string at = path + (path.empty() ? "" : ".") + "features[" + std::to_string(i) + "]";
      // Tested before recursing because Walk itself would accept a bare geometry or a nested
      // collection here.
      if (TypeOf(feature, at) != "Feature") {
        throw BadInput("malformed GeoJSON: " + at + " is not a Feature");
      }
      Walk(feature, at, visit);
    }
  } else if (type == "Feature") {
    auto it = obj.find("geometry");
    if (it == obj.end()) {
      throw BadInput("malformed GeoJSON: " + Subject(path) + " has no \"geometry\"");
    }
    // A Feature may have no location; its null geometry is passed over, while a missing "geometry"
    // member is an error.
    if (it->is_null()) return;
    Walk(*it, path + (path.empty() ? "" : ".") + "geometry", visit);
  } else if (type == "GeometryCollection") {
    auto it = obj.find("geometries");
    if (it == obj.end() || !it->is_array()) {
      throw BadInput("malformed GeoJSON: " + Subject(path) + " has no \"geometries\" array");
    }
    for (size_t i = 0; i < it->size(); ++i) {
      Walk((*it)[i], path + (path.empty() ? "" : ".") + "geometries[" + std::to_string(i) + "]",
           visit);
    }
  } else if (DepthOf(type) >= 0) {
    visit(obj, path.empty() ? std::string("the geometry") : path);
  } else {
    throw BadInput("malformed GeoJSON: " + (path.empty() ? std::string("the document") : path) +
                   " has the unknown type \"" + type + "\"");
  }
}

Bounds SetBoxes(Json& obj);

// Needs no geometry type: it descends until an array starts with two numbers and takes that as a
// position. Empty arrays and other values give an empty box.
Bounds BoundsOfPositions(Json& node) {
  Bounds b;
  if (IsPosition(node)) {
    b.Add(node[0].get<double>(), node[1].get<double>());
  } else if (node.is_array()) {
    for (Json& child : node) b.Add(BoundsOfPositions(child));
  }
  return b;
}

// Replaces a box but never adds one, and leaves the old one when there are no positions to compute
// it from.
void StoreBox(Json& obj, const Bounds& b) {
  auto it = obj.find("bbox");
  if (it == obj.end() || !it->is_array() || b.empty()) return;
  Json& box = *it;
  if (box.size() == 6) {  // [xmin, ymin, zmin, xmax, ymax, zmax]: z stays
    box[0] = b.xmin;
    box[1] = b.ymin;
    box[3] = b.xmax;
    box[4] = b.ymax;
  } else {
    // An array of any other length, even an empty one, becomes a plain four-number box.
    box = Json::array({b.xmin, b.ymin, b.xmax, b.ymax});
  }
}

// Works from the bottom up: children store their own boxes first and return their bounds, which
// are merged into the parent's, so each position is read once. Members are found by name, without
// regard to "type".
Bounds SetBoxes(Json& obj) {
  Bounds b;
  // Reached for a null geometry, which adds nothing to its Feature's box.
  if (!obj.is_object()) return b;
  for (const char* member : {"features", "geometries"}) {
    auto it = obj.find(member);
    if (it != obj.end() && it->is_array()) {
      for (Json& child : *it) b.Add(SetBoxes(child));
    }
  }
  auto g = obj.find("geometry");
  if (g != obj.end()) b.Add(SetBoxes(*g));
  auto c = obj.find("coordinates");
  if (c != obj.end()) b.Add(BoundsOfPositions(*c));
  StoreBox(obj, b);
  return b;
}

// Deepest nesting of arrays and objects in a JSON text (strings skipped);
// stops counting once past the limit.
int NestingDepth(const std::string& text) {
  // For {"a":[[1]]} the depth rises to 3. Brackets need not match here, as the parser reports that
  // later.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string and brackets after it
        // are not counted.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > kMaxNesting) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Follows the tree itself instead of calling dump() on the whole, so that floating-point numbers
// at any depth go through AppendDouble. Numbers parsed as integers stay integers.
void WriteValue(const Json& v, std::string& out) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        // Wrapping the key as a JSON string gives it quotes and escapes.
        out += Json(it.key()).dump();
        out += ':';
        WriteValue(it.value(), out);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      for (size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ',';
        WriteValue(v[i], out);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float:
      AppendDouble(out, v.get<double>());
      break;
    default:  // strings, integers, booleans, null
      out += v.dump();
      break;
  }
}

}  // namespace

Json ParseGeoJson(const std::string& text) {
  // The walks over a document recurse along its nesting; a hostile document
  // nested a million levels deep must be refused, not overflow the stack.
  const int depth = NestingDepth(text);
  if (depth > kMaxNesting) {
    throw BadInput("malformed GeoJSON: nested deeper than " + std::to_string(kMaxNesting) +
                   " levels");
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ...";
    // also out_of_range.406 for a number beyond the double range.
    std::string what = e.what();
    const size_t close = what.find("] ");
    if (close != std::string::npos) what.erase(0, close + 2);
    throw BadInput("malformed GeoJSON: " + what);
  }
}

std::string WriteGeoJson(const Json& doc) {
  std::string out;
  WriteValue(doc, out);
  out += '\n';
  return out;
}

void ForEachGeometry(Json& doc, const std::function<void(Json&, const std::string&)>& visit) {
  Walk(doc, "", visit);
}

// Expects a geometry of a type DepthOf knows, as ForEachGeometry delivers; the countdown in
// CheckLevel can't start from -1.
int CheckCoordinates(Json& geometry, const std::string& path) {
  const int depth = DepthOf(TypeOf(geometry, path));
  auto it = geometry.find("coordinates");
  if (it == geometry.end()) throw BadInput("malformed GeoJSON: " + path + " has no \"coordinates\"");
  CheckLevel(*it, depth, path + ".coordinates");
  return depth;
}

// Call after CheckCoordinates: the members are read here without testing that they exist or have
// the right shape.
void ForEachPosition(Json& geometry, const std::function<void(Json&)>& visit) {
  VisitLevel(geometry["coordinates"], DepthOf(geometry["type"].get<std::string>()), visit);
}

// Call after the last change to positions. `bounds` is left untouched when the result is false.
bool UpdateBoundingBoxes(Json& doc, double* bounds) {
  const Bounds b = SetBoxes(doc);
  if (b.empty()) return false;
  if (bounds != nullptr) {
    bounds[0] = b.xmin;
    bounds[1] = b.ymin;
    bounds[2] = b.xmax;
    bounds[3] = b.ymax;
  }
  return true;
}

void StoreBoundingBox(Json& obj, const double* bounds) {
  Bounds b;
  b.Add(bounds[0], bounds[1]);
  b.Add(bounds[2], bounds[3]);
  StoreBox(obj, b);
}

void AppendJson(const Json& v, std::string& out) { WriteValue(v, out); }

void ForEachFeatureGeometry(Json& feature, const std::string& path,
                            const std::function<void(Json&, const std::string&)>& visit) {
  if (TypeOf(feature, path) != "Feature") {
    throw BadInput("malformed GeoJSON: " + path + " is not a Feature");
  }
  Walk(feature, path, visit);
}

// Also serves as a check of the whole document, since it throws at the first malformed geometry.
// Repeated points count each time: a closed triangle ring has 4.
size_t CountPositions(Json& doc) {
  size_t n = 0;
  ForEachGeometry(doc, [&n](Json& g, const std::string& path) {
    CheckCoordinates(g, path);
    ForEachPosition(g, [&n](Json&) { ++n; });
  });
  return n;
}

}  // namespace tessel_tool
