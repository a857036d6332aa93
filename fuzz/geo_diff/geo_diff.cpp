// Fuzz target: decode_geo_diff, the reader of difference-coded bodies, and
// encode_geo_diff on what it reads.
//
// Input: byte 0 gives the geometry's type (0-4, so mismatches and bad types
// occur) and whether it already holds a part; the rest is the body, a heap
// copy ending in its 0 byte. Invariants:
//  - the result is -1, 0 or 1; the parts already held stay in front;
//  - the rectangle is never touched;
//  - a body read whole (1) re-encodes to a body of the reported length that
//    reads to the same parts.
#include <cstdint>

#include "FuzzCommon.h"
#include "GeoCompare.h"
#include "vi/com/util/spatial/GeoCodec.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"

using namespace _mirvo_vi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int type = data[0] % 5;
  const bool prefilled = (data[0] / 5) & 1;
  ++data;
  --size;
  fuzzsupport::TerminatedBytes body(data, size);

  CComplexPt g;
  g.SetType(type);
  const tagMBR mbr = {1, 2, 3, 4};
  g.SetMBR(mbr);
  if (prefilled) {
    CComplexPt::Part part;
    _VPoint pt = {7, -7};
    part.Add(pt);
    g.AddPart(&part);
  }
  const int r = decode_geo_diff(body.get(), &g);
  FUZZ_CHECK(r >= -1 && r <= 1, "decode_geo_diff returned %d", r);
  FUZZ_CHECK(g.GetType() == type && fuzzsupport::SameMBR(g.GetMBR(), mbr),
             "type or rectangle changed");
  if (prefilled) {
    FUZZ_CHECK(g.GetPartSize() >= 1 && g.GetPartContentSize(0) == 1 && g.GetPartPt(0, 0).x == 7,
               "the part held before was changed");
  }
  if (r != 1) return 0;
  FUZZ_CHECK(type >= 1 && type <= 3, "type %d accepted", type);

  CVString out;
  const int len = encode_geo_diff(&g, &out);
  FUZZ_CHECK(len == out.GetLength() && len >= 1, "encode_geo_diff returned %d for %d units", len,
             out.GetLength());
  const std::string text = CVCMMap::ToString(0, out);
  FUZZ_CHECK(static_cast<int>(text.size()) == len, "body is not ASCII");
  CComplexPt back;
  back.SetType(type);
  const int again = decode_geo_diff(text.c_str(), &back);
  if (g.GetPartSize() == 0) {
    // A body without parts is its type character alone, too short to read.
    FUZZ_CHECK(len == 1 && again == -1, "empty body %s read as %d", text.c_str(), again);
    return 0;
  }
  FUZZ_CHECK(again == 1, "re-encoded body does not read: %s", text.c_str());
  FUZZ_CHECK(fuzzsupport::SameParts(g, back), "parts differ after a round trip");
  return 0;
}
