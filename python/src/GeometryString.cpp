/*
 * Turns geometry strings into plain Geometry values and back. Reading trims blanks, checks the
 * syntax and only then runs the library decoder, whose type, bounds and points are copied out.
 * Writing checks type and point counts first, then fills a CComplexPt part by part and converts
 * its text to UTF-8.
 */
#include "GeometryString.h"

#include <cmath>
#include <stdexcept>

#include "GeoStringCheck.h"
#include "TextIo.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VString.h"

namespace tessel_python {
namespace {

using _mirvo_vi::CComplexPt;
using _mirvo_vi::_VPoint;
using Array = _mirvo_vi::CVArray<_VPoint, _VPoint>;

}  // namespace

Geometry ReadGeometryString(std::string_view raw) {
  const std::string_view text = tessel_tool::TrimBlanks(raw);
  // The trimmed view points into raw, so this difference is the number of blanks cut in front.
  // With two leading spaces, a fault at offset 5 of text is reported as 7.
  const size_t lead = text.empty() ? 0 : static_cast<size_t>(text.data() - raw.data());
  tessel_tool::GeoStringProblem problem;
  if (!tessel_tool::CheckGeometryString(text, &problem)) {
    throw std::invalid_argument("malformed geometry string at offset " +
                                std::to_string(lead + problem.offset) + ": " + problem.what);
  }
  // The copy is null-terminated, which a view into raw does not guarantee.
  std::string copy(text);
  CComplexPt g;
  if (g.JsonToComplexPt(copy.data()) != 1) {
    throw std::invalid_argument("malformed geometry string (the decoder refused it)");
  }
  Geometry out;
  out.type = g.GetType();
  out.rect = g.GetMBR();
  for (int i = 0; i < g.GetPartSize(); ++i) {
    const CComplexPt::Part* part = g.GetPart(i);
    std::vector<_VPoint> points(static_cast<size_t>(part->GetSize()));
    for (int j = 0; j < part->GetSize(); ++j) points[static_cast<size_t>(j)] = (*part)[j];
    out.parts.push_back(std::move(points));
  }
  return out;
}

std::string WriteGeometryString(const Geometry& g) {
  size_t points = 0;
  for (const auto& part : g.parts) points += part.size();
  if (g.type == 1 && (g.parts.size() != 1 || points != 1)) {
    throw std::invalid_argument("a point geometry string holds exactly one point");
  }
  if (g.type != 1 && g.type != 2 && g.type != 3) {
    throw std::invalid_argument("a geometry string holds a point, lines or polygons");
  }
  if (points == 0) throw std::invalid_argument("nothing to encode, the geometry has no points");
  CComplexPt c;
  for (const auto& part : g.parts) {
    Array arr;
    arr.SetSize(static_cast<int>(part.size()));
    if (arr.GetSize() != static_cast<int>(part.size())) throw std::bad_alloc();
    for (size_t j = 0; j < part.size(); ++j) arr[static_cast<int>(j)] = part[j];
    // The stored part is measured again, so that one copied short is never encoded.
    if (c.AddPart(&arr) == 0 || c.GetPartContentSize(c.GetPartSize() - 1) != arr.GetSize()) {
      throw std::bad_alloc();
    }
  }
  c.SetType(g.type);
  c.SetMBR(g.rect);
  _mirvo_vi::CVString out;
  if (c.ComplexPtToJson(&out) < 0) throw std::invalid_argument("the geometry string could not be written");
  return tessel_tool::ToUtf8(out);
}

int ToHundredths(double v, const std::string& what) {
  // 116.404 becomes 11640.4 and then 11640. The negated test below also catches NaN, and it must
  // precede the cast, which is undefined for values that int cannot hold.
  const double s = std::round(v * 100.0);
  if (!(s >= -2147483648.0 && s <= 2147483647.0)) {
    throw std::invalid_argument(what + ": coordinate out of range (at most +/-21474836.47)");
  }
  return static_cast<int>(s);
}

}  // namespace tessel_python
