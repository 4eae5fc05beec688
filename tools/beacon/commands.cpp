// The `railcab beacon` and `railcab reference` subcommands.
#include "beacon/commands.h"

namespace railcab::tools {

void addBeaconCommands(CLI::App& /*app*/) {}

void addReferenceCommand(CLI::App& /*app*/) {}

}  // namespace railcab::tools
