// Fuzz target: CVCMMap::UrlEncode and CVCMMap::UrlDecode.
//
// Input: byte 0 picks how the rest becomes a CVString (bit 0 set: 16-bit
// little-endian units; clear: one unit per byte, so "%", "+" and hex digits
// are frequent). Invariants:
//  - UrlEncode gives only letters, digits, "-._~" and "%" + two upper-case
//    hexadecimal digits, and decodes back (UrlDecode) to the units of its
//    input up to the first 0 unit;
//  - UrlDecode of any text yields at most one unit per byte of its code
//    page 0 form.
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VString.h"

using namespace _mirvo_vi;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CVCMMap::GlobalInit();
  return 0;
}

namespace {

bool Unreserved(unsigned short c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

bool UpperHex(unsigned short c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool wide = data[0] & 1;
  ++data;
  --size;
  std::vector<unsigned short> units;
  if (wide) {
    units = fuzzsupport::UnitsOf(data, size);
  } else {
    units.assign(data, data + size);
  }
  size_t len = 0;
  while (len < units.size() && units[len] != 0) ++len;
  units.resize(len);
  units.push_back(0);
  fuzzsupport::ExactUnits text(units.data(), units.size());
  const CVString s(text.get());

  const CVString enc = CVCMMap::UrlEncode(s);
  const int n = enc.GetLength();
  for (int i = 0; i < n; ++i) {
    const unsigned short c = enc.GetAt(i);
    if (c == '%') {
      FUZZ_CHECK(i + 2 < n && UpperHex(enc.GetAt(i + 1)) && UpperHex(enc.GetAt(i + 2)),
                 "bad escape at %d", i);
      i += 2;
    } else {
      FUZZ_CHECK(Unreserved(c), "unit %04x left unescaped at %d", c, i);
    }
  }
  const CVString back = CVCMMap::UrlDecode(enc);
  FUZZ_CHECK(back.GetLength() == static_cast<int>(len), "decoded %d units of %zu",
             back.GetLength(), len);
  for (size_t i = 0; i < len; ++i) {
    FUZZ_CHECK(back.GetAt(static_cast<int>(i)) == units[i], "unit %zu: %04x became %04x", i,
               units[i], back.GetAt(static_cast<int>(i)));
  }

  const CVString dec = CVCMMap::UrlDecode(s);
  // At most one unit per code page 0 byte (two per unit of the text).
  FUZZ_CHECK(dec.GetLength() <= 2 * static_cast<int>(len), "UrlDecode grew %zu units to %d",
             len, dec.GetLength());
  return 0;
}
