// tessel digest: the MD5 digest of a file or of stdin, read in blocks
// through the library's MD5 step operations.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "ExitCodes.h"
#include "TextIo.h"
#include "vi/com/util/MD5.h"

namespace tessel_tool {
namespace {

// Streams the input through an MD5 context in 64 KiB blocks, so memory use does not grow with the
// input, and prints the 16 digest bytes in hex. The context goes through init, updates and final
// in that order, and the digest is written only after the read loop ended without an error. The
// command's callback redirects the output before it runs the digest.
void Digest(const std::string& path) {
  std::FILE* f = OpenInput(path);
  _mirvo_vi::MD5 md5;
  _mirvo_vi::MD5_CTX ctx;
  md5.MD5Init(&ctx);
  std::vector<unsigned char> buf(1 << 16);
  size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    md5.MD5Update(&ctx, buf.data(), static_cast<unsigned>(n));
  }
  // fread returns 0 at the end and on failure alike; errno is saved before fclose can overwrite
  // it.
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  if (f != stdin) std::fclose(f);
  if (failed) {
    throw ToolError(kExitNoInput, "cannot read " + (path == "-" ? std::string("stdin") : path) +
                                      ": " + std::strerror(err));
  }
  unsigned char digest[16];
  md5.MD5Final(digest, &ctx);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    // High nibble first: 0x0f gives "0f".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  out += '\n';
  WriteOut(out);
}

}  // namespace

void AddDigestCommand(CLI::App& app) {
  // The callback's copies keep these strings alive after this function returns.
  auto path = std::make_shared<std::string>("-");
  auto output = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand(
      "digest", "Print the MD5 digest of a file or of stdin");
  sub->add_option("file", *path, "file to digest, or - for stdin (the default)");
  sub->footer(
      "32 lowercase hex digits (RFC 1321), also for an empty input.\n\n"
      "Example:\n  printf abc | tessel digest   # 900150983cd24fb0d6963f7d28e17f72");
  sub->add_option("-o,--output", *output, "write to FILE instead of stdout")->type_name("FILE");
  sub->callback([path, output] {
    RedirectOutput(*output, {*path});
    Digest(*path);
  });
}

}  // namespace tessel_tool
