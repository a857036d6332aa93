#include "CsvStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "ExitCodes.h"
#include "Numbers.h"
#include "Progress.h"
#include "TextIo.h"

namespace tessel_tool {
namespace {

constexpr size_t kReadChunk = 1 << 20;
constexpr uint64_t kMaxReports = 20;  // skipped lines named one by one
constexpr size_t kQuoteChars = 40;    // of a bad line, in its message

bool LooksNumeric(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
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

}  // namespace

CsvConverter::CsvConverter(const Converter& convert, bool skipBad, std::FILE* diagnostics)
    : convert_(convert), skipBad_(skipBad), diagnostics_(diagnostics) {}

size_t CsvConverter::Convert(const char* data, size_t size, bool last, std::string& out) {
  const char* p = data;
  const char* const end = data + size;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (nl == nullptr) {
      if (!last) break;
      ConvertLine(p, end, out);
      p = end;
      break;
    }
    ConvertLine(p, nl + 1, out);
    p = nl + 1;
  }
  return static_cast<size_t>(p - data);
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
  const size_t n = static_cast<size_t>(content - begin);
  const char* c1 = static_cast<const char*>(std::memchr(begin, ',', n));
  double lon = 0.0, lat = 0.0;
  bool ok = false;
  const char* rest = content;
  if (c1 != nullptr) {
    const char* c2 =
        static_cast<const char*>(std::memchr(c1 + 1, ',', static_cast<size_t>(content - c1 - 1)));
    const char* latEnd = c2 != nullptr ? c2 : content;
    rest = latEnd;
    ok = ParseDouble(std::string_view(begin, static_cast<size_t>(c1 - begin)), &lon) &&
         ParseDouble(std::string_view(c1 + 1, static_cast<size_t>(latEnd - c1 - 1)), &lat);
  }
  if (!ok) {
    const std::string_view first(begin, c1 != nullptr ? static_cast<size_t>(c1 - begin) : n);
    if (lines_ == 1 && !LooksNumeric(first)) {  // the header line
      out.append(begin, static_cast<size_t>(end - begin));
      return;
    }
    Reject(begin, content);
    return;
  }
  ++points_;
  const _mirvo_vi::_VDPoint q = convert_(_mirvo_vi::_VDPoint{lon, lat});
  char buf[2 * kMaxDoubleChars + 1];
  int len = FormatDouble(q.x, buf);
  buf[len++] = ',';
  len += FormatDouble(q.y, buf + len);
  out.append(buf, static_cast<size_t>(len));
  out.append(rest, static_cast<size_t>(end - rest));
}

void CsvConverter::Reject(const char* begin, const char* end) {
  const std::string what = "line " + std::to_string(lines_) +
                           ": expected 'lon,lat' with two numbers, got " + Quote(begin, end);
  if (!skipBad_) throw BadInput(what);
  ++skipped_;
  if (diagnostics_ == nullptr) return;
  if (skipped_ <= kMaxReports) {
    std::fprintf(diagnostics_, "tessel: skipped %s\n", what.c_str());
  } else if (skipped_ == kMaxReports + 1) {
    std::fprintf(diagnostics_, "tessel: further bad lines are skipped without a report\n");
  }
}

uint64_t ConvertCsvStream(std::FILE* in, const Converter& convert, bool skipBad) {
  const int fd = fileno(in);
  struct stat st;
  uint64_t total = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) total = static_cast<uint64_t>(st.st_size);
  Progress progress(total);

  CsvConverter converter(convert, skipBad, stderr);
  std::vector<char> buf(kReadChunk);
  std::string out;
  out.reserve(2 * kReadChunk);
  size_t held = 0;  // bytes of an unfinished line at the start of buf
  uint64_t consumed = 0;
  for (;;) {
    if (buf.size() - held < kReadChunk / 2) buf.resize(buf.size() * 2);  // a very long line
    // read(2), not fread: a slow producer (a pipe) gets its lines converted
    // as they arrive instead of once a whole buffer is full.
    const ssize_t n = read(fd, buf.data() + held, buf.size() - held);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ToolError(kExitNoInput, std::string("cannot read stdin: ") + std::strerror(errno));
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
