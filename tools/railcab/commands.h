// The `railcab beacon` and `railcab reference` subcommands.
#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace railcab::commands {

/// Adds `beacon encode` and `beacon decode` to the command line.
void addBeaconCommands(CLI::App& app);

/// Adds `reference`, which writes the authors' reference from the plug-in's own tables.
void addReferenceCommand(CLI::App& app);

/// The same, writing results to `out` and errors to `err`. A command that cannot do what it was
/// asked (a bad argument, an output that cannot be written) has written its error and throws
/// CLI::RuntimeError with exit code 2, which CLI::App::exit passes through silently.
void addBeaconCommands(CLI::App& app, std::ostream& out, std::ostream& err);
void addReferenceCommand(CLI::App& app, std::ostream& out, std::ostream& err);

/// `app` must be given one of its subcommands: a word that names none of them, or none at all, is
/// an error that lists them ("railcab: error: no command "bogus"; the commands are sim, ..."),
/// rather than CLI11's "A subcommand is required"; exit code 2. `what` names a subcommand in the
/// message ("command").
void requireSubcommand(CLI::App& app, const std::string& context, const std::string& what, std::ostream& err);

}  // namespace railcab::commands
