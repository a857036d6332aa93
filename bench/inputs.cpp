/*
 * Builds benchmark inputs in memory: random bytes, mixed text, JSON documents and point lists. The
 * generators each seed a local Rng, so they share no state and can be called in any order.
 * BorderLine instead reads an outline from a GeoJSON file, picks the longest ring, projects it and
 * repeats it to the requested length. It reports failure through an empty result and a reason in
 * *why.
 */
#include "inputs.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "vi/com/util/json/cJSON.h"
#include "vi/com/util/spatial/CoordSys.h"

#ifndef TESSEL_SOURCE_DIR
// Without a build-time setting, the data path is relative to the working directory.
#define TESSEL_SOURCE_DIR "."
#endif

namespace bench {

std::vector<unsigned char> RandomBytes(size_t n, uint64_t seed) {
  Rng rng(seed);
  std::vector<unsigned char> out(n);
  // Takes the top eight bits of each draw, since the low bits of this kind of generator are the
  // weaker ones.
  for (auto& b : out) b = static_cast<unsigned char>(rng.Next() >> 56);
  return out;
}

// Never exceeds `bytes`. The longest word with its punctuation takes 8 bytes, so the text ends at
// most 7 bytes short.
std::string MixedText936(size_t bytes, uint64_t seed) {
  static const char* const kWords[] = {"road", "Beijing", "G4", "exit", "km", "2024",
                                       "Ring", "north", "bridge", "No.8", "tunnel", "east"};
  static const char kPunct[] = {' ', ',', '.', ' ', '(', ')', '-', ' ', '\n', ':'};
  Rng rng(seed);
  std::string out;
  out.reserve(bytes + 16);
  while (out.size() < bytes) {
    if (rng.Below(10) < 6) {
      // A run of 1-8 GB2312 level-1 hanzi: lead B0-D7, trail A1-FE (D7 ends at F9).
      int run = 1 + static_cast<int>(rng.Below(8));
      // With one byte left this loop adds nothing; the outer loop then repeats until a word is
      // drawn, which cannot fit and ends the text.
      for (int i = 0; i < run && out.size() + 2 <= bytes; ++i) {
        unsigned lead = 0xB0 + rng.Below(0xD8 - 0xB0);
        unsigned trail = 0xA1 + rng.Below(lead == 0xD7 ? 0xFA - 0xA1 : 0xFF - 0xA1);
        out.push_back(static_cast<char>(lead));
        out.push_back(static_cast<char>(trail));
      }
    } else {
      std::string w = kWords[rng.Below(sizeof kWords / sizeof kWords[0])];
      // kPunct is a plain character list without a terminator, so sizeof is exactly its ten
      // entries and no 0 byte can be drawn.
      w.push_back(kPunct[rng.Below(sizeof kPunct)]);
      if (out.size() + w.size() > bytes) break;
      out += w;
    }
  }
  return out;
}

std::string JsonObjectDoc(size_t bytes, uint64_t seed) {
  static const char* const kKinds[] = {"primary", "secondary", "residential", "motorway",
                                       "service", "track"};
  Rng rng(seed);
  std::string out = "[";
  char buf[512];
  // Size is checked before each record, so the document overshoots by at most one record and the
  // closing bracket.
  for (int id = 0; out.size() < bytes; ++id) {
    // The comma precedes every record but the first, so none trails. The doubled backslash puts an
    // escape sequence in the text, giving parsers something to decode.
    std::snprintf(buf, sizeof buf,
                  "%s{\"id\":%d,\"name\":\"Road %u\",\"kind\":\"%s\",\"oneway\":%s,"
                  "\"tags\":{\"lanes\":\"%u\",\"ref\":\"G%u\",\"surface\":\"asphalt\","
                  "\"note\":\"checked\\tby survey\"},\"links\":[\"n%u\",\"n%u\"],\"bridge\":null}",
                  id ? "," : "", id, rng.Below(100000), kKinds[rng.Below(6)],
                  rng.Below(2) ? "true" : "false", 1 + rng.Below(6), rng.Below(120),
                  rng.Below(1000000), rng.Below(1000000));
    out += buf;
  }
  out += "]";
  return out;
}

std::string JsonNumberDoc(size_t bytes, uint64_t seed) {
  Rng rng(seed);
  std::string out = "{\"points\":[";
  char buf[96];
  // Points fill the first half of the size and integers the rest.
  size_t half = bytes / 2;
  for (int i = 0; out.size() < half; ++i) {
    std::snprintf(buf, sizeof buf, "%s[%.6f,%.6f]", i ? "," : "", 73.0 + rng.Unit() * 62.0,
                  3.0 + rng.Unit() * 50.0);
    out += buf;
  }
  out += "],\"levels\":[";
  for (int i = 0; out.size() < bytes; ++i) {
    std::snprintf(buf, sizeof buf, "%s%d", i ? "," : "",
                  static_cast<int>(rng.Below(2000000)) - 1000000);
    out += buf;
  }
  out += "]}";
  return out;
}

std::vector<_mirvo_vi::_VPoint> RandomWalk(size_t n, uint64_t seed) {
  Rng rng(seed);
  std::vector<_mirvo_vi::_VPoint> out(n);
  // Position is in metres and becomes centimetres when stored. An int holds up to 21474836.47 m,
  // so from this start a walk of about 106000 steps stays in range even if it runs straight east
  // at 80 m a step.
  double x = 12959581.0, y = 4827037.0, heading = 0.3;
  for (size_t i = 0; i < n; ++i) {
    out[i].x = static_cast<int>(x * 100.0);
    out[i].y = static_cast<int>(y * 100.0);
    // Turns by at most 0.3 radians per step, about 17 degrees.
    heading += (rng.Unit() - 0.5) * 0.6;
    double step = 20.0 + rng.Unit() * 60.0;
    x += std::cos(heading) * step;
    y += std::sin(heading) * step;
  }
  return out;
}

std::vector<_mirvo_vi::_VPoint> BorderLine(size_t n, std::string* why) {
  const std::string path = std::string(TESSEL_SOURCE_DIR) + "/data/territory/territory-10m.geojson";
  std::ifstream in(path, std::ios::binary);
  // The message drops the source directory and its slash: "./data/x" is reported as "data/x".
  if (!in) {
    *why = "no " + path.substr(std::string(TESSEL_SOURCE_DIR).size() + 1);
    return {};
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  _mirvo_vi::cJSON* root = _mirvo_vi::cJSON_Parse(text.c_str(), 1);
  if (root == nullptr) {
    *why = "cannot parse " + path;
    return {};
  }
  // features[*].geometry.coordinates: Polygon [ring][pt][2] or MultiPolygon
  // [poly][ring][pt][2]; keep the ring with the most points.
  _mirvo_vi::cJSON* best = nullptr;
  // best will point into the parsed tree, so its points must be copied out before root is deleted.
  int bestSize = 0;
  _mirvo_vi::cJSON* features = _mirvo_vi::cJSON_GetObjectItem(root, "features");
  for (_mirvo_vi::cJSON* f = features ? features->child : nullptr; f; f = f->next) {
    _mirvo_vi::cJSON* g = _mirvo_vi::cJSON_GetObjectItem(f, "geometry");
    _mirvo_vi::cJSON* type = g ? _mirvo_vi::cJSON_GetObjectItem(g, "type") : nullptr;
    _mirvo_vi::cJSON* coords = g ? _mirvo_vi::cJSON_GetObjectItem(g, "coordinates") : nullptr;
    if (!type || !coords || !type->textValue) continue;
    bool multi = std::string(type->textValue) == "MultiPolygon";
    for (_mirvo_vi::cJSON* p = coords->child; p; p = p->next) {
      // For a MultiPolygon, p is a polygon and r walks its rings; otherwise p is already a ring
      // and the loop runs once.
      for (_mirvo_vi::cJSON* r = multi ? p->child : p; r; r = multi ? r->next : nullptr) {
        int size = _mirvo_vi::cJSON_GetArraySize(r);
        // Strictly greater, so the first of equally long rings wins.
        if (size > bestSize) {
          bestSize = size;
          best = r;
        }
      }
    }
  }
  std::vector<_mirvo_vi::_VPoint> ring;
  for (_mirvo_vi::cJSON* pt = best ? best->child : nullptr; pt; pt = pt->next) {
    _mirvo_vi::cJSON* lng = pt->child;
    _mirvo_vi::cJSON* lat = lng ? lng->next : nullptr;
    // Points with fewer than two numbers are skipped; further numbers, such as a height, are
    // ignored.
    if (!lat) continue;
    _mirvo_vi::_VDPoint ll = {lng->numberValue, lat->numberValue};
    _mirvo_vi::_VDPoint mc = _mirvo_vi::ll2mc(ll);
    ring.push_back({static_cast<int>(mc.x * 100.0), static_cast<int>(mc.y * 100.0)});
  }
  _mirvo_vi::cJSON_Delete(root);
  // Compared after projection, as whole centimetres.
  if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) {
    ring.pop_back();  // closed outline: do not repeat the joining point on every lap
  }
  if (ring.size() < 2) {
    *why = "no outline in " + path;
    return {};
  }
  std::vector<_mirvo_vi::_VPoint> out;
  // The ring has at least two points here, so the modulo is never by zero. Three ring points and n
  // = 7 give indices 0 1 2 0 1 2 0.
  out.reserve(n);
  while (out.size() < n) out.push_back(ring[out.size() % ring.size()]);
  return out;
}

}  // namespace bench
