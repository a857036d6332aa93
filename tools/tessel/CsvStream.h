// Conversion of a CSV stream of points (RFC 4180: fields may be quoted,
// quotes doubled inside, line breaks inside quotes kept): in every line the
// longitude and latitude fields (by default the first two; else chosen by
// header name or 1-based index) are replaced by the converted values, and
// every other byte of the line is passed through as it is, line ending
// included (LF, CRLF or a lone CR). A first line whose longitude field is not
// a number is a header and is kept as it is (so is a UTF-8 byte-order mark in
// front of it); empty lines are kept too.
//
// A line without two numbers, or (for degree input) with a longitude beyond
// +/-180 or a latitude beyond +/-90, stops the stream with ToolError (bad
// input, naming the line number) unless bad lines are skipped; skipped lines
// are reported on the diagnostics stream and left out of the output.
//
// CsvConverter works on memory buffers and keeps no per-line allocation;
// ConvertCsvStream drives it over a FILE with large buffered reads and
// writes. One object per stream, used from one thread.
#ifndef TESSEL_TOOL_CSVSTREAM_H
#define TESSEL_TOOL_CSVSTREAM_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "CoordSystems.h"

namespace tessel_tool {

struct CsvOptions {
  char delimiter = ',';
  std::string lonColumn = "1";  // header name, or 1-based index
  std::string latColumn = "2";
  bool skipBad = false;
  int precision = -1;            // decimal places of the output; < 0: shortest round trip
  bool checkDegrees = false;     // refuse |lon| > 180, |lat| > 90
  bool explain = false;          // append a column naming the region rule
  CoordSystem from = CoordSystem::kWgs84;  // for the region column
  CoordSystem to = CoordSystem::kWgs84;
};

class CsvConverter {
 public:
  /// `diagnostics` receives the reports of skipped lines (may be null when
  /// bad lines are not skipped). Throws ToolError (usage) for a column
  /// choice that is neither a name nor an index from 1.
  CsvConverter(const Converter& convert, const CsvOptions& options, std::FILE* diagnostics);

  /// Converts the complete lines at the start of [data, data + size) and,
  /// when `last` is set, a final line without line ending too; the results
  /// are appended to `out`. Returns the bytes consumed: the caller passes
  /// the rest again, followed by more input.
  size_t Convert(const char* data, size_t size, bool last, std::string& out);

  uint64_t lines() const { return lines_; }
  uint64_t points() const { return points_; }
  uint64_t skipped() const { return skipped_; }

 private:
  struct Span {
    const char* begin;
    const char* end;
  };
  const char* LineEnd(const char* p, const char* end, bool last) const;
  // Converts the lines "lon,lat[,rest]\n" from p on while they take the
  // fast path (see ConvertLine), and returns the start of the first line
  // that does not, or of an unfinished one.
  const char* ConvertPlainLines(const char* p, const char* end, std::string& out);
  // The first `limit` fields of the line into fields_ (fewer when the line
  // has fewer); the last one ends at the next delimiter.
  void SplitFields(const char* begin, const char* end, size_t limit);
  bool ResolveHeader(const char* begin, const char* end);
  void ConvertLine(const char* begin, const char* end, std::string& out);
  void Reject(const char* begin, const char* end, const std::string& why);
  void AppendRegion(const _mirvo_vi::_VDPoint& in, const _mirvo_vi::_VDPoint& q, std::string& out);

  Converter convert_;
  CsvOptions options_;
  std::FILE* diagnostics_;
  int lonIndex_ = 0;  // 0-based; -1 until a header names it
  int latIndex_ = 1;
  bool byName_ = false;
  bool defaultShape_ = true;  // "lon,lat" columns 1 and 2, comma
  std::vector<Span> fields_;
  bool quotes_ = true;  // the buffer being converted holds a '"' / a CR
  bool crs_ = true;
  uint64_t lines_ = 0;
  uint64_t points_ = 0;
  uint64_t skipped_ = 0;
};

/// Reads `in` (named `name` in messages; `prefix` holds bytes already read
/// from it, which come first) to its end and writes the converted stream to
/// stdout. Throws ToolError for a bad line (unless
/// skipped), a read or a write failure. Returns the number of skipped lines.
uint64_t ConvertCsvStream(std::FILE* in, const std::string& name, const std::string& prefix,
                          const Converter& convert, const CsvOptions& options);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_CSVSTREAM_H
