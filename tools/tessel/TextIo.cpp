#include "TextIo.h"

#include <cerrno>
#include <cstring>

#include "ExitCodes.h"
#include "vi/vos/VCMMap.h"

namespace tessel_tool {
namespace {

constexpr unsigned kUtf8 = 65001;

std::string Describe(const std::string& path) { return path == "-" ? "stdin" : path; }

}  // namespace

std::FILE* OpenInput(const std::string& path) {
  if (path == "-") return stdin;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    throw ToolError(kExitNoInput, "cannot open " + path + ": " + std::strerror(errno));
  }
  return f;
}

std::string ReadAll(const std::string& path) {
  std::FILE* f = OpenInput(path);
  std::string data;
  char buf[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  if (f != stdin) std::fclose(f);
  if (failed) {
    throw ToolError(kExitNoInput, "cannot read " + Describe(path) + ": " + std::strerror(err));
  }
  return data;
}

void WriteOut(std::string_view data) {
  if (data.empty()) return;
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) {
    throw ToolError(kExitIoError, std::string("cannot write output: ") + std::strerror(errno));
  }
}

void FlushOut() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    throw ToolError(kExitIoError, std::string("cannot write output: ") + std::strerror(errno));
  }
}

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

_mirvo_vi::CVString FromUtf8(std::string_view text) {
  if (text.empty()) return _mirvo_vi::CVString();
  return _mirvo_vi::CVCMMap::Utf8ToUnicode(text.data(), static_cast<unsigned>(text.size()));
}

std::string ToUtf8(const _mirvo_vi::CVString& s) {
  return _mirvo_vi::CVCMMap::ToString(kUtf8, s);
}

}  // namespace tessel_tool
