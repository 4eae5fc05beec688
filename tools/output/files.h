// What every program does at the edge of the file system: read an input file whole within a limit
// (a folder, a device or a file too large is named for what it is), refuse the names Windows keeps
// for its devices, and show text from a file or the command line without sending the terminal a
// control character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace railcab::output {

/// How many findings of one kind a program prints before it only counts them (the reader's faults
/// and notes, check's findings, a run's warnings): a file of a million bad entries says what is
/// wrong with the first of them and how many more there are, rather than a million lines.
inline constexpr size_t kMaxFindingsShown = 50;

/// Whether a tab stays a tab in printable text (a source line under which a caret lines up) or is
/// escaped as every other control character is.
enum class Tabs { Escape, Keep };

/// `text` as it may be printed, the one form every program shows a name or a line from outside
/// in: every C0 control character and DEL as \xNN, so a NUL, an escape sequence or a line break
/// never reaches the terminal or splits a one-line message; a byte that is not part of valid UTF-8
/// as \xNN too; the C1 controls (U+0080 to U+009F) and the characters that reverse the direction
/// of text (U+202A to U+202E, U+2066 to U+2069, U+200E, U+200F, U+061C) and the characters that
/// take no room (U+200B to U+200D, U+2060, U+FEFF, U+00AD, U+180E) as \uNNNN.
std::string printable(std::string_view text, Tabs tabs = Tabs::Escape);

/// A path as a message shows it: as the user gave it (UTF-8), printable.
std::string shownPath(const std::filesystem::path& path);

/// Why a file of `size` bytes is not read where at most `limit` are ("it is 129 MiB; at most
/// 128 MiB is read"), or empty where it is within the limit.
std::string tooLargeWhy(uintmax_t size, size_t limit);

/// True when the file name is one Windows keeps for a device (aux, con, nul, prn, com1-com9,
/// lpt1-lpt9), in any case, with any extension and trailing dots or spaces: opening such a "file"
/// opens the device, which waits for input forever or swallows the output.
bool isWindowsDeviceName(const std::filesystem::path& path);

/// Why `path` cannot be used as a file on this platform, or empty: on Windows, a device name.
std::string refusedName(const std::filesystem::path& path);

/// Why `path` cannot be read as an input file, or empty: there is no such file, it is a directory,
/// it is no plain file (a device, a pipe, a socket), or (on Windows) it is a device name. Said as
/// the end of "cannot read X: ...".
std::string inputProblem(const std::filesystem::path& path);

/// The files a list of arguments names, each folder among them standing for the plain files in it
/// whose names end in `extension` (".toml"), sorted by name.
struct NamedFiles {
    std::vector<std::string> files;  ///< UTF-8, as given or as found in the folder
    std::vector<std::string>
        notes;          ///< what a folder held that is left out ("x.toml: it is not a plain file ...")
    std::string error;  ///< a folder with no such file: "routes: no scenario (*.toml) in this folder"
};
NamedFiles filesNamed(const std::vector<std::string>& arguments, const std::string& extension,
                      const std::string& what);

/// The end of "cannot read X: " for a device, a pipe or a socket where a file is meant.
std::string notPlainFile();

/// The whole of the file at `path`, at most `limit` bytes; nothing, with `error` saying why
/// ("x.toml: cannot read it: it is a directory"), when it is missing, a directory, a device name
/// on Windows, larger than the limit, or cannot be read. `what` names the file in the message
/// ("the scenario").
std::optional<std::string> readWhole(const std::filesystem::path& path, size_t limit, const std::string& what,
                                     std::string& error);

/// Standard output in full blocks when it is not a console: on Windows the C runtime writes every
/// byte at once to anything it takes for a terminal, the NUL device among them, which made a long
/// replay sent there some 60 times slower than on Linux. Elsewhere (and to a console) it does
/// nothing. Call it before the first write.
void bufferStandardOutput();

}  // namespace railcab::output
