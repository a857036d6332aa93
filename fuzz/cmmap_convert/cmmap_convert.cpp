// Fuzz target: the raw code-page conversions of CVCMMap in code page 0 (936)
// and UTF-8 (65001), with and without an output buffer.
//
// Input: byte 0 selects the code page (bit 0) and the direction (bits 1-2),
// byte 1 an output room; the rest is the source text (bytes, or 16-bit
// little-endian units). Sources are exact-length heap copies, outputs
// exact-size heap blocks, so any read or write outside them is reported.
// Invariants:
//  - the counting walk (null output) bounds the writing walk, and the
//    writing walk never exceeds the room it is given;
//  - 16-bit -> multibyte writes exactly the counted bytes into a buffer of
//    that size; UTF-8 16-bit -> 8-bit -> 16-bit gives the units back;
//  - UnicodeToUtf8 into a buffer one byte short writes nothing;
//  - Utf8ToUnicode leaves the last unit of its buffer 0;
//  - Utf8ToAnsic returns a block of outBytes bytes ending in its only
//    guaranteed 0, whose count word is outBytes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VMem.h"

using _mirvo_vi::CVCMMap;
using _mirvo_vi::CVMem;
using fuzzsupport::ExactBytes;
using fuzzsupport::ExactUnits;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CVCMMap::GlobalInit();
  return 0;
}

namespace {

void MultiToWide(unsigned cp, const uint8_t* data, size_t n, unsigned room) {
  ExactBytes src(data, n);
  const int count = CVCMMap::MultiByteToWideChar(cp, src.get(), static_cast<int>(n), nullptr, 0);
  FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= n, "count %d for %zu bytes", count, n);
  {
    ExactUnits dst(static_cast<size_t>(count));
    const int wrote = CVCMMap::MultiByteToWideChar(cp, src.get(), static_cast<int>(n),
                                                   count > 0 ? dst.get() : nullptr, count);
    FUZZ_CHECK(wrote >= 0 && wrote <= count, "wrote %d, counted %d (cp %u)", wrote, count, cp);
    if (cp != 0 && count > 0) {
      FUZZ_CHECK(wrote == count, "UTF-8 wrote %d, counted %d", wrote, count);
    }
  }
  // A smaller room stops the walk early, never past the room.
  const int small = std::min<int>(count, static_cast<int>(room));
  if (small > 0) {
    ExactUnits dst(static_cast<size_t>(small));
    const int wrote =
        CVCMMap::MultiByteToWideChar(cp, src.get(), static_cast<int>(n), dst.get(), small);
    FUZZ_CHECK(wrote >= 0 && wrote <= small, "wrote %d into %d", wrote, small);
  }
  // A byte count shorter than the buffer bounds the walk as well.
  if (n > 1) {
    const int part = CVCMMap::MultiByteToWideChar(cp, src.get(), static_cast<int>(n / 2),
                                                  nullptr, 0);
    FUZZ_CHECK(part >= 0 && static_cast<size_t>(part) <= n / 2, "count %d of %zu", part, n / 2);
  }
}

void WideToMulti(unsigned cp, const uint8_t* data, size_t n, unsigned room) {
  std::vector<unsigned short> units = fuzzsupport::UnitsOf(data, n);
  ExactUnits src(units.data(), units.size());
  const int srcUnits = static_cast<int>(units.size());
  const int count = CVCMMap::WideCharToMultiByte(cp, src.get(), srcUnits, nullptr, 0);
  FUZZ_CHECK(count >= 0 && count <= 3 * srcUnits, "count %d for %d units", count, srcUnits);
  if (count > 0) {
    std::vector<char> scratch(static_cast<size_t>(count));
    ExactBytes out(reinterpret_cast<const uint8_t*>(scratch.data()), scratch.size());
    const int wrote = CVCMMap::WideCharToMultiByte(cp, src.get(), srcUnits, out.get(), count);
    FUZZ_CHECK(wrote == count, "wrote %d, counted %d (cp %u)", wrote, count, cp);
    if (cp != 0) {
      // UTF-8 round trip: the units up to the first 0 come back.
      size_t len = 0;
      while (len < units.size() && units[len] != 0) ++len;
      ExactUnits back(len);
      const int got = CVCMMap::MultiByteToWideChar(cp, out.get(), wrote,
                                                   len > 0 ? back.get() : nullptr,
                                                   static_cast<int>(len));
      FUZZ_CHECK(static_cast<size_t>(got) == len, "round trip gave %d of %zu units", got, len);
      for (size_t i = 0; i < len; ++i) {
        FUZZ_CHECK(back.get()[i] == units[i], "unit %zu: %04x became %04x", i, units[i],
                   back.get()[i]);
      }
    }
    const int small = std::min<int>(count, static_cast<int>(room));
    if (small > 0) {
      std::vector<char> s2(static_cast<size_t>(small));
      ExactBytes out2(reinterpret_cast<const uint8_t*>(s2.data()), s2.size());
      const int w2 = CVCMMap::WideCharToMultiByte(cp, src.get(), srcUnits, out2.get(), small);
      FUZZ_CHECK(w2 >= 0 && w2 <= small, "wrote %d into %d", w2, small);
    }
  }
  // A negative count runs to the terminator: only on a terminated copy.
  std::vector<unsigned short> term(units);
  term.push_back(0);
  ExactUnits tsrc(term.data(), term.size());
  const int tcount = CVCMMap::WideCharToMultiByte(cp, tsrc.get(), -1, nullptr, 0);
  FUZZ_CHECK(tcount == count, "terminated count %d, counted %d", tcount, count);
}

