// tessel: the command-line face of libtessel_base for map engineers at a
// terminal — coordinate conversion and region rules, geometry strings, request signing and
// digests. Exit status: 0 success, 2 bad input, 64 usage error, 66 an input
// file that cannot be read, 70 the library could not form a result, 74 the
// output cannot be written.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "Commands.h"
#include "ExitCodes.h"
#include "TextIo.h"

#ifndef TESSEL_VERSION
#define TESSEL_VERSION "unknown"
#endif

namespace {

// CLI11 reports an unknown command word as "A subcommand is required" (or
// as an unexpected argument); name the word and the commands instead.
// Returns an empty text when every command word is known.
std::string UnknownCommand(CLI::App& app, int argc, char** argv) {
  CLI::App* level = &app;
  std::string said;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    if (!word.empty() && word[0] == '-') return "";  // options: CLI11 judges them
    const std::vector<CLI::App*> subs = level->get_subcommands({});
    if (subs.empty()) return "";
    said += (said.empty() ? "" : " ") + word;
    CLI::App* next = nullptr;
    std::string names;
    for (size_t k = 0; k < subs.size(); ++k) {
      if (subs[k]->get_name() == word) next = subs[k];
      names += (k == 0 ? "" : k + 1 == subs.size() ? " or " : ", ") + subs[k]->get_name();
    }
    if (next == nullptr) return "unknown command '" + said + "' (expected " + names + ")";
    level = next;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessel_tool;
  CLI::App app(
      "tessel " TESSEL_VERSION " - map-data tools on libtessel_base: coordinate systems,\n"
      "geometry strings, request signatures and digests.",
      "tessel");
  app.set_version_flag("--version", "tessel " TESSEL_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Run 'tessel COMMAND --help' for a command's options and an example.\n"
      "Exit status: 0 success, 2 bad input, 64 usage error, 66 unreadable input file,\n"
      "70 no result from the library, 74 output not writable.\n"
      "Example:\n"
      "  tessel convert --from wgs84 --to mv09mc 116.404 39.915");
  AddConvertCommand(app);
  AddWhereCommand(app);
  AddGeoCommand(app);
  AddRequestCommands(app);
  AddDigestCommand(app);

  const std::string unknown = UnknownCommand(app, argc, argv);
  if (!unknown.empty()) {
    std::fprintf(stderr, "tessel: %s\nRun 'tessel --help' for usage.\n", unknown.c_str());
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
    FlushOut();
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::fprintf(stderr, "tessel: %s\nRun 'tessel --help' for usage.\n", e.what());
    return kExitUsage;
  } catch (const ToolError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tessel: %s\n", e.what());
    return e.code();
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "tessel: out of memory\n");
    return kExitSoftware;
  } catch (const std::exception& e) {
    // Not expected: every input error is reported as a ToolError. Still one
    // message and a status, never an abort.
    std::fflush(stdout);
    std::fprintf(stderr, "tessel: internal error: %s\n", e.what());
    return kExitSoftware;
  }
  return kExitOk;
}
