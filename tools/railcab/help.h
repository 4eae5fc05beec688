// How `railcab` shows its help: usage lines that read cleanly (no hidden words, no empty
// brackets, positionals in capitals), option types with their range and default in words, and
// `railcab help [SUBCOMMAND...]` as the same text as `--help`.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Formatter;
}  // namespace CLI

namespace railcab::commands {

/// The formatter for the whole command line; set it on the top command before adding subcommands,
/// which take it over.
std::shared_ptr<CLI::Formatter> helpFormatter();

/// Adds `help` to the listing of `app`'s subcommands.
void addHelpCommand(CLI::App& app);

/// `railcab help WORD...` is `railcab WORD... --help`: the arguments (without the program's name)
/// to parse instead of `args`, `args` themselves when they do not start with `help`, or nothing
/// with `error` set when a word names no subcommand.
std::optional<std::vector<std::string>> helpArguments(const CLI::App& app,
                                                      const std::vector<std::string>& args,
                                                      std::string& error);

}  // namespace railcab::commands
