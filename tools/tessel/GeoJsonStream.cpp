#include "GeoJsonStream.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "ExitCodes.h"
#include "TextIo.h"

namespace tessel_tool {
namespace {

constexpr size_t kChunk = 1 << 16;
// Output is held back until this much has gathered: a small document that
// turns out bad gives no output at all, a big one streams.
constexpr size_t kHoldBack = 1 << 20;

// Reads JSON text from a FILE in chunks and cuts it into values without
// parsing them: strings (with escapes) and nesting are followed only far
// enough to find where a value ends. Every byte read is also kept in
// `consumed` while `keep` is set, so the document can still be parsed whole.
class Scanner {
 public:
  Scanner(std::FILE* in, std::string name, std::string prefix)
      : in_(in), name_(std::move(name)), buf_(std::move(prefix)) {}

  int Peek() {
    if (pos_ == buf_.size() && !Fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  int Get() {
    const int c = Peek();
    if (c >= 0) {
      if (keep) consumed += static_cast<char>(c);
      ++pos_;
    }
    return c;
  }
  void SkipBlanks() {
    for (int c = Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = Peek()) Get();
  }
  // The text of the next value into `out`; false at the end of input or
  // where no value can start.
  bool Value(std::string* out) {
    out->clear();
    SkipBlanks();
    int c = Peek();
    if (c < 0 || c == ',' || c == ']' || c == '}' || c == ':') return false;
    if (c == '"') return String(out);
    if (c == '{' || c == '[') {
      int depth = 0;
      do {
        c = Peek();
        if (c < 0) return false;
        if (c == '"') {
          if (!String(out)) return false;
          continue;
        }
        Get();
        *out += static_cast<char>(c);
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
      } while (depth > 0);
      return true;
    }
    for (c = Peek(); c >= 0 && c != ',' && c != ']' && c != '}' && c != ' ' && c != '\t' &&
                     c != '\n' && c != '\r';
         c = Peek()) {
      *out += static_cast<char>(Get());
    }
    return true;
  }
  // The rest of the input, appended to `consumed`.
  void DrainInto(std::string* text) {
    while (Peek() >= 0) {
      text->append(buf_, pos_, std::string::npos);
      pos_ = buf_.size();
    }
  }

  bool keep = true;
  std::string consumed;

 private:
  bool String(std::string* out) {
    *out += static_cast<char>(Get());  // the opening quote
    for (;;) {
      const int c = Get();
      if (c < 0) return false;
      *out += static_cast<char>(c);
      if (c == '\\') {
        const int e = Get();
        if (e < 0) return false;
        *out += static_cast<char>(e);
      } else if (c == '"') {
        return true;
      }
    }
  }
  bool Fill() {
    buf_.resize(kChunk);
    const size_t n = std::fread(&buf_[0], 1, kChunk, in_);
    buf_.resize(n);
    pos_ = 0;
    if (n == 0 && std::ferror(in_)) {
      throw ToolError(kExitNoInput, "cannot read " + name_ + ": " + std::strerror(errno));
    }
    return n > 0;
  }

  std::FILE* in_;
  std::string name_;
  std::string buf_;
  size_t pos_ = 0;
};

// A fragment of the document, parsed on its own; errors name where it is.
Json ParseFragment(const std::string& text, const std::string& path) {
  try {
    return ParseGeoJson(text);
  } catch (const ToolError& e) {
    std::string what = e.what();
    const std::string prefix = "malformed GeoJSON: ";
    if (what.compare(0, prefix.size(), prefix) == 0) what.erase(0, prefix.size());
    throw BadInput(prefix + path + ": " + what);
  }
}

struct Bounds {
  double b[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  bool any = false;
  void Add(const double* o) {
    b[0] = std::fmin(b[0], o[0]);
    b[1] = std::fmin(b[1], o[1]);
    b[2] = std::fmax(b[2], o[2]);
    b[3] = std::fmax(b[3], o[3]);
    any = true;
  }
};

void AppendMember(const std::string& key, const Json& value, bool comma, std::string& out) {
  if (comma) out += ',';
  AppendJson(Json(key), out);
  out += ':';
  AppendJson(value, out);
}

void Whole(Json doc, const GeoJsonStreamHandlers& h, std::FILE* sink) {
  if (h.members) {
    if (doc.is_object()) h.members(doc);
    ForEachGeometry(doc, [](Json&, const std::string&) {});  // checks the whole shape first
    if (doc.is_object() && doc.value("type", "") == "FeatureCollection") {
      for (Json& f : doc["features"]) h.members(f);
    }
  }
  CountPositions(doc);  // every geometry checked before any is changed
  ForEachGeometry(doc, h.geometry);
  UpdateBoundingBoxes(doc);
  WriteTo(sink, WriteGeoJson(doc));
}

}  // namespace

void StreamGeoJson(std::FILE* in, const std::string& name, std::string prefix,
                   const GeoJsonStreamHandlers& h, std::FILE* sink) {
  Scanner scan(in, name, std::move(prefix));
  // Members are read one by one until "features" of a FeatureCollection;
  // anything unexpected falls back to parsing the whole text, which gives
  // the parser's own message.
  auto whole = [&]() {
    std::string text = std::move(scan.consumed);
    scan.DrainInto(&text);
    Whole(ParseGeoJson(text), h, sink);
  };
  scan.SkipBlanks();
  if (scan.Get() != '{') return whole();
  Json head = Json::object();
  std::string key, value;
  bool streaming = false;
  for (;;) {
    scan.SkipBlanks();
    if (scan.Peek() == '}') return whole();
    if (!scan.Value(&key) || key.empty() || key[0] != '"') return whole();
    scan.SkipBlanks();
    if (scan.Get() != ':') return whole();
    Json k;
    try {
      k = Json::parse(key);
    } catch (const Json::exception&) {
      return whole();
    }
    const std::string member = k.get<std::string>();
    scan.SkipBlanks();
    if (member == "features" && head.value("type", "") == "FeatureCollection" &&
        scan.Peek() == '[') {
      streaming = true;
      break;
    }
    if (!scan.Value(&value)) return whole();
    Json v;
    try {
      v = ParseGeoJson(value);  // nesting checked before the parser recurses
    } catch (const ToolError&) {
      return whole();
    }
    head[member] = std::move(v);
    scan.SkipBlanks();
    const int c = scan.Peek();
    if (c == ',') {
      scan.Get();
    } else {
      return whole();  // '}' (no features to stream) or malformed
    }
  }
  (void)streaming;
  scan.keep = false;
  scan.consumed.clear();
  scan.consumed.shrink_to_fit();
  scan.Get();  // '['

  if (h.members) h.members(head);
  const bool hadBox = head.contains("bbox");
  std::string out;
  out.reserve(kHoldBack + kChunk);
  out += '{';
  bool comma = false;
  for (auto it = head.begin(); it != head.end(); ++it) {
    if (it.key() == "bbox") continue;  // written after the features
    AppendMember(it.key(), it.value(), comma, out);
    comma = true;
  }
  AppendMember("features", Json::array(), comma, out);
  out.pop_back();  // "[]" -> "[": the features follow

  Bounds all;
  for (size_t i = 0;; ++i) {
    scan.SkipBlanks();
    if (i == 0 && scan.Peek() == ']') {
      scan.Get();
      break;
    }
    const std::string path = "features[" + std::to_string(i) + "]";
    if (!scan.Value(&value)) throw BadInput("malformed GeoJSON: " + path + " is cut short or missing");
    Json feature = ParseFragment(value, path);
    ForEachFeatureGeometry(feature, path, [](Json& g, const std::string& p) { CheckCoordinates(g, p); });
    if (h.members) h.members(feature);
    ForEachFeatureGeometry(feature, path, h.geometry);
    double b[4];
    if (UpdateBoundingBoxes(feature, b)) all.Add(b);
    if (i > 0) out += ',';
    AppendJson(feature, out);
    if (out.size() >= kHoldBack) {
      WriteTo(sink, out);
      out.clear();
    }
    scan.SkipBlanks();
    const int c = scan.Get();
    if (c == ']') break;
    if (c != ',') {
      throw BadInput("malformed GeoJSON: expected ',' or ']' after " + path);
    }
  }
  out += "]";
  // The members after "features".
  Json tail = Json::object();
  for (;;) {
    scan.SkipBlanks();
    int c = scan.Get();
    if (c == '}') break;
    if (c != ',') throw BadInput("malformed GeoJSON: expected ',' or '}' after \"features\"");
    std::string member;
    if (!scan.Value(&key) || key.empty() || key[0] != '"') {
      throw BadInput("malformed GeoJSON: expected a member name after \"features\"");
    }
    try {
      member = Json::parse(key).get<std::string>();
    } catch (const Json::exception&) {
      throw BadInput("malformed GeoJSON: a member name after \"features\" is malformed");
    }
    scan.SkipBlanks();
    if (scan.Get() != ':') throw BadInput("malformed GeoJSON: expected ':' after \"" + member + "\"");
    if (!scan.Value(&value)) throw BadInput("malformed GeoJSON: \"" + member + "\" has no value");
    tail[member] = ParseFragment(value, member);
  }
  scan.SkipBlanks();
  if (scan.Peek() >= 0) throw BadInput("malformed GeoJSON: text after the end of the document");
  if (h.members) h.members(tail);
  for (auto it = tail.begin(); it != tail.end(); ++it) {
    if (it.key() == "bbox" && all.any) {
      Json holder = Json::object({{"bbox", it.value()}});
      StoreBoundingBox(holder, all.b);
      AppendMember("bbox", holder["bbox"], true, out);
      continue;
    }
    AppendMember(it.key(), it.value(), true, out);
  }
  if (hadBox && !tail.contains("bbox")) {
    Json box = head["bbox"];
    Json holder = Json::object({{"bbox", box}});
    if (all.any) StoreBoundingBox(holder, all.b);
    AppendMember("bbox", holder["bbox"], true, out);
  }
  out += "}\n";
  WriteTo(sink, out);
}

}  // namespace tessel_tool
