#include "GeometryString.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "TextIo.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VString.h"

namespace tessel_python {
namespace {

using _mirvo_vi::CComplexPt;
using _mirvo_vi::_VPoint;
using Array = _mirvo_vi::CVArray<_VPoint, _VPoint>;

constexpr size_t kPointToken = 13;   // '=' and six characters per coordinate
constexpr size_t kDiffToken = 8;     // four characters per coordinate
constexpr size_t kPointPiece = 15;   // '.', point token, ';'

bool InAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '+' || c == '/';
}

// Offset of the first character of text[at, at + len) outside the alphabet,
// or -1 (text.size() when the text ends before).
long BadToken(std::string_view text, size_t at, size_t len) {
  for (size_t i = at; i < at + len; ++i) {
    if (i >= text.size()) return static_cast<long>(text.size());
    if (!InAlphabet(text[i])) return static_cast<long>(i);
  }
  return -1;
}

long Fail(std::string* what, const char* message, long at) {
  if (what != nullptr) *what = message;
  return at;
}

// ".=" + 12 characters + ";" at `at`; -1 or the offset of the fault.
long CheckPointPiece(std::string_view text, size_t at, std::string* what) {
  if (at >= text.size()) return Fail(what, "a point piece is cut short", static_cast<long>(text.size()));
  if (text[at] != '.') return Fail(what, "expected '.' before a point", static_cast<long>(at));
  if (at + 1 >= text.size()) return Fail(what, "a point token is cut short", static_cast<long>(text.size()));
  if (text[at + 1] != '=') return Fail(what, "expected a point token ('=')", static_cast<long>(at + 1));
  const long bad = BadToken(text, at + 2, kPointToken - 1);
  if (bad >= 0) {
    return Fail(what, bad == static_cast<long>(text.size()) ? "a point token is cut short"
                                                             : "a character outside the token alphabet",
                bad);
  }
  const size_t end = at + 1 + kPointToken;
  if (end >= text.size()) return Fail(what, "a point piece lacks its closing ';'", static_cast<long>(text.size()));
  if (text[end] != ';') return Fail(what, "expected ';' after a point token", static_cast<long>(end));
  return -1;
}

long CheckBody(std::string_view text, size_t at, std::string* what) {
  if (at >= text.size()) return Fail(what, "the body is missing", static_cast<long>(text.size()));
  const char type = text[at];
  if (type != '.' && type != '-' && type != '*') {
    return Fail(what, "expected a geometry type ('.', '-' or '*')", static_cast<long>(at));
  }
  size_t i = at + 1;
  size_t partStart = i;
  int parts = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ';') {
      ++parts;
      partStart = ++i;
      continue;
    }
    const size_t len = c == '=' ? kPointToken : kDiffToken;
    const long bad = BadToken(text, c == '=' ? i + 1 : i, c == '=' ? len - 1 : len);
    if (bad == static_cast<long>(text.size())) {
      return Fail(what, "a token is cut short", bad);
    }
    if (bad >= 0) return Fail(what, "a character outside the token alphabet", bad);
    i += len;
  }
  if (partStart != text.size()) {
    return Fail(what, "the last part lacks its closing ';'", static_cast<long>(text.size()));
  }
  if (parts == 0) return Fail(what, "the body holds no part", static_cast<long>(text.size()));
  return -1;
}

}  // namespace

long CheckGeometryString(std::string_view text, std::string* what) {
  if (text.empty()) return Fail(what, "the geometry string is empty", 0);
  if (text.find('|') == std::string_view::npos) {
    const long bad = CheckPointPiece(text, 0, what);
    if (bad >= 0) return bad;
    if (text.size() > kPointPiece) {
      return Fail(what, "characters after the point", static_cast<long>(kPointPiece));
    }
    return -1;
  }
  for (size_t piece = 0; piece < 2; ++piece) {
    const size_t at = piece * (kPointPiece + 1);
    const long bad = CheckPointPiece(text, at, what);
    if (bad >= 0) return bad;
    const size_t bar = at + kPointPiece;
    if (bar >= text.size()) return Fail(what, "expected '|' after the rectangle point", static_cast<long>(text.size()));
    if (text[bar] != '|') return Fail(what, "expected '|' after the rectangle point", static_cast<long>(bar));
  }
  return CheckBody(text, 2 * (kPointPiece + 1), what);
}

Geometry ReadGeometryString(std::string_view text) {
  std::string what;
  const long bad = CheckGeometryString(text, &what);
  if (bad >= 0) {
    throw std::invalid_argument("malformed geometry string at offset " + std::to_string(bad) +
                                ": " + what);
  }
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
  const double s = std::round(v * 100.0);
  if (!(s >= -2147483648.0 && s <= 2147483647.0)) {
    throw std::invalid_argument(what + ": coordinate out of range (at most +/-21474836.47)");
  }
  return static_cast<int>(s);
}

}  // namespace tessel_python
