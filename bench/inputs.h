// Deterministic inputs shared by both sides of each row. Every generator
// takes a seed so a run is reproducible; sizes are what the table names.
#ifndef TESSEL_BENCH_INPUTS_H
#define TESSEL_BENCH_INPUTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "vi/vos/VBaseType.h"

namespace bench {

/// Small fast generator (xorshift64*), the same sequence on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1Dull;
  }
  /// Uniform in [0, n).
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) % n); }
  /// Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t s_;
};

std::vector<unsigned char> RandomBytes(size_t n, uint64_t seed);

/// About `bytes` bytes of code page 936 text: GB2312 hanzi (double-byte)
/// mixed with ASCII words, spaces and punctuation, no 0 byte. Ends on a
/// whole character.
std::string MixedText936(size_t bytes, uint64_t seed);

/// JSON documents of about `bytes` bytes, ASCII only.
/// Object-heavy: an array of small records with string and nested members.
std::string JsonObjectDoc(size_t bytes, uint64_t seed);
/// Number-heavy: arrays of coordinates (6 decimals) and integers.
std::string JsonNumberDoc(size_t bytes, uint64_t seed);

/// A road-like random walk of `n` points in MV-09 Mercator centimetres
/// (metres x 100, the units of complex points): steps of 20-80 m with a
/// slowly turning heading, starting near Beijing.
std::vector<_mirvo_vi::_VPoint> RandomWalk(size_t n, uint64_t seed);

/// The longest outline in data/territory/territory-10m.geojson (WGS84
/// degrees) projected with ll2mc to centimetres, walked round as often as
/// needed for `n` points. Empty when the file is missing (reason in *why).
std::vector<_mirvo_vi::_VPoint> BorderLine(size_t n, std::string* why);

}  // namespace bench

#endif  // TESSEL_BENCH_INPUTS_H
