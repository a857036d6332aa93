// Geometry-string codec and Base64.
//
// Every reader here measures its input against the terminating zero before
// touching a character, so truncated tokens, missing ';' and arbitrary bytes
// end the parse with an error instead of reading past the text: map data
// comes from servers and is not trusted.
#include "vi/com/util/spatial/GeoCodec.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "vi/com/util/spatial/GeoCodecInternal.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VMem.h"
#include "vi/vos/VString.h"

#define GEOCODEC_FILE "engine/dev/src/vi/com/util/spatial/GeoCodec"

namespace _mirvo_vi {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Type characters at the index of the geometry type.
constexpr char kTypeChars[] = "=.-*";
constexpr int kPointTokenLen = 13;
constexpr int kDiffTokenLen = 8;
constexpr int32_t kMaxDiff = 8388607;  // 2^23 - 1
constexpr uint32_t kSignBit = 8388608;  // 2^23

// Alphabet value of every byte, -1 for a byte outside the alphabet
// (constant data, built at compile time).
struct AlphabetValues {
  signed char v[256];
};

constexpr AlphabetValues MakeAlphabetValues() {
  AlphabetValues t{};
  for (int c = 0; c < 256; ++c) t.v[c] = -1;
  for (int i = 0; i < 64; ++i) t.v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return t;
}

constexpr AlphabetValues kAlphabetValues = MakeAlphabetValues();

// Alphabet value of c, or -1 for a character outside it.
inline int ValueOf(unsigned char c) { return kAlphabetValues.v[c]; }

// Characters before the terminator, counting no further than `limit`.
inline size_t BoundedLen(const char* s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n] != '\0') ++n;
  return n;
}

// Six characters of a 32-bit value, least significant group first.
void PutWord32(char* out, uint32_t v) {
  for (int i = 0; i < 6; ++i) out[i] = kAlphabet[(v >> (6 * i)) & 63];
}

// '=' and the twelve coordinate characters.
void PutPointToken(char* out, int32_t x, int32_t y) {
  out[0] = '=';
  PutWord32(out + 1, static_cast<uint32_t>(x));
  PutWord32(out + 7, static_cast<uint32_t>(y));
}

// Four characters of a 24-bit sign-magnitude difference.
void PutDiff24(char* out, int32_t d) {
  const uint32_t v = d >= 0 ? static_cast<uint32_t>(d) : kSignBit + static_cast<uint32_t>(-d);
  for (int i = 0; i < 4; ++i) out[i] = kAlphabet[(v >> (6 * i)) & 63];
}

// Reads four difference characters (all present); false on a character
// outside the alphabet.
bool ReadDiff24(const char* p, uint32_t& d) {
  const int c0 = ValueOf(static_cast<unsigned char>(p[0]));
  const int c1 = ValueOf(static_cast<unsigned char>(p[1]));
  const int c2 = ValueOf(static_cast<unsigned char>(p[2]));
  const int c3 = ValueOf(static_cast<unsigned char>(p[3]));
  if ((c0 | c1 | c2 | c3) < 0) return false;  // one of them is outside the alphabet
  const uint32_t v = static_cast<uint32_t>(c0) | static_cast<uint32_t>(c1) << 6 |
                     static_cast<uint32_t>(c2) << 12 | static_cast<uint32_t>(c3) << 18;
  // Magnitudes above 2^23 carry the sign bit; 2^23 itself reads as +2^23.
  d = v <= kSignBit ? v : kSignBit - v;  // modulo 2^32, i.e. -(v - 2^23)
  return true;
}

inline bool FitsDiff(int64_t d) { return d >= -kMaxDiff && d <= kMaxDiff; }

}  // namespace

int decode_type_(char* s) {
  if (s == nullptr) return 0;
  switch (s[0]) {
    case '.': return 1;
    case '-': return 2;
    case '*': return 3;
    default: return 0;
  }
}

void _encode_6byte_(int x, int y, CVString& out) {
  char token[kPointTokenLen + 1];
  PutPointToken(token, x, y);
  token[kPointTokenLen] = '\0';
  out += token;
}

int _decode_6byte_(const char* s, _VPoint& pt) {
  if (s == nullptr || BoundedLen(s, kPointTokenLen) < static_cast<size_t>(kPointTokenLen)) return -1;
  uint32_t w[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 6; ++i) {
      const int c = ValueOf(static_cast<unsigned char>(s[1 + 6 * k + i]));
      if (c < 0) return -(10 * (k + 1) + i);
      // The sixth group holds bits 30-31; higher bits of its value fall off.
      w[k] |= static_cast<uint32_t>(c) << (6 * i);
    }
  }
  pt.x = static_cast<int32_t>(w[0]);
  pt.y = static_cast<int32_t>(w[1]);
  return 0;
}

