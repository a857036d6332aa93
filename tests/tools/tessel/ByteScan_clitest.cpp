// FindEither: the SSE2 scan finds what the byte-at-a-time one finds, from
// every start in random buffers of every length up to a few blocks (exact
// heap blocks, so that ASan sees any load past the end), the two bytes the
// same or not, present or not (fixed seed).
#include "ByteScan.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace cli_test {
namespace {

TEST(ByteScan, FindEitherMatchesTheByteScan) {
  std::mt19937_64 rng(1616);
  const std::string alphabet = ",\n0123456789.-\"";
  for (int round = 0; round < 2000; ++round) {
    const size_t size = rng() % 80;
    const std::unique_ptr<char[]> buf(new char[size]);
    // Sparse or dense hits: draw from the digits alone most of the time.
    const size_t span = rng() % 4 == 0 ? alphabet.size() : alphabet.size() - 2;
    for (size_t i = 0; i < size; ++i) {
      buf[i] = rng() % 8 == 0 ? alphabet[rng() % alphabet.size()] : alphabet[2 + rng() % (span - 2)];
    }
    const char* const end = buf.get() + size;
    const char a = alphabet[rng() % 3], b = alphabet[rng() % 3];
    for (const char* p = buf.get(); p <= end; ++p) {
      ASSERT_EQ(tessel_tool::FindEither(p, end, a, b) - buf.get(),
                tessel_tool::FindEitherScalar(p, end, a, b) - buf.get())
          << "size " << size << " start " << (p - buf.get());
    }
  }
}

}  // namespace
}  // namespace cli_test
