// Exit statuses of the tessel tool (sysexits.h values where one fits) and the
// error that carries one from a command back to main.
#ifndef TESSEL_TOOL_EXITCODES_H
#define TESSEL_TOOL_EXITCODES_H

#include <stdexcept>
#include <string>

namespace tessel_tool {

enum ExitCode : int {
  kExitOk = 0,
  kExitBadInput = 2,   // malformed number, system, geometry string, GeoJSON or CSV line
  kExitUsage = 64,     // EX_USAGE: unknown option, missing or extra argument
  kExitNoInput = 66,   // EX_NOINPUT: an input file cannot be opened or read
  kExitSoftware = 70,  // EX_SOFTWARE: the library could not produce a result
  kExitIoError = 74,   // EX_IOERR: the output cannot be written
};

/// Thrown by a command to stop with one message on stderr and `code`.
/// Commands never write partial output for a single value before throwing;
/// streams stop at the offending line.
class ToolError : public std::runtime_error {
 public:
  ToolError(ExitCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

/// Shorthands for the two statuses most commands raise.
inline ToolError BadInput(const std::string& message) {
  return ToolError(kExitBadInput, message);
}
inline ToolError UsageError(const std::string& message) {
  return ToolError(kExitUsage, message);
}

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_EXITCODES_H
