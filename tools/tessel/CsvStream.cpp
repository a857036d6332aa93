#include "CsvStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "ByteScan.h"
#include "ExitCodes.h"
#include "Numbers.h"
#include "Progress.h"
#include "Region.h"
#include "TextIo.h"

namespace tessel_tool {
namespace {

constexpr size_t kReadChunk = 1 << 20;
constexpr uint64_t kMaxReports = 20;  // skipped lines named one by one
constexpr size_t kQuoteChars = 40;    // of a bad line, in its message

bool LooksNumeric(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  if (!field.empty() && field.front() == '"') field.remove_prefix(1);
  if (field.empty()) return false;
  const char c = field.front();
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

std::string Quote(const char* begin, const char* end) {
  const size_t n = static_cast<size_t>(end - begin);
  std::string q(begin, n < kQuoteChars ? n : kQuoteChars);
  for (char& c : q) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return "'" + q + (n > kQuoteChars ? "...'" : "'");
}

// The text of a field: a quoted field without its quotes and with doubled
// quotes as one (names are compared in this form).
std::string Unquoted(const char* begin, const char* end) {
  if (end - begin < 2 || *begin != '"' || end[-1] != '"') return std::string(begin, end);
  std::string s;
  for (const char* c = begin + 1; c < end - 1; ++c) {
    s += *c;
    if (*c == '"' && c + 1 < end - 1 && c[1] == '"') ++c;
  }
  return s;
}

bool ParseField(const char* begin, const char* end, double* v) {
  if (end - begin >= 2 && *begin == '"' && end[-1] == '"') ++begin, --end;
  return ParseDouble(std::string_view(begin, static_cast<size_t>(end - begin)), v);
}

// A 1-based column number, or -1 when `text` is not one.
int ColumnIndex(const std::string& text) {
  long long v = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  if (!ParseInt(text, &v) || v < 1 || v > 1000000) return -1;
  return static_cast<int>(v - 1);
}

}  // namespace

CsvConverter::CsvConverter(const Converter& convert, const CsvOptions& options,
                           std::FILE* diagnostics)
    : convert_(convert), options_(options), diagnostics_(diagnostics) {
  // Numbers are columns; anything else is a header name, found in line 1.
  lonIndex_ = ColumnIndex(options.lonColumn);
  latIndex_ = ColumnIndex(options.latColumn);
  if (options.lonColumn.empty() || options.latColumn.empty()) {
    throw UsageError("--lon and --lat take a header name or a column number from 1");
  }
  byName_ = lonIndex_ < 0 || latIndex_ < 0;
  if (!byName_ && lonIndex_ == latIndex_) throw UsageError("--lon and --lat name the same column");
  defaultShape_ = !byName_ && lonIndex_ == 0 && latIndex_ == 1 && options.delimiter == ',';
}

// End of the line that starts at p (past its line ending), or null when the
// line may go on in data not yet read. Line endings inside quoted fields
// belong to the field.
const char* CsvConverter::LineEnd(const char* p, const char* end, bool last) const {
  // Most lines hold no quote and end in LF or CRLF: one or two fast scans
  // decide (the whole buffer was searched for quotes and CRs once).
  const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  if (nl != nullptr && !quotes_ && !crs_) return nl + 1;
  if (nl != nullptr) {
    const size_t n = static_cast<size_t>(nl - p);
    if (std::memchr(p, '"', n) == nullptr) {
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', n));
      if (cr == nullptr || cr == nl - 1) return nl + 1;
    }
  }
  const char delim = options_.delimiter;
  bool fieldStart = true;
  bool quoted = false;
  for (const char* c = p; c < end; ++c) {
    const char ch = *c;
    if (quoted) {
      if (ch == '"') {
        if (c + 1 == end) return last ? end : nullptr;
        if (c[1] == '"') {
          ++c;
        } else {
          quoted = false;
        }
      }
      continue;
    }
    if (ch == '\n') return c + 1;
    if (ch == '\r') {
      if (c + 1 == end) return last ? end : nullptr;
      return c[1] == '\n' ? c + 2 : c + 1;
    }
    if (ch == '"' && fieldStart) quoted = true;
    fieldStart = ch == delim;
  }
  return last ? end : nullptr;
}

namespace {

// The delimiter that ends the field starting at `start`, or null when the
// field runs to `end`. A quoted field ("..." with "" for a quote) is
// skipped to its closing quote first, so delimiters inside it do not count.
const char* FieldEnd(const char* start, const char* end, char delim) {
  const char* c = start;
  if (c < end && *c == '"') {
    for (++c; c < end; ++c) {
      if (*c != '"') continue;
      if (c + 1 < end && c[1] == '"') {
        ++c;
      } else {
        ++c;
        break;
      }
    }
  }
  return static_cast<const char*>(std::memchr(c, delim, static_cast<size_t>(end - c)));
}

}  // namespace

void CsvConverter::SplitFields(const char* begin, const char* end, size_t limit) {
  fields_.clear();
  const char delim = options_.delimiter;
  const char* start = begin;
  while (fields_.size() + 1 < limit) {
    const char* d = FieldEnd(start, end, delim);
    if (d == nullptr) break;
    fields_.push_back({start, d});
    start = d + 1;
  }
  // The last field needed runs to the next delimiter (or the line's end).
  const char* d = FieldEnd(start, end, delim);
  fields_.push_back({start, d != nullptr ? d : end});
}

size_t CsvConverter::Convert(const char* data, size_t size, bool last, std::string& out) {
  quotes_ = std::memchr(data, '"', size) != nullptr;
  crs_ = std::memchr(data, '\r', size) != nullptr;
  const char* p = data;
  const char* const end = data + size;
  // Past line 1 (which may be a header), the plain lines of the common
  // shape go through the fast loop; each line it leaves takes the general
  // way below, and the loop resumes after it.
  const bool plain = defaultShape_ && !quotes_ && !crs_ && !options_.explain;
  while (p < end) {
    if (plain && lines_ > 0) {
      p = ConvertPlainLines(p, end, out);
      if (p == end) break;
    }
    const char* next = nullptr;
    if (!quotes_ && !crs_) {
      next = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      next = next != nullptr ? next + 1 : last ? end : nullptr;
    } else {
      next = LineEnd(p, end, last);
    }
    if (next == nullptr) break;
    ConvertLine(p, next, out);
    p = next;
  }
  return static_cast<size_t>(p - data);
}

const char* CsvConverter::ConvertPlainLines(const char* p, const char* end, std::string& out) {
  // The output is written in place: out is grown ahead (each line adds at
  // most two formatted numbers to its own length) and cut to what was
  // written before returning.
  size_t used = out.size();
  for (;;) {
    const char* const c1 = FindEither(p, end, ',', '\n');
    if (c1 == end || *c1 != ',') break;
    const char* const latEnd = FindEither(c1 + 1, end, ',', '\n');
    if (latEnd == end) break;
    const char* const lineEnd = *latEnd == '\n' ? latEnd : FindEither(latEnd + 1, end, '\n', '\n');
    if (lineEnd == end) break;  // the line goes on past the buffer
    const char* const next = lineEnd + 1;
    double lon = 0.0, lat = 0.0;
    if (!ParseDouble(std::string_view(p, static_cast<size_t>(c1 - p)), &lon) ||
        !ParseDouble(std::string_view(c1 + 1, static_cast<size_t>(latEnd - c1 - 1)), &lat) ||
        (options_.checkDegrees && !(lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0))) {
      break;
    }
    const size_t restSize = static_cast<size_t>(next - latEnd);
    const size_t need = 2 * kMaxDoubleChars + 1 + restSize;
    if (out.size() - used < need) out.resize(2 * out.size() + need);
    ++lines_;
    ++points_;
    const _mirvo_vi::_VDPoint q = convert_({lon, lat});
    char* w = &out[used];
    w += FormatDouble(q.x, options_.precision, w);
    *w++ = ',';
    w += FormatDouble(q.y, options_.precision, w);
    std::memcpy(w, latEnd, restSize);
    used = static_cast<size_t>(w + restSize - out.data());
    p = next;
  }
  out.resize(used);
  return p;
}

// The header names the columns when --lon/--lat gave names.
bool CsvConverter::ResolveHeader(const char* begin, const char* end) {
  (void)begin;
  (void)end;
  const bool lonByName = lonIndex_ < 0, latByName = latIndex_ < 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string name = Unquoted(fields_[i].begin, fields_[i].end);
    if (lonByName && lonIndex_ < 0 && name == options_.lonColumn) lonIndex_ = static_cast<int>(i);
    if (latByName && latIndex_ < 0 && name == options_.latColumn) latIndex_ = static_cast<int>(i);
  }
  if (lonIndex_ < 0 || latIndex_ < 0 || lonIndex_ == latIndex_) {
    throw BadInput("line 1: the header has no column '" +
                   (lonIndex_ < 0 ? options_.lonColumn : options_.latColumn) + "'");
  }
  return true;
}

// [begin, end) is one line with its line ending (if any).
void CsvConverter::ConvertLine(const char* begin, const char* end, std::string& out) {
  ++lines_;
  // A UTF-8 byte-order mark in front of the first line stays in front of it;
  // the line itself is read like any other.
  if (lines_ == 1 && end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) {
    out.append(begin, 3);
    begin += 3;
  }
  const char* content = end;
  if (content > begin && content[-1] == '\n') --content;
  if (content > begin && content[-1] == '\r') --content;
  if (content == begin) {  // an empty line
    out.append(begin, static_cast<size_t>(end - begin));
    return;
  }
  // The common shape, "lon,lat[,rest]" without quotes, where the plain-line
  // loop does not run (buffers with a CR, --explain): two memchr and the
  // two numbers. Anything else (and line 1, which may be a header) takes
  // the general way below.
  if (defaultShape_ && !quotes_ && lines_ > 1) {
    const size_t n = static_cast<size_t>(content - begin);
    const char* c1 = static_cast<const char*>(std::memchr(begin, ',', n));
    if (c1 != nullptr) {
      const char* c2 =
          static_cast<const char*>(std::memchr(c1 + 1, ',', static_cast<size_t>(content - c1 - 1)));
      const char* latEnd = c2 != nullptr ? c2 : content;
      double lon = 0.0, lat = 0.0;
      if (ParseDouble(std::string_view(begin, static_cast<size_t>(c1 - begin)), &lon) &&
          ParseDouble(std::string_view(c1 + 1, static_cast<size_t>(latEnd - c1 - 1)), &lat) &&
          (!options_.checkDegrees ||
           (lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0))) {
        ++points_;
        const _mirvo_vi::_VDPoint in = {lon, lat};
        const _mirvo_vi::_VDPoint q = convert_(in);
        char buf[2 * kMaxDoubleChars + 1];
        int len = FormatDouble(q.x, options_.precision, buf);
        buf[len++] = ',';
        len += FormatDouble(q.y, options_.precision, buf + len);
        out.append(buf, static_cast<size_t>(len));
        if (!options_.explain) {
          out.append(latEnd, static_cast<size_t>(end - latEnd));
          return;
        }
        out.append(latEnd, static_cast<size_t>(content - latEnd));
        AppendRegion(in, q, out);
        out.append(content, static_cast<size_t>(end - content));
        return;
      }
    }
  }
  const bool naming = lines_ == 1 && byName_;
  SplitFields(begin, content,
              naming ? static_cast<size_t>(-1)
                     : static_cast<size_t>(std::max(lonIndex_, latIndex_)) + 1);
  if (lines_ == 1) {
    bool header = false;
    if (byName_) {
      header = ResolveHeader(begin, content);
    } else {
      const Span& f = fields_[static_cast<size_t>(lonIndex_) < fields_.size() ? lonIndex_ : 0];
      header = !LooksNumeric(std::string_view(f.begin, static_cast<size_t>(f.end - f.begin)));
    }
    if (header) {
      out.append(begin, static_cast<size_t>(content - begin));
      if (options_.explain) {
        out += options_.delimiter;
        out += "region";
      }
      out.append(content, static_cast<size_t>(end - content));
      return;
    }
  }
  const size_t lonAt = static_cast<size_t>(lonIndex_), latAt = static_cast<size_t>(latIndex_);
  double lon = 0.0, lat = 0.0;
  const bool ok = lonAt < fields_.size() && latAt < fields_.size() &&
                  ParseField(fields_[lonAt].begin, fields_[lonAt].end, &lon) &&
                  ParseField(fields_[latAt].begin, fields_[latAt].end, &lat);
  if (!ok) {
    Reject(begin, content,
           defaultShape_ ? std::string("expected 'lon,lat' with two numbers")
                         : "expected numbers in columns " + std::to_string(lonAt + 1) + " (lon) and " +
                               std::to_string(latAt + 1) + " (lat)");
    return;
  }
  if (options_.checkDegrees && !(lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0)) {
    std::string why = lat >= -90.0 && lat <= 90.0 ? "longitude " : "latitude ";
    AppendDouble(why, lat >= -90.0 && lat <= 90.0 ? lon : lat);
    why += lat >= -90.0 && lat <= 90.0 ? " is outside -180..180" : " is outside -90..90";
    Reject(begin, content, why);
    return;
  }
  ++points_;
  const _mirvo_vi::_VDPoint in = {lon, lat};
  const _mirvo_vi::_VDPoint q = convert_(in);
  // Copy the line with the two fields replaced, in the order they stand.
  const Span* first = &fields_[lonAt];
  const Span* second = &fields_[latAt];
  double firstValue = q.x, secondValue = q.y;
  if (latAt < lonAt) {
    std::swap(first, second);
    std::swap(firstValue, secondValue);
  }
  char buf[kMaxDoubleChars];
  out.append(begin, static_cast<size_t>(first->begin - begin));
  out.append(buf, static_cast<size_t>(FormatDouble(firstValue, options_.precision, buf)));
  out.append(first->end, static_cast<size_t>(second->begin - first->end));
  out.append(buf, static_cast<size_t>(FormatDouble(secondValue, options_.precision, buf)));
  out.append(second->end, static_cast<size_t>(content - second->end));
  if (options_.explain) AppendRegion(in, q, out);
  out.append(content, static_cast<size_t>(end - content));
}

void CsvConverter::AppendRegion(const _mirvo_vi::_VDPoint& in, const _mirvo_vi::_VDPoint& q,
                                std::string& out) {
  out += options_.delimiter;
  RegionReport r;
  if (!ShiftRuleOf(options_.from, options_.to, in, q, &r)) {
    out += "no shift";
    return;
  }
  out += ShiftRuleName(r.rule);
  if (r.rule == ShiftRule::kFading) {
    out += ' ';
    AppendDouble(out, r.fraction, 3);
  }
}

void CsvConverter::Reject(const char* begin, const char* end, const std::string& why) {
  const std::string what = "line " + std::to_string(lines_) + ": " + why + ", got " + Quote(begin, end);
  if (!options_.skipBad) throw BadInput(what);
  ++skipped_;
  if (diagnostics_ == nullptr) return;
  if (skipped_ <= kMaxReports) {
    std::fprintf(diagnostics_, "tessel: skipped %s\n", what.c_str());
  } else if (skipped_ == kMaxReports + 1) {
    std::fprintf(diagnostics_, "tessel: further bad lines are skipped without a report\n");
  }
}

uint64_t ConvertCsvStream(std::FILE* in, const std::string& name, const std::string& prefix,
                          const Converter& convert, const CsvOptions& options) {
  const int fd = fileno(in);
  struct stat st;
  uint64_t total = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) total = static_cast<uint64_t>(st.st_size);
  Progress progress(total);

