// Conversion of a CSV stream of points: every line "lon,lat[,anything]" is
// written back with lon and lat converted (shortest round-trip decimals) and
// the rest of the line, from the second comma on, passed through byte for
// byte, line ending included. A first line whose first field is not a number
// is a header and is kept as it is (so is a UTF-8 byte-order mark in front of
// the first line); empty lines are kept too.
//
// A line without two numbers stops the stream with ToolError (bad input,
// naming the line number) unless bad lines are skipped; skipped lines are
// reported on the diagnostics stream and left out of the output.
//
// CsvConverter works on memory buffers and keeps no per-line allocation;
// ConvertCsvStream drives it over a FILE with large buffered reads and
// writes. One object per stream, used from one thread.
#ifndef TESSEL_TOOL_CSVSTREAM_H
#define TESSEL_TOOL_CSVSTREAM_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "CoordSystems.h"

namespace tessel_tool {

class Progress;

class CsvConverter {
 public:
  /// `diagnostics` receives the reports of skipped lines (may be null when
  /// `skipBad` is false).
  CsvConverter(const Converter& convert, bool skipBad, std::FILE* diagnostics);

  /// Converts the complete lines at the start of [data, data + size) and,
  /// when `last` is set, a final line without line feed too; the results
  /// are appended to `out`. Returns the bytes consumed: the caller passes
  /// the rest again, followed by more input.
  size_t Convert(const char* data, size_t size, bool last, std::string& out);

  uint64_t lines() const { return lines_; }
  uint64_t points() const { return points_; }
  uint64_t skipped() const { return skipped_; }

 private:
  void ConvertLine(const char* begin, const char* end, std::string& out);
  void Reject(const char* begin, const char* end);

  Converter convert_;
  bool skipBad_;
  std::FILE* diagnostics_;
  uint64_t lines_ = 0;
  uint64_t points_ = 0;
  uint64_t skipped_ = 0;
};

/// Reads `in` to its end and writes the converted stream to stdout. Throws
/// ToolError for a bad line (unless skipped), a read or a write failure.
/// Returns the number of skipped lines.
uint64_t ConvertCsvStream(std::FILE* in, const Converter& convert, bool skipBad);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_CSVSTREAM_H
