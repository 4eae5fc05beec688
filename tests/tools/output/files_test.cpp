// Input files read whole within a limit and named for what they are; Windows device names; text
// made safe to print.
#include "output/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace railcab::output {
namespace {

namespace fs = std::filesystem;

// Each control byte becomes \x and two lower-case hex digits, with no short forms: a newline is
// shown as \x0a, not \n.
TEST(Files, ControlCharactersArePrintedEscapedAndTheRestAsItIs) {
    // The length is given because a string made from the bare literal would end at the zero byte.
    EXPECT_EQ(printable(std::string("a\0b", 3)), "a\\x00b");
    // Only the escape byte itself is replaced; the "[31m" after it stays, since without that byte
    // it is plain text.
    EXPECT_EQ(printable("\x1b[31mred\x7f"), "\\x1b[31mred\\x7f");
    EXPECT_EQ(printable("line\nbreak\ttab"), "line\\x0abreak\\x09tab");
    EXPECT_EQ(printable("Ōsaka, 大阪"), "Ōsaka, 大阪");
}

// The name that counts is the last part of the path up to its first dot, without trailing spaces
// and in any case: "lpt9.x.y" is lpt9 and "aux .seq" is aux.
TEST(Files, WindowsDeviceNamesAreKnownInAnyCaseWithAnyExtension) {
    for (const char* name : {"aux", "AUX.seq", "con.toml", "nul", "nul.seq", "Prn.txt", "com1.seq", "COM9",
                             "lpt1", "lpt9.x.y", "dir/aux.seq", "aux .seq", "con."}) {
        EXPECT_TRUE(isWindowsDeviceName(name)) << name;
    }
    // Near misses: a longer word, a port number outside 1 to 9, no number at all, or a device name
    // that is only a folder in the path.
    for (const char* name : {"auxiliary.seq", "com0", "com10.seq", "lpt", "connect.toml", "null.seq",
                             "x/aux2.seq", "my-aux.seq", "nul/x.seq"}) {
        EXPECT_FALSE(isWindowsDeviceName(name)) << name;
    }
}

// The process id keeps test programs that run at the same time apart, and the destructor clears
// the folder also when a test ends early.
struct Folder {
    fs::path dir = fs::temp_directory_path() / ("railcab-files-" + std::to_string(getpid()));
    Folder() { fs::create_directories(dir); }
    ~Folder() { fs::remove_all(dir); }
};

TEST(Files, AnInputIsReadWholeOrNamedForWhatItIs) {
    Folder f;
    std::ofstream(f.dir / "a.txt", std::ios::binary) << "hello";
    std::string error;
    // The limit is inclusive: five bytes pass with a limit of 5 and are refused with 4.
    EXPECT_EQ(readWhole(f.dir / "a.txt", 5, "the file", error), "hello");
    EXPECT_FALSE(readWhole(f.dir / "a.txt", 4, "the file", error).has_value());
    EXPECT_EQ(error,
              (f.dir / "a.txt").string() + ": cannot read the file: it is 5 bytes; at most 4 bytes is read");
    EXPECT_FALSE(readWhole(f.dir, 100, "the scenario", error).has_value());
    EXPECT_EQ(error, f.dir.string() + ": cannot read the scenario: it is a directory; name a file in it");
    EXPECT_FALSE(readWhole(f.dir / "b.txt", 100, "the scenario", error).has_value());
    EXPECT_EQ(error, (f.dir / "b.txt").string() + ": cannot read the scenario: there is no such file");
}

// The whole message is compared, because a refusal for passing the 1 MiB limit would mean that the
// device had been read.
TEST(Files, ADeviceThatNeverEndsIsRefusedBeforeAnyRead) {
    std::string error;
    EXPECT_FALSE(readWhole("/dev/zero", 1024 * 1024, "the scenario", error).has_value());
    EXPECT_EQ(error,
              "/dev/zero: cannot read the scenario: it is not a plain file (a device, a pipe or a socket), "
              "which could be read without end or wait for ever; name a file");
}

TEST(Printable, EscapesEveryControlInvalidUtf8AndTheDirectionControls) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain \xc3\xa9t\xc3\xa9 \xe2\x82\xac",
         "plain \xc3\xa9t\xc3\xa9 \xe2\x82\xac"},  // valid UTF-8 stays
        {"a\x1b[31mb\n", "a\\x1b[31mb\\x0a"},
        {"tab\there", "tab\\x09here"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 \\u009b31m"},                                  // U+009B, the one-byte CSI
        {"\xc2\x85next", "\\u0085next"},                    // U+0085, NEL
        {"bad \xff\xfe end", "bad \\xff\\xfe end"},         // no UTF-8 at all
        {"cut \xe2\x82", "cut \\xe2\\x82"},                 // a character cut short
        {"over \xc0\xaf", "over \\xc0\\xaf"},               // an overlong '/'
        {"sur \xed\xa0\x80", "sur \\xed\\xa0\\x80"},        // a surrogate
        {"rlo \xe2\x80\xaegnp.exe", "rlo \\u202egnp.exe"},  // U+202E right-to-left override
        {"iso \xe2\x81\xa6x\xe2\x81\xa9", "iso \\u2066x\\u2069"},
        {"mark \xe2\x80\x8f", "mark \\u200f"},
        {"zero\xe2\x80\x8bwidth", "zero\\u200bwidth"},
        {"\xef\xbb\xbf"
         "bom",
         "\\ufeffbom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printable(c.text), c.shown) << c.shown;
    // Tabs::Keep lets the tab through, which the default escapes as \x09 in the table above.
    EXPECT_EQ(printable("a\tb", Tabs::Keep), "a\tb");
}

}  // namespace
}  // namespace railcab::output