void Utf8Raw(const uint8_t* data, size_t n, unsigned room) {
  ExactBytes src(data, n);
  const unsigned bytes = static_cast<unsigned>(n);
  const int need = CVCMMap::Utf8ToUnicode(src.get(), bytes, nullptr, 0);
  FUZZ_CHECK(need >= 0 && static_cast<size_t>(need) <= n, "need %d for %zu bytes", need, n);
  {
    ExactUnits dst(static_cast<size_t>(need) + 1);
    const int wrote = CVCMMap::Utf8ToUnicode(src.get(), bytes, dst.get(),
                                             static_cast<unsigned>(need) + 1);
    FUZZ_CHECK(wrote == need, "wrote %d, need %d", wrote, need);
    FUZZ_CHECK(dst.get()[need] == 0, "no terminator after %d units", need);
  }
  if (room > 0) {
    ExactUnits dst(room);
    const int wrote = CVCMMap::Utf8ToUnicode(src.get(), bytes, dst.get(), room);
    FUZZ_CHECK(wrote >= 0 && static_cast<unsigned>(wrote) < room && wrote <= need,
               "wrote %d into %u (need %d)", wrote, room, need);
    FUZZ_CHECK(dst.get()[room - 1] == 0, "last unit of the room written");
  }
  unsigned outBytes = 12345;
  char* ansi = CVCMMap::Utf8ToAnsic(src.get(), bytes, outBytes);
  if (n == 0) {
    FUZZ_CHECK(ansi == nullptr, "block for an empty text");
  }
  if (ansi != nullptr) {
    const unsigned countWord = *reinterpret_cast<const unsigned*>(ansi - 4);
    FUZZ_CHECK(countWord == outBytes && outBytes >= 1, "count word %u, outBytes %u", countWord,
               outBytes);
    FUZZ_CHECK(ansi[outBytes - 1] == 0, "block not terminated");
    CVMem::Deallocate(ansi - 4);
  }
}

void UnicodeUtf8Raw(const uint8_t* data, size_t n) {
  std::vector<unsigned short> units = fuzzsupport::UnitsOf(data, n);
  ExactUnits src(units.data(), units.size());
  const unsigned u = static_cast<unsigned>(units.size());
  const int need = CVCMMap::UnicodeToUtf8(units.empty() ? nullptr : src.get(), u, nullptr, 0);
  FUZZ_CHECK(need >= 0 && need <= 3 * static_cast<int>(u), "need %d for %u units", need, u);
  if (need <= 0) return;
  std::vector<char> zeros(static_cast<size_t>(need));
  ExactBytes dst(reinterpret_cast<const uint8_t*>(zeros.data()), zeros.size());
  const int wrote = CVCMMap::UnicodeToUtf8(src.get(), u, dst.get(), need);
  FUZZ_CHECK(wrote == need, "wrote %d, need %d", wrote, need);
  if (need > 1) {
    std::vector<char> marks(static_cast<size_t>(need - 1), '\x5a');
    ExactBytes shortDst(reinterpret_cast<const uint8_t*>(marks.data()), marks.size());
    const int none = CVCMMap::UnicodeToUtf8(src.get(), u, shortDst.get(), need - 1);
    FUZZ_CHECK(none == 0, "short buffer gave %d", none);
    for (int i = 0; i < need - 1; ++i) {
      FUZZ_CHECK(shortDst.get()[i] == '\x5a', "short buffer written at %d", i);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned cp = (data[0] & 1) ? 65001u : 0u;
  const unsigned mode = (data[0] >> 1) & 3;
  const unsigned room = data[1];
  data += 2;
  size -= 2;
  switch (mode) {
    case 0: MultiToWide(cp, data, size, room); break;
    case 1: WideToMulti(cp, data, size, room); break;
    case 2: Utf8Raw(data, size, room); break;
    default: UnicodeUtf8Raw(data, size); break;
  }
  return 0;
}
