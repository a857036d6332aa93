// The subcommands of the tessel tool. Each Add* function registers its
// subcommand (options, help text with an example, and the callback that
// runs it) on the top-level app. Callbacks report failures by throwing
// ToolError; main turns that into one message on stderr and the exit status.
#ifndef TESSEL_TOOL_COMMANDS_H
#define TESSEL_TOOL_COMMANDS_H

namespace CLI {
class App;
}

namespace tessel_tool {

/// tessel convert --from SYS --to SYS [LON LAT | FILE...]  (else stdin)
void AddConvertCommand(CLI::App& app);

/// tessel geo decode|encode|simplify|clip
void AddGeoCommand(CLI::App& app);

/// tessel sign, sort, urlencode, token: request parameters and signatures
void AddRequestCommands(CLI::App& app);

/// tessel where [--from SYS] LON LAT
void AddWhereCommand(CLI::App& app);

/// tessel digest [FILE|-]
void AddDigestCommand(CLI::App& app);

}  // namespace tessel_tool

#endif  // TESSEL_TOOL_COMMANDS_H
