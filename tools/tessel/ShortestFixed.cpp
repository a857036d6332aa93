#include "ShortestFixed.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// v = W + F / 2^k with W = floor(|v|) < 2^31 and 22 <= k <= 52. The reals
// that read back as v lie within half an ulp, 2^-(k+1), of it (v is no
// power of two, so both halves are equal); none of them is an integer, so
// they all have W as integer part. With L digits in W, 17 significant
// digits (D = 17 - L decimals) always leave a candidate; the answer is the
// candidate with the fewest decimals and, among those, the one nearest v
// (to_chars: fewest characters, then nearest).
//
// In units of 10^-D the fractional part of v is N = F 10^D / 2^k and half
// an ulp is H = 10^D / 2^(k+1), which exceeds 0.55 (10^(L-1) <= W <
// 2^(53-k)). A candidate with D - j decimals is a multiple of 10^j within H
// of N; one exists exactly when the multiple nearest N is within H, and
// then that one is the answer for j. The bounds N +- H are never
// candidates themselves ((2F +- 1) 5^d / 2^(k+1-d) has an odd numerator and
// k + 1 - d >= 7 for d <= D decimals), so whether reading includes them
// (ties to even) never matters here, and a multiple of 10^(j+1) in range is
// one of 10^j too: j grows from 0 while the nearest multiple stays within
// H.
//
// N is formed from the 64-bit binary fraction F 2^(64-k) in two steps of
// at most eight digits, times 10^(D - D2) and then 10^D2 with D2 =
// min(D, 8): each step multiplies by a 32-bit power of ten (two 32 x 32 ->
// 64 multiplications) and leaves the integer part as a 32-bit word and the
// exact remaining fraction. N is thus the pair (high, low) in base 10^D2
// with low < 10^D2, and its 64-bit fraction rest; H is its whole part
// (< 2^31) and a 64-bit fraction.

