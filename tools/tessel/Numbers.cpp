#include "Numbers.h"

#include <charconv>
#include <cmath>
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
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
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
