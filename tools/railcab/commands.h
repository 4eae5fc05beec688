// The `railcab beacon` and `railcab reference` subcommands.
#pragma once

#include <iosfwd>

namespace CLI {
class App;
}

namespace railcab::commands {

/// Adds `beacon encode` and `beacon decode` to the command line.
void addBeaconCommands(CLI::App& app);

/// Adds `reference`, which writes the authors' reference from the plug-in's own tables.
void addReferenceCommand(CLI::App& app);

/// The same, writing results to `out` and errors to `err`. A failing command has written its
/// error and throws CLI::RuntimeError with exit code 1, which CLI::App::exit passes through silently.
void addBeaconCommands(CLI::App& app, std::ostream& out, std::ostream& err);
void addReferenceCommand(CLI::App& app, std::ostream& out, std::ostream& err);

}  // namespace railcab::commands
