// Input, output and text encodings of the tool: whole inputs read from a
// file or stdin, checked writes to stdout, and UTF-8 <-> CVString (the
// library's UTF-16 text).
#ifndef TESSEL_TOOL_TEXTIO_H
#define TESSEL_TOOL_TEXTIO_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vi/vos/VString.h"

namespace tessel_tool {

/// The whole content of `path`, or of stdin for "-". Throws ToolError
/// (kExitNoInput) when the file cannot be opened or read.
std::string ReadAll(const std::string& path);

/// Opens `path` for binary reading ("-": stdin). Throws ToolError
/// (kExitNoInput) on failure. The caller closes a file other than stdin.
std::FILE* OpenInput(const std::string& path);

/// Writes `data` to stdout; throws ToolError (kExitIoError) on failure.
void WriteOut(std::string_view data);
/// The same to `out`.
void WriteTo(std::FILE* out, std::string_view data);

/// Flushes stdout; throws ToolError (kExitIoError) when anything written
/// could not be delivered.
void FlushOut();

/// Offset of the first byte of `text` that does not begin a valid UTF-8
/// sequence (overlong forms, surrogates and values beyond U+10FFFF are
/// invalid), or of the first U+0000; npos when the whole text is valid.
size_t FindBadUtf8(std::string_view text);

/// Throws ToolError (bad input) naming the byte offset and `what` ("the
/// parameters") when
/// `text` is not valid UTF-8 or holds U+0000.
void RequireUtf8(std::string_view text, const std::string& what);

/// Sends stdout to `path` (created or truncated) when it is not empty and
/// not "-". Refuses (usage error) a path that names one of `inputs`, which
/// would be emptied before it is read; throws ToolError (kExitIoError) when
/// the file cannot be created.
void RedirectOutput(const std::string& path, const std::vector<std::string>& inputs);

/// `text` without leading and trailing blanks (space, tab, CR, LF).
std::string_view TrimBlanks(std::string_view text);

/// UTF-8 text to the library's string.
_mirvo_vi::CVString FromUtf8(std::string_view text);

/// The library's string as UTF-8.
std::string ToUtf8(const _mirvo_vi::CVString& s);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_TEXTIO_H
