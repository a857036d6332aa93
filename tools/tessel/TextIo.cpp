/*
 * Moves whole inputs, output bytes and text encodings between the commands and the C streams,
 * turning stream failures into ToolError with an exit code. Output goes through the process-wide
 * stdout, so RedirectOutput has to run before the first write, and FlushOut after the last one to
 * bring out errors that buffering held back. The UTF-8 check works on raw bytes and reports
 * offsets, which RequireUtf8 turns into a message.
 */
#include "TextIo.h"

#include <sys/stat.h>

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
  // Saved before fclose, which may overwrite errno and so spoil the message below.
  const int err = errno;
  if (f != stdin) std::fclose(f);
  if (failed) {
    throw ToolError(kExitNoInput, "cannot read " + Describe(path) + ": " + std::strerror(err));
  }
  return data;
}

void WriteOut(std::string_view data) { WriteTo(stdout, data); }

void WriteTo(std::FILE* out, std::string_view data) {
  if (data.empty()) return;
  if (std::fwrite(data.data(), 1, data.size(), out) != data.size()) {
    throw ToolError(kExitIoError, std::string("cannot write output: ") + std::strerror(errno));
  }
}

void FlushOut() {
  // The sticky error flag also reveals an earlier failed write, even when this flush itself
  // succeeds.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    throw ToolError(kExitIoError, std::string("cannot write output: ") + std::strerror(errno));
  }
}

size_t FindBadUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned c = s[i];
    if (c == 0) return i;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    unsigned cp = 0, min = 0;
    // Lead bytes C0 and C1 could only encode values below 0x80, so the range starts at C2.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text is reported at its lead byte; this test also keeps
    // the loop below within bounds.
    if (n - i < len) return i;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Catches what the lead byte alone can't: E0 80 AF decodes to 0x2F, below the minimum 0x800,
    // and F4 90 80 80 to 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return std::string_view::npos;
}

void RequireUtf8(std::string_view text, const std::string& what) {
  const size_t at = FindBadUtf8(text);
  if (at == std::string_view::npos) return;
  throw BadInput(std::string(text[at] == '\0' ? "U+0000" : "invalid UTF-8") + " at byte offset " +
                 std::to_string(at) + " of " + what);
}

void RedirectOutput(const std::string& path, const std::vector<std::string>& inputs) {
  if (path.empty() || path == "-") return;
  struct stat out;
  if (stat(path.c_str(), &out) == 0) {
    for (const std::string& in : inputs) {
      struct stat st;
      const int got = in == "-" ? fstat(0, &st) : stat(in.c_str(), &st);
      // Device and inode identify the file however its path is spelled, links included. Only
      // regular files count, so a terminal or /dev/null may serve as both input and output.
      if (got == 0 && S_ISREG(st.st_mode) && st.st_dev == out.st_dev && st.st_ino == out.st_ino) {
        throw UsageError("-o " + path + " is also an input; write to another file");
      }
    }
  }
  // Opening with "wb" empties an existing file, so the comparison with the inputs must come first.
  if (std::freopen(path.c_str(), "wb", stdout) == nullptr) {
    throw ToolError(kExitIoError, "cannot create " + path + ": " + std::strerror(errno));
  }
}

// The result is a view into the caller's characters, valid only as long as they are; text of
// blanks alone gives an empty view.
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
