// The tessel tool's CSV stream against the bare conversion of the same
// points: reading, parsing, converting, formatting and writing a CSV line
// should cost at most twice the conversion alone (wgs84 -> mv09mc, points
// spread over eastern China, all inside the territory). Registered from a
// file-local registrar so the suite's main needs no change; built only when
// the tool's core library (tools/tessel) is part of the build.
#if __has_include("CsvStream.h")

#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "CoordSystems.h"
#include "CsvStream.h"
#include "inputs.h"
#include "suite.h"

namespace bench {
namespace {

using _mirvo_vi::_VDPoint;

constexpr size_t kLines = 4096;

struct CsvInput {
  std::vector<_VDPoint> points;
  std::string text;  // the same points as "lon,lat,id" lines
};

std::shared_ptr<const CsvInput> MakeInput() {
  auto in = std::make_shared<CsvInput>();
  Rng rng(12);
  char buf[32];
  for (size_t i = 0; i < kLines; ++i) {
    // Six decimals, as GPS logs carry them.
    const double lon = static_cast<double>(static_cast<long long>((108.0 + 14.0 * rng.Unit()) * 1e6)) / 1e6;
    const double lat = static_cast<double>(static_cast<long long>((23.0 + 17.0 * rng.Unit()) * 1e6)) / 1e6;
    in->points.push_back(_VDPoint{lon, lat});
    in->text.append(buf, std::to_chars(buf, buf + sizeof buf, lon).ptr);
    in->text += ',';
    in->text.append(buf, std::to_chars(buf, buf + sizeof buf, lat).ptr);
    in->text += ',' + std::to_string(i) + '\n';
  }
  return in;
}

void Register() {
  const auto input = MakeInput();
  const tessel_tool::Converter convert(tessel_tool::CoordSystem::kWgs84,
                                       tessel_tool::CoordSystem::kMv09mc);
  Body stream = [input, convert](benchmark::State& state) {
    tessel_tool::CsvConverter csv(convert, false, nullptr);
    std::string out;
    out.reserve(input->text.size() * 2);
    for (auto _ : state) {
      out.clear();
      csv.Convert(input->text.data(), input->text.size(), true, out);
      benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
  };
  Body bare = [input, convert](benchmark::State& state) {
    for (auto _ : state) {
      for (const _VDPoint& p : input->points) {
        _VDPoint q = convert(p);
        benchmark::DoNotOptimize(q);
      }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
  };
  RowOptions options;
  options.unit = std::to_string(kLines) + " lines";
  AddRow("tessel convert CSV stream vs bare wgs84->mv09mc conversion", stream, bare, 2.0, options);
  Note("tessel CSV row: " + std::to_string(kLines) +
       " lines 'lon,lat,id' in memory, parsed, converted and formatted (no file I/O); the peer "
       "converts the same points without any text");
}

// Static registration: runs before main, like the library's BENCHMARK macros.
struct Registrar {
  Registrar() { Register(); }
} registrar;

}  // namespace
}  // namespace bench

#endif  // __has_include("CsvStream.h")