int encode_geo_diff(CComplexPt* g, CVString* out) {
  if (g == nullptr) return -1;
  if (out == nullptr) return -2;
  const int type = g->GetType();
  if (type < 1 || type > 3) return -3;

  // One buffer for the whole body: the type character, then per part at
  // most a point token per point and the ';'.
  uint64_t total = 1;
  for (int p = 0; p < g->GetPartSize(); ++p) {
    total += static_cast<uint64_t>(kPointTokenLen) * static_cast<uint64_t>(g->GetPart(p)->GetSize()) + 1;
  }
  if (total + 1 > 0x7FFFFFF0ull) return -1;
  char* text = static_cast<char*>(CVMem::Allocate(static_cast<unsigned int>(total + 1), GEOCODEC_FILE, __LINE__));
  if (text == nullptr) return -1;
  std::memset(text, 0, static_cast<size_t>(total + 1));

  char* w = text;
  *w++ = kTypeChars[type];
  for (int p = 0; p < g->GetPartSize(); ++p) {
    const CComplexPt::Part& part = *g->GetPart(p);
    for (int j = 0; j < part.GetSize(); ++j) {
      const _VPoint cur = part[j];
      if (j > 0) {
        const _VPoint prev = part[j - 1];
        const int64_t dx = static_cast<int64_t>(cur.x) - prev.x;
        const int64_t dy = static_cast<int64_t>(cur.y) - prev.y;
        if (FitsDiff(dx) && FitsDiff(dy)) {
          PutDiff24(w, static_cast<int32_t>(dx));
          PutDiff24(w + 4, static_cast<int32_t>(dy));
          w += kDiffTokenLen;
          continue;
        }
      }
      PutPointToken(w, cur.x, cur.y);
      w += kPointTokenLen;
    }
    *w++ = ';';
  }
  const int written = static_cast<int>(w - text);
  CVString body(text);
  CVMem::Deallocate(text);
  if (body.GetLength() != written) return -1;  // the string could not be allocated
  *out = std::move(body);
  return written;
}

namespace {

// Number of ';' in text[0, len).
size_t CountPartEnds(const char* text, size_t len) {
  size_t ends = 0;
  const char* const end = text + len;
  for (const char* p = text; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, ';', static_cast<size_t>(end - p)));
    if (p == nullptr) break;
    ++ends;
  }
  return ends;
}

// Holds a part list's own growth step and puts it back at the end of a
// scope; Widen() gives the list a fixed step for the parts still to come,
// so that it grows once more for all of them instead of by 1024 entries at
// a time.
class PartListStep {
 public:
  explicit PartListStep(CVArray<CComplexPt::Part*, CComplexPt::Part*>& parts)
      : parts_(parts), saved_(parts.growBy) {}
  ~PartListStep() { parts_.growBy = saved_; }
  PartListStep(const PartListStep&) = delete;
  PartListStep& operator=(const PartListStep&) = delete;

  void Widen(size_t count) {
    if (count > 0) parts_.growBy = count < 0x10000000 ? static_cast<int>(count) : 0x10000000;
  }

 private:
  CVArray<CComplexPt::Part*, CComplexPt::Part*>& parts_;
  const int saved_;
};

// Parts a body adds before its remaining part ends are counted for the part
// list's growth step (bodies of a few parts are not scanned for them).
constexpr int kPartsBeforeCount = 1024;

}  // namespace

