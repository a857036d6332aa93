// Fuzz target: CComplexPt::JsonToComplexPt, the geometry-string reader, in
// both forms (8-bit text and CVString), and ComplexPtToJson on its results.
//
// Input: byte 0 picks the form (bit 0: CVString from 16-bit little-endian
// units, else 8-bit text); the rest is the text, handed over as a heap copy
// ending in its 0 byte (or unit). Invariants:
//  - a failed read leaves a valid object; results are 0 or 1;
//  - a geometry that reads and writes (ComplexPtToJson > 0) gives a string
//    of exactly that length which reads back to the same geometry: type,
//    parts and points, and the rectangle for lines and polygons;
//  - writing is deterministic (the re-read geometry writes the same text).
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "GeoCompare.h"
#include "vi/com/util/spatial/ComplexPt.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"

using namespace _mirvo_vi;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CVCMMap::GlobalInit();
  return 0;
}

namespace {

void CheckRoundTrip(CComplexPt& g) {
  CVString out;
  const int len = g.ComplexPtToJson(&out);
  if (len <= 0) return;
  FUZZ_CHECK(len == out.GetLength(), "ComplexPtToJson returned %d for %d units", len,
             out.GetLength());
  CComplexPt back;
  FUZZ_CHECK(back.JsonToComplexPt(&out) == 1, "written geometry does not read back");
  FUZZ_CHECK(back.GetType() == g.GetType(), "type %d became %d", g.GetType(), back.GetType());
  FUZZ_CHECK(fuzzsupport::SameParts(g, back), "parts differ after a round trip");
  if (g.GetType() != 1) {
    FUZZ_CHECK(fuzzsupport::SameMBR(g.GetMBR(), back.GetMBR()), "rectangle differs");
  }
  CVString again;
  FUZZ_CHECK(back.ComplexPtToJson(&again) == len && again.Compare(out) == 0,
             "writing is not deterministic");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool wide = data[0] & 1;
  ++data;
  --size;
  CComplexPt g;
  int r;
  if (wide) {
    std::vector<unsigned short> u = fuzzsupport::UnitsOf(data, size);
    u.push_back(0);
    fuzzsupport::ExactUnits text(u.data(), u.size());
    CVString s(text.get());
    r = g.JsonToComplexPt(&s);
  } else {
    fuzzsupport::TerminatedBytes text(data, size);
    r = g.JsonToComplexPt(text.get());
  }
  FUZZ_CHECK(r == 0 || r == 1, "JsonToComplexPt returned %d", r);
  if (r == 1) CheckRoundTrip(g);
  // The object stays usable whatever happened.
  CComplexPt copy(g);
  FUZZ_CHECK(fuzzsupport::SameParts(g, copy), "copy differs");
  return 0;
}