namespace tessel_tool {
namespace {

constexpr uint32_t kPow10[10] = {1u,      10u,      100u,      1000u,      10000u,
                                 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

// For 2^e <= W < 2^(e+1): W has `digits` digits, one more from `more` on.
struct DigitsOfRange {
  int digits;
  uint32_t more;
};

constexpr DigitsOfRange kDigitsOfRange[31] = {
    {1, 10u},         {1, 10u},         {1, 10u},         {1, 10u},         {2, 100u},
    {2, 100u},        {2, 100u},        {3, 1000u},       {3, 1000u},       {3, 1000u},
    {4, 10000u},      {4, 10000u},      {4, 10000u},      {4, 10000u},      {5, 100000u},
    {5, 100000u},     {5, 100000u},     {6, 1000000u},    {6, 1000000u},    {6, 1000000u},
    {7, 10000000u},   {7, 10000000u},   {7, 10000000u},   {7, 10000000u},   {8, 100000000u},
    {8, 100000000u},  {8, 100000000u},  {9, 1000000000u}, {9, 1000000000u}, {9, 1000000000u},
    {10, UINT32_MAX},
};

// x / 2^64 times c: the integer part and the fraction left, exact.
struct Scaled {
  uint32_t whole;
  uint64_t fraction;
};

inline Scaled Times(uint64_t x, uint32_t c) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 p = static_cast<unsigned __int128>(x) * c;
  return {static_cast<uint32_t>(p >> 64), static_cast<uint64_t>(p)};
#else
  const uint64_t p0 = static_cast<uint64_t>(static_cast<uint32_t>(x)) * c;
  const uint64_t p1 = static_cast<uint64_t>(static_cast<uint32_t>(x >> 32)) * c;
  const uint64_t mid = (p0 >> 32) + static_cast<uint32_t>(p1);
  return {static_cast<uint32_t>((p1 >> 32) + (mid >> 32)),
          (mid << 32) | static_cast<uint32_t>(p0)};
#endif
}

// x / 2^64 times 10^D: high * 10^D2 + low and the fraction rest.
struct Decimals {
  uint32_t high;
  uint32_t low;
  uint64_t rest;
};

inline Decimals TimesPow10(uint64_t x, uint32_t highScale, uint32_t lowScale) {
  const Scaled a = Times(x, highScale);
  const Scaled b = Times(a.fraction, lowScale);
  return {a.whole, b.whole, b.fraction};
}

constexpr uint64_t kPow10Wide[17] = {1ull,
                                     10ull,
                                     100ull,
                                     1000ull,
                                     10000ull,
                                     100000ull,
                                     1000000ull,
                                     10000000ull,
                                     100000000ull,
                                     1000000000ull,
                                     10000000000ull,
                                     100000000000ull,
                                     1000000000000ull,
                                     10000000000000ull,
                                     100000000000000ull,
                                     1000000000000000ull,
                                     10000000000000000ull};

// Where the multiple of scale (10^j, j >= 1) nearest a value lies, the
// value given as its remainder rem + rest / 2^64 modulo scale.
struct Nearest {
  bool within;  // closer than half an ulp
  bool up;      // above the value (else at or below it)
  bool tie;     // the value lies halfway between two multiples
};

template <typename Word>
inline Nearest NearestMultiple(Word rem, Word scale, uint64_t rest, uint32_t halfWhole,
                               uint64_t halfFraction) {
  const Word twice = rem + rem;
  Word distWhole = rem;
  uint64_t distFraction = rest;
  Nearest n{false, false, twice == scale && rest == 0};
  if (twice > scale || (twice == scale && rest != 0)) {
    n.up = true;
    distWhole = scale - rem - (rest != 0 ? 1 : 0);
    distFraction = 0 - rest;
  }
  n.within = distWhole < halfWhole || (distWhole == halfWhole && distFraction < halfFraction);
  return n;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The 4 decimal digits of v < 10^4 (leading zeros kept) at p, one store.
inline void Write4(uint32_t v, char* p) {
  const uint32_t a = v / 100;
  uint16_t hi = 0, lo = 0;
  std::memcpy(&hi, kDigitPairs + 2 * a, 2);
  std::memcpy(&lo, kDigitPairs + 2 * (v - a * 100), 2);
  // Bytes in text order on a little-endian target.
  const uint32_t word = hi | static_cast<uint32_t>(lo) << 16;
  std::memcpy(p, &word, 4);
}

// The 8 decimal digits of v < 10^8 (leading zeros kept) at p.
inline void Write8(uint32_t v, char* p) {
  const uint32_t a = v / 10000;
  Write4(a, p);
  Write4(v - a * 10000, p + 4);
}

// The 16 decimal digits of high * 10^8 + low (high, low < 10^8, leading
// zeros kept) at p.
inline void Write16Scalar(uint32_t high, uint32_t low, char* p) {
  Write8(high, p);
  Write8(low, p + 8);
}

#if defined(__SSE2__)
// The same with one store: each 8-digit word as two 4-digit halves, each
// half in four 16-bit lanes that divide it by 1000, 100, 10 and 1
// (multiply-high by 8389, 5243, 52429, then by 2^9, 2^13, 2^13: floor(x c /
// 2^23), floor(x c / 2^19), exact for x < 10^4), less ten times the lane
// before.
inline __m128i DigitLanes(uint32_t v) {
  const uint32_t a = v / 10000, b = v - a * 10000;
  __m128i x = _mm_cvtsi32_si128(static_cast<int>(a | b << 16));
  x = _mm_unpacklo_epi16(x, x);
  x = _mm_unpacklo_epi32(x, x);  // a a a a b b b b
  const __m128i first = _mm_setr_epi16(8389, 5243, -13107, 0, 8389, 5243, -13107, 0);
  const __m128i second = _mm_setr_epi16(1 << 9, 1 << 13, 1 << 13, 0, 1 << 9, 1 << 13, 1 << 13, 0);
  const __m128i ones = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  const __m128i q = _mm_add_epi16(_mm_mulhi_epu16(_mm_mulhi_epu16(x, first), second),
                                  _mm_and_si128(x, ones));
  return _mm_sub_epi16(q, _mm_mullo_epi16(_mm_slli_epi64(q, 16), _mm_set1_epi16(10)));
}

inline void Write16Sse2(uint32_t high, uint32_t low, char* p) {
  const __m128i digits = _mm_packus_epi16(DigitLanes(high), DigitLanes(low));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_add_epi8(digits, _mm_set1_epi8('0')));
}
#endif

// The digits of v > 0 ending at end (no leading zeros), right to left.
inline void WriteDigitsBefore(uint32_t v, char* end) {
  while (v >= 100) {
    const uint32_t q = v / 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (v - q * 100), 2);
    v = q;
  }
  if (v >= 10) {
    std::memcpy(end - 2, kDigitPairs + 2 * v, 2);
  } else {
    end[-1] = static_cast<char>('0' + v);
  }
}

template <bool kSse2>
int FormatShortest(double v, char* buf) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const uint32_t top = static_cast<uint32_t>(bits >> 32);
  const int biased = static_cast<int>((top >> 20) & 0x7FF);
  if (biased < 1023 || biased > 1053) return 0;  // |v| < 1, |v| >= 2^31, inf, nan
  const int k = 1075 - biased;                    // 22 .. 52
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const uint64_t fractionBits = m & ((uint64_t{1} << k) - 1);
  if (fractionBits == 0) return 0;  // integral: to_chars may write 1e+05
  const uint32_t whole = static_cast<uint32_t>(m >> k);
  const DigitsOfRange& range = kDigitsOfRange[biased - 1023];
  const int wholeDigits = range.digits + (whole >= range.more ? 1 : 0);
  const int decimals = 17 - wholeDigits;  // 7 .. 16
  const int lowDigits = decimals < 8 ? decimals : 8;
  const uint32_t highScale = kPow10[decimals - lowDigits], lowScale = kPow10[lowDigits];

