// Runs of difference tokens, the bulk of a geometry-string body: a scalar
// reader that defines the result and an SSSE3 one that reads 16 characters
// (two tokens) per step with the same points. Thread-safe (constant tables).
#include "vi/com/util/spatial/GeoCodecInternal.h"
#include "vi/vos/vbase/VCpuFeatures.h"

#if defined(__i386__) || defined(__x86_64__)
#define TESSEL_GEOCODEC_SSSE3 1
#include <tmmintrin.h>
#else
#define TESSEL_GEOCODEC_SSSE3 0
#endif

namespace _mirvo_vi {
namespace geocodec_internal {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kSignBit = 8388608;  // 2^23
// Bits above 23 of a group: set for a character outside the alphabet.
constexpr uint32_t kOutsideGroup = 0xFF000000u;

// The alphabet value of a byte shifted to each of the four places of a
// 24-bit group, kOutsideGroup for a byte outside the alphabet, so that the
// OR of a group's four entries is its value, above 2^24 - 1 exactly when
// one of its bytes is outside (built at compile time).
struct GroupPlaceValues {
  uint32_t v[4][256];
};

constexpr GroupPlaceValues MakeGroupPlaceValues() {
  GroupPlaceValues t{};
  for (int place = 0; place < 4; ++place) {
    for (int c = 0; c < 256; ++c) t.v[place][c] = kOutsideGroup;
    for (int i = 0; i < 64; ++i) {
      t.v[place][static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint32_t>(i) << (6 * place);
    }
  }
  return t;
}

constexpr GroupPlaceValues kGroupPlaceValues = MakeGroupPlaceValues();

inline uint32_t Group24(const unsigned char* p) {
  return kGroupPlaceValues.v[0][p[0]] | kGroupPlaceValues.v[1][p[1]] | kGroupPlaceValues.v[2][p[2]] |
         kGroupPlaceValues.v[3][p[3]];
}

// Magnitudes above 2^23 carry the sign bit; 2^23 itself reads as +2^23.
// The result is modulo 2^32, i.e. -(v - 2^23) for a negative one.
inline uint32_t DiffOfGroup(uint32_t v) { return v <= kSignBit ? v : kSignBit - v; }

#if TESSEL_GEOCODEC_SSSE3
// Validity of a byte from its two nibbles: one class bit per high nibble
// (0x2_: '+' '/', 0x3_: digits, 0x4_/0x6_: letters from 1, 0x5_/0x7_:
// letters to 0xA, every other high nibble: nothing), and per low nibble the
// classes in which it is not in the alphabet. A byte is outside exactly
// when both lookups share a bit.
constexpr unsigned char kClassOfHigh[16] = {0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                            0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};
constexpr unsigned char kOutsideByLow[16] = {0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                             0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A};
// Value minus byte by high nibble; index 1 is '/' (0x2F, moved down by one).
constexpr signed char kOffsetByHigh[16] = {0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0};

__attribute__((target("ssse3"))) size_t DecodeDiffRunSsse3Impl(const unsigned char* text, size_t tokens,
                                                                 _VPoint* out, uint32_t* x, uint32_t* y) {
  const __m128i classOfHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kClassOfHigh));
  const __m128i outsideByLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOutsideByLow));
  const __m128i offsetByHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOffsetByHigh));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i pairWeights = _mm_set1_epi16(static_cast<short>(1 | 64 << 8));  // bytes 1, 64
  const __m128i groupWeights = _mm_set1_epi32(1 | 4096 << 16);                    // words 1, 4096
  const __m128i signBit = _mm_set1_epi32(static_cast<int>(kSignBit));
  // The running point in both halves: (x, y, x, y).
  __m128i point = _mm_setr_epi32(static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*x),
                                 static_cast<int>(*y));
  size_t k = 0;
  for (; k + 2 <= tokens; k += 2) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 8 * k));
    const __m128i high = _mm_and_si128(_mm_srli_epi32(bytes, 4), nibble);
    const __m128i low = _mm_and_si128(bytes, nibble);
    const __m128i outside = _mm_and_si128(_mm_shuffle_epi8(classOfHigh, high), _mm_shuffle_epi8(outsideByLow, low));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())) != 0xFFFF) break;
    const __m128i offset = _mm_shuffle_epi8(offsetByHigh, _mm_add_epi8(high, _mm_cmpeq_epi8(bytes, slash)));
    const __m128i values = _mm_add_epi8(bytes, offset);
    // Groups (x0, y0, x1, y1) of 24 bits, least significant character first.
    const __m128i groups = _mm_madd_epi16(_mm_maddubs_epi16(values, pairWeights), groupWeights);
    const __m128i negative = _mm_cmpgt_epi32(groups, signBit);
    const __m128i magnitude = _mm_sub_epi32(groups, _mm_and_si128(negative, signBit));
    const __m128i diffs = _mm_sub_epi32(_mm_xor_si128(magnitude, negative), negative);
    // (dx0, dy0, dx0 + dx1, dy0 + dy1) added to the running point.
    const __m128i points = _mm_add_epi32(point, _mm_add_epi32(diffs, _mm_slli_si128(diffs, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), points);
    point = _mm_shuffle_epi32(points, _MM_SHUFFLE(3, 2, 3, 2));
  }
  *x = static_cast<uint32_t>(_mm_cvtsi128_si32(point));
  *y = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(point, 4)));
  return k + DecodeDiffRunScalar(text + 8 * k, tokens - k, out + k, x, y);
}
#endif

}  // namespace

static_assert(sizeof(_VPoint) == 8, "two points fill one 16-byte store");

size_t DecodeDiffRunScalar(const unsigned char* text, size_t tokens, _VPoint* out, uint32_t* x, uint32_t* y) {
  uint32_t rx = *x, ry = *y;
  size_t k = 0;
  for (; k < tokens; ++k) {
    const uint32_t gx = Group24(text + 8 * k);
    const uint32_t gy = Group24(text + 8 * k + 4);
    if ((gx | gy) > 0xFFFFFFu) break;
    rx += DiffOfGroup(gx);
    ry += DiffOfGroup(gy);
    out[k].x = static_cast<int32_t>(rx);
    out[k].y = static_cast<int32_t>(ry);
  }
  *x = rx;
  *y = ry;
  return k;
}

bool DiffRunSsse3Available() {
#if TESSEL_GEOCODEC_SSSE3
  static const bool available = cpu::HasSsse3();
  return available;
#else
  return false;
#endif
}

size_t DecodeDiffRunSsse3(const unsigned char* text, size_t tokens, _VPoint* out, uint32_t* x, uint32_t* y) {
#if TESSEL_GEOCODEC_SSSE3
  if (DiffRunSsse3Available()) return DecodeDiffRunSsse3Impl(text, tokens, out, x, y);
#endif
  return DecodeDiffRunScalar(text, tokens, out, x, y);
}

size_t DecodeDiffRun(const unsigned char* text, size_t tokens, _VPoint* out, uint32_t* x, uint32_t* y) {
  return DecodeDiffRunSsse3(text, tokens, out, x, y);
}

}  // namespace geocodec_internal
}  // namespace _mirvo_vi
