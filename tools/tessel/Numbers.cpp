#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tessel_tool {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// from_chars takes no '+'; accept one in front of a digit or a point only,
// so that "+-1" and a lone "+" stay malformed.
std::string_view SkipPlus(std::string_view s) {
  if (s.size() >= 2 && s[0] == '+' && (s[1] == '.' || (s[1] >= '0' && s[1] <= '9'))) {
    s.remove_prefix(1);
  }
  return s;
}

}  // namespace

bool ParseDouble(std::string_view text, double* value) {
  std::string_view s = SkipPlus(Trim(text));
  if (s.empty()) return false;
  // from_chars also reads "inf" and "nan"; only plain decimals are numbers here.
  const char c = s[0] == '-' && s.size() > 1 ? s[1] : s[0];
  if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a normal double ("1e-400"): read as the nearest double
    // (0 or a subnormal), as JSON parsers, strtod and the peers do; too large
    // stays malformed. strtod is only asked once from_chars has checked the
    // text, and this tool never changes the C locale.
    const std::string copy(s);
    v = std::strtod(copy.c_str(), nullptr);
    if (!(std::fabs(v) < 1.0)) return false;
  } else if (r.ec != std::errc() || !std::isfinite(v)) {
    return false;
  }
  *value = v;
  return true;
}

bool ParseInt(std::string_view text, long long* value) {
  std::string_view s = SkipPlus(Trim(text));
  if (s.empty()) return false;
  long long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  *value = v;
  return true;
}

int FormatDouble(double v, char* buf) {
  const auto r = std::to_chars(buf, buf + kMaxDoubleChars, v);
  return static_cast<int>(r.ptr - buf);
}

int FormatFixed(double v, int precision, char* buf) {
  const auto r = std::to_chars(buf, buf + kMaxDoubleChars, v, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return FormatDouble(v, buf);  // wider than the buffer
  char* end = r.ptr;
  // At most `precision` decimals: trailing zeros and a bare point go.
  if (precision > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  int n = static_cast<int>(end - buf);
  if (n == 2 && buf[0] == '-' && buf[1] == '0') {  // "-0.0001" at 2 decimals
    buf[0] = '0';
    n = 1;
  }
  return n;
}

double RoundToDecimals(double v, int precision) {
  if (precision < 0) return v;
  char buf[kMaxDoubleChars];
  const int n = FormatDouble(v, precision, buf);
  double r = v;
  std::from_chars(buf, buf + n, r);
  return r;
}

void AppendDouble(std::string& out, double v, int precision) {
  char buf[kMaxDoubleChars];
  out.append(buf, static_cast<size_t>(FormatDouble(v, precision, buf)));
}

void AppendDouble(std::string& out, double v) {
  char buf[kMaxDoubleChars];
  out.append(buf, static_cast<size_t>(FormatDouble(v, buf)));
}

bool ParseNumberList(std::string_view text, int count, double* values) {
  for (int i = 0; i < count; ++i) {
    const size_t comma = text.find(',');
    const bool last = i == count - 1;
    if (last != (comma == std::string_view::npos)) return false;
    if (!ParseDouble(text.substr(0, comma), &values[i])) return false;
    if (!last) text.remove_prefix(comma + 1);
  }
  return true;
}

}  // namespace tessel_tool
