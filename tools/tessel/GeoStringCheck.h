// A strict check of a geometry string's shape before the library reads it.
// The library's reader is lenient by design (a last part without ';' is
// dropped, anything after a point token is ignored, the text ends at a NUL
// byte), which a command-line user would take for a complete result; the
// tool refuses such input instead, naming the offset. Pure function:
// thread-safe.
#ifndef TESSEL_TOOL_GEOSTRINGCHECK_H
#define TESSEL_TOOL_GEOSTRINGCHECK_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tessel_tool {

struct GeoStringProblem {
  size_t offset = 0;  // byte offset in the text
  std::string what;   // e.g. "'!' is not a token character"
};

/// True when `text` is a whole geometry string: ".=<12 characters>;" (a
/// point), or ".=<12>;|.=<12>;|" followed by a type character ('.', '-'
/// or '*') and parts of point tokens ('=' + 12 characters) and difference
/// tokens (8 characters), each part closed by ';', and nothing after the
/// last ';'. Otherwise false, with the first problem in `problem`.
bool CheckGeometryString(std::string_view text, GeoStringProblem* problem);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_GEOSTRINGCHECK_H
