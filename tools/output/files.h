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

namespace railcab::output {

/// `text` as it may be printed: every control character (and DEL) written as \xNN, so a NUL, an
/// escape sequence or a line break from a file never reaches the terminal or a one-line message.
std::string printable(std::string_view text);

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
/// or (on Windows) it is a device name. Said as the end of "cannot read X: ...".
std::string inputProblem(const std::filesystem::path& path);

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