int decode_geo_diff(const char* s, CComplexPt* g) {
  if (g == nullptr || s == nullptr || BoundedLen(s, 2) < 2) return -1;
  const int type = g->GetType();
  if (type < 1 || type > 3 || s[0] != kTypeChars[type]) return 0;

  const size_t len = std::strlen(s);
  // Every part ends with a ';', so from the 1024th part on the count of the
  // ';' left bounds the parts this body still adds, and the part list grows
  // by that many at once: with its automatic step it would copy itself
  // every 1024 parts past 8 192, quadratic in a body of millions of ';'.
  PartListStep step(g->parts);
  int partsAdded = 0;
  // The working part is sized before its first point for all of it (every
  // token holds at least 8 characters and none holds a ';', so the distance
  // to the part's ';' bounds its point count); points are written into it
  // directly and the size set when the part is complete.
  CComplexPt::Part work;
  int count = 0;
  // False when the point cannot be stored.
  auto append = [&](uint32_t px, uint32_t py, size_t from) -> bool {
    if (count >= work.GetSize()) {
      int room = count * 2 + 8;
      if (count == 0) {
        const void* end = std::memchr(s + from, ';', len - from);
        const size_t chars = (end != nullptr ? static_cast<const char*>(end) : s + len) - (s + from);
        const size_t bound = chars / kDiffTokenLen + 1;
        room = bound < 0x1000000 ? static_cast<int>(bound) : 0x1000000;
      }
      if (!work.SetSize(room)) return false;
    }
    _VPoint& slot = work.GetData()[count++];
    slot.x = static_cast<int32_t>(px);
    slot.y = static_cast<int32_t>(py);
    return true;
  };
  // Running point kept modulo 2^32: garbage differences wrap instead of
  // overflowing.
  uint32_t x = 0, y = 0;
  size_t i = 1;
  while (i < len) {
    if (count > 0 && count < work.GetSize() && len - i >= static_cast<size_t>(kDiffTokenLen)) {
      // The common run: whole difference tokens into the room the part
      // already has. It stops before the first token it does not take
      // whole (a ';', a '=' token, a character outside the alphabet, a
      // token cut short by the end, a full part), which the steps below
      // then read as before.
      const size_t whole = (len - i) / kDiffTokenLen;
      const size_t room = static_cast<size_t>(work.GetSize() - count);
      const size_t taken = geocodec_internal::DecodeDiffRun(reinterpret_cast<const unsigned char*>(s + i),
                                                            whole < room ? whole : room,
                                                            work.GetData() + count, &x, &y);
      count += static_cast<int>(taken);
      i += taken * kDiffTokenLen;
      if (i >= len) break;
    }
    const char c = s[i];
    if (c == ';') {
      if (++partsAdded == kPartsBeforeCount) step.Widen(CountPartEnds(s + i, len - i));
      work.SetSize(count);
      // A part or point that cannot be stored is a failure, not a shorter
      // geometry reported as read.
      const int before = g->GetPartSize();
      if (g->AddPart(&work) == 0 || g->GetPartSize() != before + 1 ||
          g->GetPartContentSize(before) != count) {
        return 0;
      }
      work.RemoveAll();
      count = 0;
      ++i;
    } else if (c == '=') {
      _VPoint pt;
      if (len - i < static_cast<size_t>(kPointTokenLen) || _decode_6byte_(s + i, pt) != 0) return 0;
      x = static_cast<uint32_t>(pt.x);
      y = static_cast<uint32_t>(pt.y);
      if (!append(x, y, i)) return 0;
      i += kPointTokenLen;
    } else {
      uint32_t dx, dy;
      if (len - i < static_cast<size_t>(kDiffTokenLen) || !ReadDiff24(s + i, dx) || !ReadDiff24(s + i + 4, dy)) {
        return 0;
      }
      x += dx;
      y += dy;
      if (!append(x, y, i)) return 0;
      i += kDiffTokenLen;
    }
  }
  return 1;
}

int CComplexPt::ComplexPtToJson(CVString* out) {
  if (out == nullptr) return -1;
  char head[2 * (kPointTokenLen + 3) + 1];
  if (type == 1) {
    if (parts.GetSize() != 1 || parts[0]->GetSize() != 1) return -2;
    const _VPoint pt = (*parts[0])[0];
    head[0] = '.';
    PutPointToken(head + 1, pt.x, pt.y);
    head[1 + kPointTokenLen] = ';';
    head[2 + kPointTokenLen] = '\0';
    *out = head;
    return out->GetLength();  // 0 when the string could not be allocated
  }
  if (type != 2 && type != 3) return -5;
  if (parts.GetSize() == 0) return -3;
  // ".<min>;|.<max>;|": two 15-character pieces and their separators.
  char* w = head;
  *w++ = '.';
  PutPointToken(w, mbr.xmin, mbr.ymin);
  w += kPointTokenLen;
  *w++ = ';';
  *w++ = '|';
  *w++ = '.';
  PutPointToken(w, mbr.xmax, mbr.ymax);
  w += kPointTokenLen;
  *w++ = ';';
  *w++ = '|';
  *w = '\0';
  *out = head;
  CVString body;
  const int bodyLen = encode_geo_diff(this, &body);
  if (bodyLen < 0) return -4;
  *out += body;
  // A string that could not be allocated is reported as a body failure.
  if (out->GetLength() != static_cast<int>(w - head) + bodyLen) return -4;
  return out->GetLength();
}

