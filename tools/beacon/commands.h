// The `railcab beacon` and `railcab reference` subcommands.
#pragma once

namespace CLI {
class App;
}

namespace railcab::tools {

/// Adds `beacon encode` and `beacon decode` to the command line.
void addBeaconCommands(CLI::App& app);

/// Adds `reference`, which writes the authors' reference from the plug-in's own tables.
void addReferenceCommand(CLI::App& app);

}  // namespace railcab::tools
