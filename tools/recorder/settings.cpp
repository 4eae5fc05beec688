// The recorder's settings file, read line by line.
#include "recorder/settings.h"

namespace railcab::recorder {

namespace {

// The result is a view into the text behind `s`, not a copy, and is good only as long as that
// text. `\r` counts as blank because lines are cut at `\n` alone, and a Windows line ending would
// else stay on the value.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

Settings readSettings(std::string_view text) {
    Settings settings;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNumber = 0;
    while (!text.empty()) {
        // A last line without `\n` gives npos: the line is all that is left, and `text` becomes
        // empty, which ends the loop.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        // The comment is cut off before the line is split, so a value cannot hold a `#`.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trimmed(line);
        if (line.empty()) continue;
        const std::string where = std::string(kSettingsFile) + " line " + std::to_string(lineNumber) + ": ";
        // The first `=` splits the line: `plugin = a=b.dll` gives the value `a=b.dll`.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            settings.problems.push_back(where + "not `key = value`; left out");
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, eq));
        const std::string_view value = trimmed(line.substr(eq + 1));
        if (value.empty()) {
            settings.problems.push_back(where + std::string(key) + " has no value; left out");
        } else if (key == "plugin") {
            // A key given twice keeps its last value.
            settings.plugin = value;
        } else if (key == "recordings") {
            settings.recordings = value;
        } else {
            settings.problems.push_back(where + "no setting `" + std::string(key) +
                                        "` (there are plugin and recordings); left out");
        }
    }
    return settings;
}

}  // namespace railcab::recorder