int CComplexPt::JsonToComplexPt(char* s) {
  if (s == nullptr) return 0;
  Clean();
  if (s[0] == '\0') return 0;

  // Only the first two '|' are looked for. Text with more than two is
  // rejected from a clean object; its body holds a '|', which no token
  // holds, so it fails to decode, and the extra '|' is looked for only then.
  const char* const bar1 = std::strchr(s, '|');
  _VPoint pt;
  if (bar1 == nullptr) {
    // The token follows the first character; the rest is not examined.
    if (_decode_6byte_(s + 1, pt) != 0) return 0;
    Part* part = NewCounted<Part>(1);
    if (part == nullptr) return 0;
    part->Add(pt);
    const int before = parts.GetSize();
    parts.Add(part);
    if (parts.GetSize() != before + 1) {
      DeleteCounted(part);
      return 0;
    }
    type = 1;
    return 1;
  }
  const char* const bar2 = std::strchr(bar1 + 1, '|');
  if (bar2 == nullptr) return 0;
  const char* const piece[3] = {s, bar1 + 1, bar2 + 1};
  // Each rectangle piece is 15 characters plus its '|'. The first two piece
  // starts are each followed by at least a '|', so piece + 1 stays inside
  // the text; the token reads themselves stop at the terminator.
  if (piece[1] - piece[0] != 16 && piece[2] - piece[1] != 16) return 0;
  if (_decode_6byte_(piece[0] + 1, pt) != 0) return 0;
  char* body = const_cast<char*>(piece[2]);
  auto reject = [this, body]() {
    if (std::strchr(body, '|') != nullptr) Clean();
    return 0;
  };
  mbr.xmin = pt.x;
  mbr.ymin = pt.y;
  if (_decode_6byte_(piece[1] + 1, pt) != 0) return reject();
  mbr.xmax = pt.x;
  mbr.ymax = pt.y;
  type = decode_type_(body);
  return decode_geo_diff(body, this) == 1 ? 1 : reject();
}

int CComplexPt::JsonToComplexPt(CVString* s) {
  if (s == nullptr) return 0;
  const unsigned short* units = *s;
  const int n = CVCMMap::WideCharToMultiByte(0, units, s->GetLength(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return 0;
  char* text = static_cast<char*>(CVMem::Allocate(static_cast<unsigned int>(n) + 1, GEOCODEC_FILE, __LINE__));
  if (text == nullptr) return 0;
  const int written = CVCMMap::WideCharToMultiByte(0, units, s->GetLength(), text, n, nullptr, nullptr);
  text[written > 0 && written <= n ? written : 0] = '\0';
  const int result = JsonToComplexPt(text);
  CVMem::Deallocate(text);
  return result;
}

void encode(char* out, const char* src, int len) {
  if (out == nullptr || src == nullptr) return;
  const size_t n = len > 0 ? static_cast<size_t>(len) : std::strlen(src);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  char* w = out;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    *w++ = kAlphabet[b0 >> 2];
    *w++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *w++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    *w++ = kAlphabet[b2 & 63];
  }
  if (n - i == 1) {
    const unsigned b0 = in[i];
    *w++ = kAlphabet[b0 >> 2];
    *w++ = kAlphabet[(b0 & 3) << 4];
    *w++ = '=';
    *w++ = '=';
  } else if (n - i == 2) {
    const unsigned b0 = in[i], b1 = in[i + 1];
    *w++ = kAlphabet[b0 >> 2];
    *w++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *w++ = kAlphabet[(b1 & 15) << 2];
    *w++ = '=';
  }
  *w = '\0';
}

int decode(char* out, const char* src) {
  if (out == nullptr) return -1;
  if (src == nullptr) return -2;
  int written = 0;
  unsigned group[4];
  int have = 0;
  for (const char* p = src; *p != '\0'; ++p) {
    const int v = ValueOf(static_cast<unsigned char>(*p));
    if (v < 0) break;  // '=' or any character outside the alphabet ends the input
    group[have++] = static_cast<unsigned>(v);
    if (have == 4) {
      out[written++] = static_cast<char>(((group[0] << 2) | (group[1] >> 4)) & 0xFF);
      out[written++] = static_cast<char>((((group[1] & 15) << 4) | (group[2] >> 2)) & 0xFF);
      out[written++] = static_cast<char>((((group[2] & 3) << 6) | group[3]) & 0xFF);
      have = 0;
    }
  }
  if (have >= 2) out[written++] = static_cast<char>(((group[0] << 2) | (group[1] >> 4)) & 0xFF);
  if (have == 3) out[written++] = static_cast<char>((((group[1] & 15) << 4) | (group[2] >> 2)) & 0xFF);
  return written;
}

}  // namespace _mirvo_vi
