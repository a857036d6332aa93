// CVCMMap: raw conversions between 16-bit text and code page 936 / UTF-8,
// and the lifetime of the unpacked code page 936 tables.
#include "vi/vos/VCMMap.h"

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

}  // namespace cmmap

namespace {

constexpr unsigned short kNoMapping = 0xFFFF;

void* HeapAllocate(unsigned int size, const char* file, int line) {
  return CVMem::Allocate(size, file, line);
}

int UnitLength(const unsigned short* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// ---- code page 0 ----------------------------------------------------------

int Cp936ToWide(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits) {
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
  while (i < srcBytes && out < dstUnits && src[i] != 0) {
    const unsigned char b = src[i];
    if (b < 0x80) {
      dst[out++] = b;
      ++i;
    } else if (b == 0x80) {
      dst[out++] = 0x20AC;
      ++i;
    } else if (b == 0xFF) {
      ++i;
    } else {
      if (i + 1 >= srcBytes) break;  // the trail byte lies past the budget
      const unsigned short key = static_cast<unsigned short>(b << 8 | src[i + 1]);
      i += 2;
      unsigned short unit;
      if (cmmap::Lookup(table, key, &unit) && unit != kNoMapping) dst[out++] = unit;
    }
  }
  return out;
}

int WideToCp936(const unsigned short* src, int srcUnits, unsigned char* dst, int dstBytes) {
  const cmmap::Table& table = cmmap::g_wideToMulti;
  int out = 0;
  for (int i = 0; i < srcUnits && src[i] != 0; ++i) {
    const unsigned short u = src[i];
    if (u <= 0x7F) {
      if (dst != nullptr) {
        if (dstBytes - out < 1) break;
        dst[out] = static_cast<unsigned char>(u);
      }
      ++out;
      continue;
    }
    unsigned short code;
    if (!cmmap::Lookup(table, u, &code) || code == kNoMapping || (code >= 0x80 && code <= 0xFF)) {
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

// ---- UTF-8 ------------------------------------------------------------------

int WideToUtf8(const unsigned short* src, int srcUnits, unsigned char* dst, int dstBytes) {
  int out = 0;
  for (int i = 0; i < srcUnits && src[i] != 0; ++i) {
    const unsigned int u = src[i];
    // Surrogates are encoded one by one, three bytes each.
    const int n = u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
    if (dst != nullptr) {
      if (n > dstBytes - out) break;
      unsigned char* p = dst + out;
      if (n == 1) {
        p[0] = static_cast<unsigned char>(u);
      } else if (n == 2) {
        p[0] = static_cast<unsigned char>(0xC0 | u >> 6);
        p[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      } else {
        p[0] = static_cast<unsigned char>(0xE0 | u >> 12);
        p[1] = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      }
    }
    out += n;
  }
  return out;
}

int Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xFC) return 6;
  if (lead >= 0xF8) return 5;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;  // ASCII, or a stray continuation byte taken as its own value
}

int Utf8ToWide(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits) {
  int remaining = srcBytes;
  int out = 0;
  while (remaining > 0 && *src != 0 && (dst == nullptr || out < dstUnits)) {
    const int n = Utf8SequenceLength(*src);
    if (n > remaining) break;  // truncated sequence: ends the conversion
    unsigned int unit;
    if (n == 1) {
      unit = src[0];
    } else if (n == 2) {
      unit = (src[0] & 0x1Fu) << 6 | (src[1] & 0x3Fu);
    } else {
      // The last three bytes give the low 16 bits of the code point.
      unit = (src[n - 3] & 0x0Fu) << 12 | (src[n - 2] & 0x3Fu) << 6 | (src[n - 1] & 0x3Fu);
    }
    if (dst != nullptr) dst[out] = static_cast<unsigned short>(unit);
    ++out;
    src += n;
    remaining -= n;
  }
  return out;
}

}  // namespace

void cmmap::FillTables(AllocFn alloc) {
  Unpack(kMultiToWideBlob, kMultiToWideBlobSize, kMagicMultiToWide, 745, 774, alloc,
         &g_multiToWide);
  Unpack(kWideToMultiBlob, kWideToMultiBlobSize, kMagicWideToMulti, 821, 850, alloc,
         &g_wideToMulti);
}

int CVCMMap::GlobalInit() {
  GlobalUnInit();
  cmmap::FillTables(HeapAllocate);
  return 1;
}

void CVCMMap::GlobalUnInit() {
  cmmap::Free(&cmmap::g_multiToWide);
  cmmap::Free(&cmmap::g_wideToMulti);
}

int CVCMMap::WideCharToMultiByte(unsigned codePage, const unsigned short* src, int srcUnits,
                                 char* dst, int dstBytes, const char* /*defaultChar*/,
                                 int* /*usedDefault*/) {
  if (src == nullptr) return 0;
  if (srcUnits < 0) srcUnits = UnitLength(src);
  if (srcUnits == 0 || (dst != nullptr && dstBytes <= 0)) return 0;
  unsigned char* out = reinterpret_cast<unsigned char*>(dst);
  return codePage == 0 ? WideToCp936(src, srcUnits, out, dstBytes)
                       : WideToUtf8(src, srcUnits, out, dstBytes);
}

int CVCMMap::MultiByteToWideChar(unsigned codePage, const char* src, int srcBytes,
                                 unsigned short* dst, int dstUnits) {
  if (src == nullptr || srcBytes <= 0) return 0;
  if (dst != nullptr && dstUnits <= 0) return 0;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  return codePage == 0 ? Cp936ToWide(in, srcBytes, dst, dstUnits)
                       : Utf8ToWide(in, srcBytes, dst, dstUnits);
}

int CVCMMap::UnicodeToUtf8(unsigned short* src, unsigned int units, char* dst, int dstBytes) {
  if (src == nullptr || src[0] == 0 || units == 0) return 0;
  const int srcUnits = static_cast<int>(units);
  const int need = WideCharToMultiByte(65001, src, srcUnits, nullptr, 0);
  if (dst == nullptr || dstBytes <= 0) return need;
  if (dstBytes < need) return 0;
  std::memset(dst, 0, static_cast<size_t>(need));
  return WideCharToMultiByte(65001, src, srcUnits, dst, need);
}

int CVCMMap::Utf8ToUnicode(char* src, unsigned int bytes, unsigned short* dst,
                           unsigned int dstUnits) {
  if (src == nullptr || src[0] == 0 || bytes == 0) return 0;
  const int srcBytes = static_cast<int>(bytes);
  const int need = MultiByteToWideChar(65001, src, srcBytes, nullptr, 0);
  if (dst == nullptr || dstUnits == 0) return need;
  std::memset(dst, 0, static_cast<size_t>(dstUnits) * sizeof(unsigned short));
  const unsigned int limit =
      static_cast<unsigned int>(need) < dstUnits ? static_cast<unsigned int>(need) : dstUnits - 1;
  return MultiByteToWideChar(65001, src, srcBytes, dst, static_cast<int>(limit));
}

char* CVCMMap::Utf8ToAnsic(char* src, unsigned int bytes, unsigned int& outBytes) {
  outBytes = 0;
  if (src == nullptr || bytes == 0) return nullptr;
  const int srcBytes = static_cast<int>(bytes);
  const int units = MultiByteToWideChar(65001, src, srcBytes, nullptr, 0);
  unsigned short* wide = cmmap::NewCountedBlock<unsigned short>(units + 1LL, 699);
  if (wide == nullptr) return nullptr;
  const int got = MultiByteToWideChar(65001, src, srcBytes, wide, units);
  const int n = WideCharToMultiByte(0, wide, got, nullptr, 0);
  char* text = cmmap::NewCountedBlock<char>(n + 1LL, 711);
  if (text != nullptr) {
    WideCharToMultiByte(0, wide, got, text, n);
    outBytes = static_cast<unsigned int>(n) + 1u;
  }
  cmmap::DeleteCountedBlock(wide);
  return text;
}

}  // namespace _mirvo_vi
