// The tessel tool's streams against baselines measured in the same process:
//   - the CSV stream (read, parse, convert, format) against the bare
//     conversion of the same points (wgs84 -> mv09mc, eastern China);
//   - the inverse conversions (gcj02 -> wgs84 and mv09mc -> wgs84) against
//     the forward stream on the same CSV: the goal is at most 1.5 times;
//   - a GeoJSON FeatureCollection of 500 000 positions streamed feature by
//     feature (parse, convert, write) against the bare conversion.
// Registered from a file-local registrar so the suite's main needs no
// change; built only when the tool's core library (tools/tessel) is part of
// the build.
#if __has_include("CsvStream.h")

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ConvertGeoJson.h"
#include "CoordSystems.h"
#include "CsvStream.h"
#include "inputs.h"
#include "suite.h"

namespace bench {
namespace {

using _mirvo_vi::_VDPoint;
using tessel_tool::CoordSystem;

// Every timed CSV pass covers all these lines, so a time in the table is for 4096 lines, not for
// one. 1 ms there means about 244 ns a line.
constexpr size_t kLines = 4096;
constexpr size_t kGeoJsonPositions = 500000;
// Has to divide kGeoJsonPositions, because only whole features are written. 500000 / 100 gives
// 5000 features. With 300 the loop would write 1667 features holding 500100 positions, while the
// item count and the note would still say 500000.
constexpr size_t kPositionsPerFeature = 100;

// std::to_chars without a precision writes the shortest text that parses back to the same double,
// so the text inputs carry exactly the values kept in `points`. It writes no terminating zero,
// hence the string is cut at the returned end pointer. A double needs at most 24 characters this
// way, so 32 are enough.
std::string Shortest(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

struct CsvInput {
  std::vector<_VDPoint> points;
  std::string text;    // the same points as "lon,lat,id" lines
  std::string mcText;  // their mv09mc images, same shape
};

std::shared_ptr<const CsvInput> MakeCsvInput() {
  auto in = std::make_shared<CsvInput>();
  Rng rng(12);
  const tessel_tool::Converter toMc(CoordSystem::kWgs84, CoordSystem::kMv09mc);
  for (size_t i = 0; i < kLines; ++i) {
    // Six decimals, as GPS logs carry them.
    const double lon = static_cast<double>(static_cast<long long>((108.0 + 14.0 * rng.Unit()) * 1e6)) / 1e6;
    // The cast drops the digits after the sixth decimal instead of rounding: 30.1234567 becomes
    // 30123456 and then 30.123456.
    const double lat = static_cast<double>(static_cast<long long>((23.0 + 17.0 * rng.Unit()) * 1e6)) / 1e6;
    in->points.push_back(_VDPoint{lon, lat});
    in->text += Shortest(lon) + ',' + Shortest(lat) + ',' + std::to_string(i) + '\n';
    // Converted from the already shortened values, so line i of mcText is the image of exactly the
    // point on line i of text. The image itself is not shortened and is printed with all the
    // digits it needs.
    const _VDPoint mc = toMc({lon, lat});
    in->mcText += Shortest(mc.x) + ',' + Shortest(mc.y) + ',' + std::to_string(i) + '\n';
  }
  return in;
}

// `mc` chooses which text is read and has to agree with `from`: true goes with kMv09mc, false with
// the degree systems. Converter, options and output buffer are set up before the loop and stay out
// of the measured time.
Body CsvStream(std::shared_ptr<const CsvInput> input, CoordSystem from, CoordSystem to, bool mc) {
  return [input, from, to, mc](benchmark::State& state) {
    const tessel_tool::Converter convert(from, to);
    tessel_tool::CsvOptions options;
    options.checkDegrees = from != CoordSystem::kMv09mc;
    tessel_tool::CsvConverter csv(convert, options, nullptr);
    const std::string& text = mc ? input->mcText : input->text;
    std::string out;
    // Room for twice the input, kept across passes because clear() leaves the capacity alone.
    // Output that fits is therefore written without timing any growth of the string.
    out.reserve(text.size() * 2);
    for (auto _ : state) {
      out.clear();
      csv.Convert(text.data(), text.size(), true, out);
      benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
  };
}

struct GeoJsonInput {
  std::vector<_VDPoint> points;
  std::string text;
};

// Builds the document by hand and collects its positions in document order in one flat vector, so
// that the bare conversion handles the same points as the stream.
std::shared_ptr<const GeoJsonInput> MakeGeoJsonInput() {
  auto in = std::make_shared<GeoJsonInput>();
  Rng rng(13);
  in->text = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (size_t f = 0; f * kPositionsPerFeature < kGeoJsonPositions; ++f) {
    if (f > 0) in->text += ',';
    in->text += "{\"type\":\"Feature\",\"properties\":{\"id\":" + std::to_string(f) +
                ",\"name\":\"road\"},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    double lon = 108.0 + 14.0 * rng.Unit(), lat = 23.0 + 17.0 * rng.Unit();
    for (size_t k = 0; k < kPositionsPerFeature; ++k) {
      // Each step starts from the shortened previous value, so no hidden digits build up along the
      // line. From 110.0, a step of 0.0004567 gives 110.000456, and the next step is added to
      // that.
      lon = static_cast<double>(static_cast<long long>((lon + 1e-3 * rng.Unit()) * 1e6)) / 1e6;
      lat = static_cast<double>(static_cast<long long>((lat + 1e-3 * rng.Unit()) * 1e6)) / 1e6;
      in->points.push_back({lon, lat});
      if (k > 0) in->text += ',';
      in->text += '[' + Shortest(lon) + ',' + Shortest(lat) + ']';
    }
    in->text += "]}}";
  }
  in->text += "]}";
  return in;
}

// The baseline: one iteration converts the whole vector, as one iteration of a stream body
// converts the whole text. The table divides times per iteration, so both sides of a row need the
// same number of points.
Body Bare(std::shared_ptr<const std::vector<_VDPoint>> points, CoordSystem from, CoordSystem to) {
  return [points, from, to](benchmark::State& state) {
    const tessel_tool::Converter convert(from, to);
    for (auto _ : state) {
      for (const _VDPoint& p : *points) {
        _VDPoint q = convert(p);
        // Applied to every result; otherwise the compiler could drop conversions whose value
        // nobody reads.
        benchmark::DoNotOptimize(q);
      }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points->size()));
  };
}

// The inputs are built here once, on every start of the program, even if a filter later leaves
// these rows out. The bodies hold them through shared pointers, which keeps them alive after this
// function returns.
void Register() {
  const auto csv = MakeCsvInput();
  const auto csvPoints = std::make_shared<const std::vector<_VDPoint>>(csv->points);
  RowOptions options;
  options.unit = std::to_string(kLines) + " lines";
  // Goal 2.0 allows the stream twice the bare time: 400 us against 250 us is a ratio of 1.60 and
  // meets it.
  AddRow("tessel convert CSV stream vs bare wgs84->mv09mc conversion",
         CsvStream(csv, CoordSystem::kWgs84, CoordSystem::kMv09mc, false),
         Bare(csvPoints, CoordSystem::kWgs84, CoordSystem::kMv09mc), 2.0, options);
  // Here the peer is a CSV stream too. Parsing and formatting weigh on both sides, so the ratio
  // mainly shows what the inverse costs over the forward direction.
  AddRow("tessel convert CSV gcj02->wgs84 (inverse) vs wgs84->gcj02 (forward)",
         CsvStream(csv, CoordSystem::kGcj02, CoordSystem::kWgs84, false),
         CsvStream(csv, CoordSystem::kWgs84, CoordSystem::kGcj02, false), 1.5, options);
  AddRow("tessel convert CSV mv09mc->wgs84 (inverse) vs wgs84->mv09mc (forward)",
         CsvStream(csv, CoordSystem::kMv09mc, CoordSystem::kWgs84, true),
         CsvStream(csv, CoordSystem::kWgs84, CoordSystem::kMv09mc, false), 1.5, options);
  Note("tessel CSV rows: " + std::to_string(kLines) +
       " lines 'lon,lat,id' in memory (six decimals, eastern China), parsed, converted and "
       "formatted (no file I/O); the inverse rows read the same lines as GCJ-02 (and their "
       "mv09mc images) against the forward stream on the WGS84 lines");

  const auto geo = MakeGeoJsonInput();
  const auto geoPoints = std::make_shared<const std::vector<_VDPoint>>(geo->points);
  Body stream = [geo](benchmark::State& state) {
    const tessel_tool::Converter convert(CoordSystem::kWgs84, CoordSystem::kGcj02);
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
      // The converter reads the stream to its end, so each pass opens a new one at the start of
      // the text; opening and closing are part of the time. fmemopen takes a non-const pointer,
      // but mode "rb" only reads, so the shared text stays unchanged.
      std::FILE* in = fmemopen(const_cast<char*>(geo->text.data()), geo->text.size(), "rb");
      tessel_tool::ConvertGeoJsonStream(in, "input", "", convert, CoordSystem::kWgs84,
                                        CoordSystem::kGcj02, -1, sink);
      std::fclose(in);
    }
    std::fclose(sink);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kGeoJsonPositions));
  };
  RowOptions geoOptions;
  // Spelled out by hand, so it must change together with kGeoJsonPositions.
  geoOptions.unit = "500000 positions";
  AddRow("tessel convert GeoJSON stream vs bare wgs84->gcj02 conversion", stream,
         Bare(geoPoints, CoordSystem::kWgs84, CoordSystem::kGcj02), kReport, geoOptions);
  Note("tessel GeoJSON row: a FeatureCollection of " + std::to_string(kGeoJsonPositions) +
       " positions (" + std::to_string(kGeoJsonPositions / kPositionsPerFeature) +
       " LineStrings, " + std::to_string(geo->text.size() >> 20) +
       " MB) read from memory, converted feature by feature and written to /dev/null");
}

// Static registration: runs before main, like the library's BENCHMARK macros.
struct Registrar {
  // Works this early because the lists behind AddRow and Note are function-local statics, created
  // on first use. These rows come before the ones main registers.
  Registrar() { Register(); }
} registrar;

}  // namespace
}  // namespace bench

#endif  // __has_include("CsvStream.h")
