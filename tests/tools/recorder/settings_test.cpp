// The recorder's settings file: the plug-in and the recordings folder, and what is left out.
#include "recorder/settings.h"

#include <gtest/gtest.h>

namespace railcab::recorder {
namespace {

TEST(RecorderSettings, ReadsThePluginAndTheFolderAndSaysWhatItLeavesOut) {
    // A setting that is absent, commented out or faulty keeps its default, railcab.dll or
    // recordings.
    struct Case {
        const char* text;
        const char* plugin;
        const char* recordings;
        std::vector<std::string> problems;
    };
    // The third case has a byte-order mark, CRLF line ends and a trailing comment, none of which
    // may end up in a value. The fourth trims the outer spaces but keeps the one inside the file
    // name.
    const Case kCases[] = {
        {"", "railcab.dll", "recordings", {}},
        {"# plugin = other.dll\n", "railcab.dll", "recordings", {}},
        {"\xEF\xBB\xBFplugin = other.dll\r\nrecordings = D:\\sessions  # on the big disk\r\n",
         "other.dll",
         "D:\\sessions",
         {}},
        {"  plugin=my plug-in.dll  \n", "my plug-in.dll", "recordings", {}},
        {"plugin other.dll\nrecordings =\nfolder = x\n",
         "railcab.dll",
         "recordings",
         {"railcab-recorder.txt line 1: not `key = value`; left out",
          "railcab-recorder.txt line 2: recordings has no value; left out",
          "railcab-recorder.txt line 3: no setting `folder` (there are plugin and recordings); left out"}},
    };
    for (const Case& c : kCases) {
        const Settings s = readSettings(c.text);
        EXPECT_EQ(s.plugin, c.plugin) << c.text;
        EXPECT_EQ(s.recordings, c.recordings) << c.text;
        // Compared whole and in line order, so the cases with an empty list also prove that
        // nothing is reported.
        EXPECT_EQ(s.problems, c.problems) << c.text;
    }
}

}  // namespace
}  // namespace railcab::recorder
