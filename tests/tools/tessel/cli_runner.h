// Runs the built tessel executable for the CLI tests: arguments, stdin from
// a string or a file, stdout and stderr captured, exit status returned.
#ifndef TESSEL_TESTS_CLI_RUNNER_H
#define TESSEL_TESTS_CLI_RUNNER_H

#include <string>
#include <vector>

namespace cli_test {

struct RunResult {
  int status = -1;  // exit status; 128 + signal number when killed by a signal
  std::string out;
  std::string err;
  long maxRssKb = 0;  // peak resident memory of the tool as last seen while it ran (Tessel, TesselFiles)
};

/// Runs `tessel args...` with `input` on stdin.
RunResult Tessel(const std::vector<std::string>& args, const std::string& input = "");

/// Runs `tessel args...` with stdin read from `inPath` and stdout written to
/// `outPath` (result.out stays empty).
RunResult TesselFiles(const std::vector<std::string>& args, const std::string& inPath,
                   const std::string& outPath);

/// Runs `tessel args...` with stdin read from `inPath`, stdout discarded and
/// stderr a terminal (a pseudo-terminal whose output lands in result.err).
RunResult TesselTtyStderr(const std::vector<std::string>& args, const std::string& inPath);

/// A fresh path in the test's temporary directory.
std::string TempPath(const std::string& stem);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);

/// Splits text at '\n' (a final empty piece after the last '\n' is dropped).
std::vector<std::string> Lines(const std::string& text);

}  // namespace cli_test

#endif  // TESSEL_TESTS_CLI_RUNNER_H
