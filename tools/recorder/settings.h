// The recorder's settings: the small text file beside it that may name the plug-in to load and
// the folder the recordings go to.
//
//     # what railcab-recorder loads and where it records (both beside the recorder if not given)
//     plugin = railcab.dll
//     recordings = recordings
//
// One `key = value` a line; `#` starts a comment; blank lines are ignored. A relative path is
// taken from the recorder's own folder. A line that cannot be read is left out, and said.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace railcab::recorder {

/// The settings file's name, beside the recorder.
inline constexpr const char* kSettingsFile = "railcab-recorder.txt";
/// The log's name, beside the recorder.
inline constexpr const char* kLogFile = "railcab-recorder.log";

struct Settings {
    std::string plugin = "railcab.dll";     ///< UTF-8
    std::string recordings = "recordings";  ///< UTF-8
    std::vector<std::string> problems;      ///< "railcab-recorder.txt line 3: ..." for each line left out
};

/// The settings `text` holds (a UTF-8 byte order mark at its start is skipped).
Settings readSettings(std::string_view text);

}  // namespace railcab::recorder
