// CsvConverter: its loop over plain "lon,lat[,rest]" lines gives, byte for
// byte, what its general line reader gives (the reader every line of a
// buffer takes when the buffer holds a quote), and feeding the text in
// pieces gives what one buffer gives, on random lines of every kind (fixed
// seed): numbers in and out of the fast forms, bad and empty lines, a last
// line without its line end.
#include "CsvStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "ExitCodes.h"

namespace cli_test {
namespace {

using tessel_tool::CoordSystem;
using tessel_tool::CsvOptions;

struct Result {
  std::string out;
  std::string error;  // the message that stopped the stream, if any
  uint64_t skipped = 0;
  uint64_t points = 0;
};

// `text` converted, handed over in pieces of at most `piece` bytes (each in
// an exact-size heap block, so that ASan sees any read past it), the
// unconsumed rest passed again in front of the next piece, as
// ConvertCsvStream does.
Result Converted(const std::string& text, const CsvOptions& options, size_t piece) {
  const tessel_tool::Converter convert(options.from, options.to);
  tessel_tool::CsvConverter csv(convert, options, nullptr);
  Result r;
  std::string held;
  size_t at = 0;
  try {
    for (;;) {
      const size_t n = std::min(piece, text.size() - at);
      held.append(text, at, n);
      at += n;
      const bool last = at == text.size();
      const std::unique_ptr<char[]> block(new char[held.size()]);
      std::memcpy(block.get(), held.data(), held.size());
      const size_t used = csv.Convert(block.get(), held.size(), last, r.out);
      held.erase(0, used);
      if (last) {
        EXPECT_EQ(held, "");
        break;
      }
    }
  } catch (const tessel_tool::ToolError& e) {
    r.error = e.what();
  }
  r.skipped = csv.skipped();
  r.points = csv.points();
  return r;
}

std::string Number(std::mt19937_64& rng) {
  static const char* const odd[] = {"1e2", "+5.5", " 7.25", "7.25 ", "-0", ".5", "5.", "abc", "",
                                    "nan", "inf", "1e-400", "12345678901234567890", "0x10", "--1",
                                    "116.4133891234567891234", "-181", "91", "9999999999"};
  char buf[64];
  switch (rng() % 6) {
    case 0:
    case 1:  // six decimals over eastern China
      std::snprintf(buf, sizeof buf, "%.6f", 73.0 + 62.0 * static_cast<double>(rng() % 1000000) / 1e6);
      return buf;
    case 2:  // any number of decimals, any sign
      std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(rng() % 18),
                    -200.0 + 400.0 * static_cast<double>(rng() % 1000000007) / 1e9);
      return buf;
    case 3:
      return std::to_string(static_cast<long long>(rng() % 401) - 200);
    case 4:
      return odd[rng() % (sizeof odd / sizeof odd[0])];
    default:
      std::snprintf(buf, sizeof buf, "%.17g", 18.0 + 36.0 * static_cast<double>(rng() % 1000003) / 1e6);
      return buf;
  }
}

std::string RandomLines(std::mt19937_64& rng, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    switch (rng() % 20) {
      case 0:
        break;  // empty
      case 1:
        text += Number(rng);  // one field
        break;
      case 2:
        text += Number(rng) + ";" + Number(rng);
        break;
      default:
        text += Number(rng) + "," + Number(rng);
        if (rng() % 2) text += "," + std::to_string(i);
        if (rng() % 8 == 0) text += ",a rather longer field, past one sixteen-byte block,";
        break;
    }
    text += '\n';
  }
  if (rng() % 2 && !text.empty()) text.pop_back();  // no line end at the very end
  return text;
}

// Invariant: whatever the lines, the plain-line loop and the general
// reader give the same output, skip the same lines and stop at the same
// line with the same message; and so do pieces of any size.
TEST(CsvStream, PlainLinesAsTheGeneralReaderReadsThem) {
  const struct {
    CoordSystem from, to;
    int precision;
    bool checkDegrees;
    bool skipBad;
  } cases[] = {
      {CoordSystem::kWgs84, CoordSystem::kGcj02, -1, true, true},
      {CoordSystem::kWgs84, CoordSystem::kGcj02, -1, true, false},
      {CoordSystem::kWgs84, CoordSystem::kMv09mc, 6, true, true},
      {CoordSystem::kGcj02, CoordSystem::kWgs84, -1, true, true},
      {CoordSystem::kMv09mc, CoordSystem::kWgs84, 0, false, true},
      {CoordSystem::kWgs84, CoordSystem::kWgs84, 15, false, true},
  };
  std::mt19937_64 rng(8086);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.from) * 10 + static_cast<int>(c.to));
    CsvOptions options;
    options.from = c.from;
    options.to = c.to;
    options.precision = c.precision;
    options.checkDegrees = c.checkDegrees;
    options.skipBad = c.skipBad;
    for (int round = 0; round < 40; ++round) {
      // Line 1 is a header either way; a quote in it sends every line of the
      // buffer the general way.
      const std::string lines = RandomLines(rng, 1 + static_cast<int>(rng() % 300));
      const Result plain = Converted("lon,lat\n" + lines, options, SIZE_MAX);
      const Result general = Converted("\"lon\",lat\n" + lines, options, SIZE_MAX);
      ASSERT_EQ(plain.out.substr(8), general.out.substr(10));
      ASSERT_EQ(plain.error, general.error);
      ASSERT_EQ(plain.skipped, general.skipped);
      ASSERT_EQ(plain.points, general.points);
      const Result pieces = Converted("lon,lat\n" + lines, options, 1 + rng() % 64);
      ASSERT_EQ(plain.out, pieces.out);
      ASSERT_EQ(plain.error, pieces.error);
      ASSERT_EQ(plain.skipped, pieces.skipped);
    }
  }
}

}  // namespace
}  // namespace cli_test
