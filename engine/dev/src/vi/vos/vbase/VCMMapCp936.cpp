// Code page 936 side of CVCMMap: the process-wide unpacked tables (filled
// and freed from CVCMMap::GlobalInit / GlobalUnInit), their lookups and the
// two conversions between code page 936 bytes and 16-bit units.
#include <climits>
#include <cstring>

#include "vi/vos/VMem.h"
#include "vi/vos/vbase/VCMMapInternal.h"

namespace _mirvo_vi {
namespace cmmap {

// Empty at load (constant-initialised, no constructor runs).
Table g_multiToWide = {};
Table g_wideToMulti = {};

namespace {

unsigned short ReadWord(const unsigned char* p) {
  return static_cast<unsigned short>(p[0] | p[1] << 8);
}

}  // namespace

bool Unpack(const unsigned char* blob, unsigned int blobSize, unsigned short magic,
            int rangesLine, int valuesLine, AllocFn alloc, Table* table) {
  *table = Table{};
  if (blob == nullptr || blobSize < 8 || ReadWord(blob) != magic) return false;
  TableHeader header;
  header.magic = ReadWord(blob);
  header.format = ReadWord(blob + 2);
  header.rangeCount = ReadWord(blob + 4);
  header.defaultUnit = ReadWord(blob + 6);
  const unsigned int count = header.rangeCount;
  // The blob must hold the range records and every value they announce.
  unsigned long long need = 8ull + 4ull * count;
  if (need > blobSize) return false;
  for (unsigned int i = 0; i < count; ++i) need += 2ull * ReadWord(blob + 8 + 4 * i + 2);
  if (need > blobSize) return false;
  if (count == 0) {
    table->header = header;
    return true;
  }

  Range* ranges = static_cast<Range*>(
      alloc(static_cast<unsigned int>(count * sizeof(Range)), kSourceFile, rangesLine));
  if (ranges == nullptr) return false;
  const unsigned char* values = blob + 8 + 4 * count;
  for (unsigned int i = 0; i < count; ++i) {
    Range& r = ranges[i];
    r.first = ReadWord(blob + 8 + 4 * i);
    r.count = ReadWord(blob + 8 + 4 * i + 2);
    r.values = nullptr;
    if (r.count == 0) continue;
    r.values = static_cast<unsigned short*>(
        alloc(2u * r.count, kSourceFile, valuesLine));
    if (r.values == nullptr) {
      for (unsigned int j = 0; j < i; ++j) CVMem::Deallocate(ranges[j].values);
      CVMem::Deallocate(ranges);
      return false;
    }
    for (unsigned int k = 0; k < r.count; ++k) r.values[k] = ReadWord(values + 2 * k);
    values += 2 * r.count;
  }
  table->header = header;
  table->ranges = ranges;
  return true;
}

void Free(Table* table) {
  if (table->ranges != nullptr) {
    for (unsigned int i = 0; i < table->header.rangeCount; ++i) {
      CVMem::Deallocate(table->ranges[i].values);
    }
    CVMem::Deallocate(table->ranges);
  }
  table->header.rangeCount = 0;
  table->ranges = nullptr;
}

bool Lookup(const Table& table, unsigned short key, unsigned short* value) {
  const Range* r = table.ranges;
  const int n = table.header.rangeCount;
  if (r == nullptr || n < 2) return false;
  if (key < r[0].first) return false;
  if (key >= static_cast<unsigned int>(r[n - 1].first) + r[n - 1].count) return false;
  // Ranges are sorted by first key and disjoint: find the last one starting
  // at or below `key`.
  int lo = 0;
  int hi = n - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (r[mid].first <= key) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  const unsigned int offset = static_cast<unsigned int>(key) - r[lo].first;
  if (offset >= r[lo].count) return false;
  *value = r[lo].values[offset];
  return true;
}

bool LookupNear(const Table& table, unsigned short key, int guess, int* found,
                unsigned short* value) {
  const Range* r = table.ranges;
  const int n = table.header.rangeCount;
  if (r == nullptr || n < 2) return false;
  // Ranges are disjoint, so a range holding `key` is the one the bisection
  // would find: trying the guessed ranges first cannot change the result.
  for (int g = guess; g <= guess + 1; ++g) {
    if (g < 0 || g >= n) continue;
    const unsigned int offset = static_cast<unsigned int>(key) - r[g].first;
    if (offset < r[g].count) {
      *found = g;
      *value = r[g].values[offset];
      return true;
    }
  }
  if (!Lookup(table, key, value)) return false;
  // Where the bisection ended, for the caller's next guess.
  int lo = 0;
  int hi = n - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (r[mid].first <= key) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  *found = lo;
  return true;
}

void FillTables(AllocFn alloc) {
  g_direct.multiToWideFilled =
      Unpack(kMultiToWideBlob, kMultiToWideBlobSize, kMagicMultiToWide, 745, 774, alloc,
             &g_multiToWide) &&
      FillDirectMultiToWide(g_multiToWide, g_direct.multiToWide);
  g_direct.wideToMultiFilled =
      Unpack(kWideToMultiBlob, kWideToMultiBlobSize, kMagicWideToMulti, 821, 850, alloc,
             &g_wideToMulti) &&
      FillDirectWideToMulti(g_wideToMulti, g_direct.wideToMulti);
}

void FreeTables() {
  g_direct.multiToWideFilled = false;
  g_direct.wideToMultiFilled = false;
  Free(&g_multiToWide);
  Free(&g_wideToMulti);
}

namespace {

constexpr unsigned short kNoMapping = 0xFFFF;

}  // namespace

int Cp936ToWide(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits) {
  if (dst != nullptr && g_direct.multiToWideFilled) {
    return Cp936ToWideDirect(src, srcBytes, dst, dstUnits, Cp936Simd::kSsse3);
  }
  const cmmap::Table& table = cmmap::g_multiToWide;
  int i = 0;
  int out = 0;
  if (dst == nullptr) {
    // Counting: one unit per byte below 0x81 and per double-byte pair, an
    // upper bound of what the conversion produces.
    while (i < srcBytes && src[i] != 0) {
      const unsigned char b = src[i];
      if (b < 0x81) {
        ++out;
        ++i;
      } else if (b == 0xFF) {
        ++i;
      } else {
        if (i + 1 >= srcBytes) break;  // pair cut by the byte budget
        ++out;
        i += 2;
      }
    }
    return out;
  }
  // The "MM" table has one range per lead byte in order (perhaps two for
  // one lead), so the lead byte itself nearly names its range: the range
  // guessed from it is tried first, then its neighbours and the bisection
  // (LookupNear). Ranges are disjoint, so the result is the same.
  const cmmap::Range* ranges = table.ranges;
  const bool usable = ranges != nullptr && table.header.rangeCount >= 2;
  const int lastGuess = usable ? table.header.rangeCount - 1 : 0;
  // Index of the range of lead byte L is L - base: base is the first lead,
  // one less when an earlier lead has two ranges. Taken from where the
  // hanzi start (lead 0xB0); any other text is found by LookupNear.
  int base = usable ? ranges[0].first >> 8 : 0;
  const int hanzi = 0xB0 - base + 1;
  if (usable && hanzi >= 0 && hanzi <= lastGuess && ranges[hanzi].first >> 8 == 0xB0) --base;
  while (i < srcBytes && out < dstUnits) {
    unsigned char b = src[i];
    if (b < 0x80) {
      // A run of ASCII without going round the whole loop.
      do {
        if (b == 0) return out;
        dst[out++] = b;
        ++i;
        if (i >= srcBytes || out >= dstUnits) return out;
        b = src[i];
      } while (b < 0x80);
    }
    if (b == 0x80) {
      dst[out++] = 0x20AC;
      ++i;
      continue;
    }
    if (b == 0xFF) {
      ++i;
      continue;
    }
    if (i + 1 >= srcBytes) break;  // the trail byte lies past the budget
    const unsigned int key = static_cast<unsigned int>(b) << 8 | src[i + 1];
    i += 2;
    if (!usable) continue;
    unsigned short unit;
    int g = b - base;
    g = g > lastGuess ? lastGuess : g;
    const cmmap::Range& r = ranges[g < 0 ? 0 : g];
    const unsigned int offset = key - r.first;
    if (offset < r.count) {
      unit = r.values[offset];
    } else {
      int found;
      // The ranges just before and after the guess, then the bisection.
      if (!cmmap::LookupNear(table, static_cast<unsigned short>(key), g - 1, &found, &unit)) {
        continue;
      }
    }
    if (unit != kNoMapping) dst[out++] = unit;
  }
  return out;
}

int WideToCp936(const unsigned short* src, int srcUnits, unsigned char* dst, int dstBytes) {
  if (dst != nullptr && g_direct.wideToMultiFilled) {
    return WideToCp936Direct(src, srcUnits, dst, dstBytes, Cp936Simd::kSsse3);
  }
  const cmmap::Table& table = cmmap::g_wideToMulti;
  const cmmap::Range* ranges = table.ranges;
  const bool usable = ranges != nullptr && table.header.rangeCount >= 2;
  // Consecutive characters tend to come from the same range (hanzi all lie
  // in one): the range of the last hit is tried first.
  int hint = 0;
  const cmmap::Range* last = usable ? &ranges[0] : nullptr;
  int out = 0;
  for (int i = 0; i < srcUnits; ++i) {
    const unsigned short u = src[i];
    if (u <= 0x7F) {
      if (u == 0) break;
      if (dst != nullptr) {
        if (dstBytes - out < 1) break;
        dst[out] = static_cast<unsigned char>(u);
      }
      ++out;
      continue;
    }
    if (!usable) continue;
    unsigned short code;
    const unsigned int offset = static_cast<unsigned int>(u) - last->first;
    if (offset < last->count) {
      code = last->values[offset];
    } else {
      if (!cmmap::LookupNear(table, u, hint, &hint, &code)) continue;
      last = &ranges[hint];
    }
    if (code == kNoMapping || (code >= 0x80 && code <= 0xFF)) {
      continue;  // no mapping: the character is dropped
    }
    if (dst != nullptr) {
      if (dstBytes - out < 2) break;
      dst[out] = static_cast<unsigned char>(code & 0xFF);  // lead
      dst[out + 1] = static_cast<unsigned char>(code >> 8);  // trail
    }
    out += 2;
  }
  return out;
}

}  // namespace cmmap
}  // namespace _mirvo_vi