  CsvConverter converter(convert, options, stderr);
  std::vector<char> buf(kReadChunk > prefix.size() ? kReadChunk : 2 * prefix.size());
  std::memcpy(buf.data(), prefix.data(), prefix.size());
  std::string out;
  out.reserve(2 * kReadChunk);
  size_t held = prefix.size();  // bytes of an unfinished line at the start of buf
  uint64_t consumed = 0;
  for (;;) {
    if (buf.size() - held < kReadChunk / 2) buf.resize(buf.size() * 2);  // a very long line
    // read(2), not fread: a slow producer (a pipe) gets its lines converted
    // as they arrive instead of once a whole buffer is full.
    const ssize_t n = read(fd, buf.data() + held, buf.size() - held);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ToolError(kExitNoInput, "cannot read " + name + ": " + std::strerror(errno));
    }
    const bool last = n == 0;
    const size_t avail = held + static_cast<size_t>(n);
    size_t used = 0;
    try {
      used = converter.Convert(buf.data(), avail, last, out);
    } catch (const ToolError&) {
      // The lines before the bad one are delivered; the error ends the stream.
      progress.Finish();
      WriteOut(out);
      throw;
    }
    consumed += used;
    held = avail - used;
    if (held > 0) std::memmove(buf.data(), buf.data() + used, held);
    WriteOut(out);
    out.clear();
    progress.Update(converter.points(), consumed);
    if (last) break;
  }
  progress.Finish();
  if (converter.skipped() > 0) {
    std::fprintf(stderr, "tessel: %llu bad line(s) skipped\n",
                 static_cast<unsigned long long>(converter.skipped()));
  }
  return converter.skipped();
}

}  // namespace tessel_tool