  const Decimals near = TimesPow10(fractionBits << (64 - k), highScale, lowScale);
  const uint64_t unit = kPow10Wide[decimals];
  const uint32_t halfWhole = static_cast<uint32_t>(unit >> (k + 1));
  const uint64_t halfFraction = unit << (63 - k);

  // Decimals dropped (one always stays): first along the low word, with
  // 32-bit remainders, then, once all its digits went, along the high one.
  const int maxDrops = decimals - 1;
  int drops = 0;
  Nearest best{true, near.rest > uint64_t{1} << 63, near.rest == uint64_t{1} << 63};
  uint32_t rem = 0, digitsLeft = near.low;
  const int lowDrops = maxDrops < lowDigits ? maxDrops : lowDigits;
  while (drops < lowDrops) {
    const uint32_t next = digitsLeft / 10;
    const uint32_t nextRem = rem + (digitsLeft - next * 10) * kPow10[drops];
    const Nearest n = NearestMultiple<uint32_t>(nextRem, kPow10[drops + 1], near.rest, halfWhole,
                                                halfFraction);
    if (!n.within) break;
    best = n;
    rem = nextRem;
    digitsLeft = next;
    ++drops;
  }
  uint32_t high = near.high, low = near.low;
  if (drops == lowDigits && drops < maxDrops) {
    // low is all dropped: the remainders now take high's digits too.
    uint32_t highRem = 0, highLeft = near.high;
    int highDrops = 0;
    while (drops < maxDrops) {
      const uint32_t next = highLeft / 10;
      const uint32_t nextHighRem = highRem + (highLeft - next * 10) * kPow10[highDrops];
      const uint64_t wideRem = static_cast<uint64_t>(nextHighRem) * lowScale + near.low;
      const Nearest n = NearestMultiple<uint64_t>(wideRem, kPow10Wide[drops + 1], near.rest,
                                                  halfWhole, halfFraction);
      if (!n.within) break;
      best = n;
      highRem = nextHighRem;
      highLeft = next;
      ++drops;
      ++highDrops;
    }
    if (highDrops > 0) {
      high = high - highRem + (best.up ? kPow10[highDrops] : 0);
      low = 0;
      rem = 0;
    }
  }
  if (best.tie) return 0;  // to_chars decides
  if (drops <= lowDigits) {
    low = low - rem + (best.up ? kPow10[drops] : 0);
    if (low == lowScale) low = 0, ++high;
  }
  if (high >= highScale) return 0;  // never: no integer lies within half an ulp

  // In place: sign, the integer part, the point, and the D = 17 - L
  // decimals, which thus end 18 characters after the sign. The decimals go
  // first, as 16 digits whose leading zeros the point and the integer part
  // then overwrite; the dropped decimals are zeros and are cut off the end.
  char* const start = buf + (top >> 31);
  char* const end = start + 18;
  *buf = '-';  // overwritten by the first digit when v > 0
#if defined(__SSE2__)
  if (kSse2) {
    Write16Sse2(high, low, end - 16);
  } else {
    Write16Scalar(high, low, end - 16);
  }
#else
  Write16Scalar(high, low, end - 16);
#endif
  start[wholeDigits] = '.';
  WriteDigitsBefore(whole, start + wholeDigits);
  return static_cast<int>(end - drops - buf);
}

}  // namespace

int FormatShortestFixed(double v, char* buf) { return FormatShortest<true>(v, buf); }

int FormatShortestFixedScalarForTesting(double v, char* buf) { return FormatShortest<false>(v, buf); }

}  // namespace tessel_tool
