// Private to the code-page converter: the packed code page 936 tables
// compiled into the library, their unpacked heap form and the lookup shared
// by both directions. Hidden from the shared object; tests reach it through
// the static archive.
//
// Thread contract: Lookup is thread-compatible (read-only on a filled table);
// Unpack and Free are thread-hostile and run only from CVCMMap::GlobalInit /
// GlobalUnInit, at start-up and shut-down.
#ifndef TESSEL_VI_VOS_VBASE_VCMMAPINTERNAL_H
#define TESSEL_VI_VOS_VBASE_VCMMAPINTERNAL_H

#include <climits>
#include <cstring>

#include "vi/vos/VMem.h"

namespace _mirvo_vi {
namespace cmmap {

// Source position this module passes to CVMem::Allocate.
constexpr char kSourceFile[] = "engine/dev/src/vi/vos/vbase/VCMMap";

// Packed blobs (generated into VCMMapTables936.cpp by
// tools/gen_cp936_tables.py). Layout, 16-bit fields little-endian: magic
// (2 bytes), format word, range count, default unit, then per range its first
// key and key count, then one 16-bit value per key, ranges in order.
// "MM": key = lead << 8 | trail, value = UTF-16 unit.
// "WM": key = UTF-16 unit, value = code with the lead byte in the low 8 bits
// and the trail byte in the high 8 bits; 0xFFFF = no mapping.
extern const unsigned char kMultiToWideBlob[];
extern const unsigned int kMultiToWideBlobSize;
extern const unsigned char kWideToMultiBlob[];
extern const unsigned int kWideToMultiBlobSize;

// Magic words as they read from the blob (two ASCII letters, little-endian).
constexpr unsigned short kMagicMultiToWide = 'M' | 'M' << 8;
constexpr unsigned short kMagicWideToMulti = 'W' | 'M' << 8;

// The four header words, copied from the blob.
struct TableHeader {
  unsigned short magic;
  unsigned short format;
  unsigned short rangeCount;
  unsigned short defaultUnit;  // stored, never used
};

// One unpacked range: keys [first, first + count) map to values[key - first].
// `values` is a CVMem block of its own, owned by the table.
struct Range {
  unsigned short first;
  unsigned short count;
  unsigned short* values;
};

// An unpacked table. Empty (rangeCount 0, ranges null) until filled.
struct Table {
  TableHeader header;
  Range* ranges;  // CVMem block of header.rangeCount records, owned
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(TableHeader) == 8, "table header is four 16-bit words");
static_assert(sizeof(Range) == 8, "range record is 8 bytes on the 32-bit target");
static_assert(sizeof(Table) == 12, "table is header plus range pointer");
#endif

// The process-wide tables: multibyte -> 16-bit ("MM") and 16-bit ->
// multibyte ("WM"). Zero (empty) at load; filled by CVCMMap::GlobalInit.
extern Table g_multiToWide;
extern Table g_wideToMulti;

// Allocator used by Unpack; CVMem::Allocate in the library, a failing double
// in tests.
using AllocFn = void* (*)(unsigned int size, const char* file, int line);

// Fills `table` (which must be empty) from `blob`. The range array is
// allocated at source line `rangesLine`, each value block at `valuesLine`.
// On an allocation failure or a malformed blob every block made so far is
// freed, the header is zeroed and false is returned.
bool Unpack(const unsigned char* blob, unsigned int blobSize, unsigned short magic,
            int rangesLine, int valuesLine, AllocFn alloc, Table* table);

// Unpacks "MM" then "WM" into the (empty) process-wide tables with `alloc`;
// a table that fails stays empty, the other is unaffected.
void FillTables(AllocFn alloc);

// Frees every value block and the range array (CVMem::Deallocate) and empties
// the table.
void Free(Table* table);

// Looks `key` up by bisection. False when the table has fewer than two
// ranges, or the key lies outside every range.
bool Lookup(const Table& table, unsigned short key, unsigned short* value);

// The same lookup, first trying the ranges `guess` and `guess + 1` (any
// int; out-of-range guesses are skipped). On success *found is the index
// of the range that held `key`.
bool LookupNear(const Table& table, unsigned short key, int guess, int* found,
                unsigned short* value);

// Code page 936 bytes src[0, srcBytes) to at most dstUnits 16-bit units
// through g_multiToWide (dst null: only counted, an upper bound). Stops at a
// 0 byte or a lead byte whose trail lies past srcBytes; 0x80 is the euro
// sign, 0xFF and unmapped pairs give nothing. Returns the units produced.
int Cp936ToWide(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits);

// 16-bit units src[0, srcUnits) to code page 936 bytes through
// g_wideToMulti, at most dstBytes (dst null: only counted). Stops at a 0 unit
// or where the next character does not fit; unmapped characters are dropped.
// Returns the bytes produced.
int WideToCp936(const unsigned short* src, int srcUnits, unsigned char* dst, int dstBytes);

// Direct lookups made from the unpacked tables by FillTables, so that a
// conversion reads one table entry per character instead of searching the
// ranges. Static storage of 191.5 KiB (63.5 KiB one way, 128 KiB the other),
// written only by FillTables; its pages are touched (and so resident) once
// GlobalInit has run. A direction whose table did not unpack, or whose
// ranges are not sorted and disjoint, keeps its flag false and converts
// through the ranges.
struct DirectTables {
  // Code page 936 -> unit. Index: the byte itself for a byte below 0x81 or
  // 0xFF; (lead - 0x80) << 8 | trail for a lead byte 0x81-0xFE. 0xFFFF: no
  // unit (0xFF, pairs outside the table and pairs mapped to 0xFFFF).
  unsigned short multiToWide[0x7F00];
  // Unit -> code: units below 0x80 themselves, others lead | trail << 8;
  // 0: nothing is written (no range, 0xFFFF or a value in 0x80-0xFF).
  unsigned short wideToMulti[0x10000];
  bool multiToWideFilled;
  bool wideToMultiFilled;
};
extern DirectTables g_direct;

// Fill one direction of g_direct from its unpacked table (thread-hostile,
// from FillTables); false, and the direct table unused, when the table has
// fewer than two ranges, unsorted or overlapping ranges, or (the "WM" table)
// a value the direct form cannot tell from a single byte.
bool FillDirectMultiToWide(const Table& table, unsigned short* direct);
bool FillDirectWideToMulti(const Table& table, unsigned short* direct);

// Empties both unpacked tables (Free) and marks the direct ones unused.
void FreeTables();

// The loops a direct conversion may use: the scalar ones only, SSE2 blocks
// too (bytes to units; units to bytes have none), or also the SSSE3 blocks
// where the processor has SSSE3. The results are the same; the tests run
// each.
enum class Cp936Simd { kScalar, kSse2, kSsse3 };

// Cp936ToWide / WideToCp936 with a non-null dst through a filled direct
// table: the same results.
int Cp936ToWideDirect(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits,
                      Cp936Simd simd);
int WideToCp936Direct(const unsigned short* src, int srcUnits, unsigned char* dst, int dstBytes,
                      Cp936Simd simd);

// UTF-8 bytes src[0, srcBytes) to at most dstUnits 16-bit units (dst null:
// only counted, no limit). Stops at a 0 byte or a truncated sequence; a
// stray continuation byte is its own unit, a sequence of four to six bytes
// gives the low 16 bits of its code point. Returns the units produced.
// Utf8ToWideScalar defines the result; Utf8ToWideSimd gives the same units
// with SSSE3 when the processor has it (Utf8ToWideSimdAvailable), else
// falls back to the scalar one; Utf8ToWide is the one the converter uses.
// With `tailUntouched` false the SIMD path may also write anything into
// dst[result, dstUnits), for a caller that clears those units afterwards;
// true leaves them as they were, as the scalar path does.
int Utf8ToWideScalar(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits);
int Utf8ToWideSimd(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits,
                   bool tailUntouched = true);
bool Utf8ToWideSimdAvailable();
int Utf8ToWide(const unsigned char* src, int srcBytes, unsigned short* dst, int dstUnits,
               bool tailUntouched = true);

#if defined(__i386__) || defined(__x86_64__)
// UTF-8 of src[0, srcUnits), which holds no 0 unit, in whole blocks of
// eight units while at least 32 bytes of dst remain; may store up to 16 bytes past
// the bytes it reports (for a caller that fills dst exactly, those are
// written again later). Returns the bytes produced, *used the units taken.
// Needs SSSE3 (WideToUtf8Ssse3Available).
int WideToUtf8Ssse3Blocks(const unsigned short* src, int srcUnits, unsigned char* dst,
                          int dstBytes, int* used);
bool WideToUtf8Ssse3Available();
#endif

// UTF-8 of src[0, srcUnits) into exactly the `dstBytes` it takes (counted
// before), as UnicodeToUtf8 fills its buffer; `allowSsse3` false keeps to
// the SSE2 and scalar loops, for comparing both.
int WideToUtf8Filled(const unsigned short* src, int srcUnits, unsigned char* dst, int dstBytes,
                     bool allowSsse3);

// Counted block (32-bit count, then `n` zeroed elements) allocated at this
// module's `line`; returns the first element. Null when the size does not
// fit in 31 bits or the heap is exhausted. Release with DeleteCountedBlock.
template <typename T>
T* NewCountedBlock(long long n, int line) {
  if (n < 0) return nullptr;
  const unsigned long long bytes = 4ull + static_cast<unsigned long long>(n) * sizeof(T);
  if (bytes > static_cast<unsigned long long>(INT_MAX)) return nullptr;
  const int count = static_cast<int>(n);
  void* block = CVMem::Allocate(static_cast<unsigned int>(bytes), kSourceFile, line);
  if (block == nullptr) return nullptr;
  std::memcpy(block, &count, sizeof count);
  unsigned char* first = static_cast<unsigned char*>(block) + 4;
  std::memset(first, 0, static_cast<size_t>(bytes - 4));
  return reinterpret_cast<T*>(first);
}

// Frees a block from NewCountedBlock (elements are trivial); null is ignored.
inline void DeleteCountedBlock(void* first) {
  if (first != nullptr) CVMem::Deallocate(static_cast<unsigned char*>(first) - 4);
}

}  // namespace cmmap
}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VBASE_VCMMAPINTERNAL_H
