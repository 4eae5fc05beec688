// Loading a plug-in library: a file that is no library for this platform is named as the user gave
// it, with what kind of file it is and what kind the program needs; a good library loads from a
// folder whose name has spaces and non-ASCII letters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostcall/plugin_library.h"
#include "hostcall/utf8_path.h"

namespace railcab::hostcall {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNeeds = "railcab on Linux x86-64 needs a 64-bit Linux shared library (ELF, x86-64)";

class PluginLibraryFiles : public ::testing::Test {
protected:
    // One folder per test: CTest runs the tests of this file side by side.
    fs::path dir =
        fs::path(::testing::TempDir()) / (std::string("plugin_library_test.") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "a folder");
        std::ofstream(dir / "notes.txt") << "not a library\n";
        std::ofstream(dir / "empty.dll");
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PluginLibraryFiles, FileOfAnotherKindIsNamedWithWhatItIsAndWhatIsNeeded) {
    struct Case {
        std::string path;
        std::string message;  // the whole error
    };
    std::vector<Case> cases = {
        {(dir / "missing.so").string(),
         "cannot load " + (dir / "missing.so").string() + ": there is no such file"},
        {(dir / "a folder").string(),
         "cannot load " + (dir / "a folder").string() + ": it is a folder, not a library"},
        {(dir / "notes.txt").string(),
         "cannot load " + (dir / "notes.txt").string() +
             ": it is neither a Linux shared library (ELF) nor a Windows DLL (PE); " + kNeeds},
        {(dir / "empty.dll").string(),
         "cannot load " + (dir / "empty.dll").string() + ": it is an empty file; " + kNeeds},
    };
    // The Windows DLLs of the cross-builds, where this build was given them.
    for (const std::string& dll : {std::string(RAILCAB_WIN32_DLL), std::string(RAILCAB_WIN64_DLL)}) {
        if (dll.empty()) continue;
        const bool is32 = dll == RAILCAB_WIN32_DLL;
        cases.push_back(
            {dll, "cannot load " + dll + ": it is " +
                      (is32 ? "a 32-bit Windows DLL (PE, i386)" : "a 64-bit Windows DLL (PE, x86-64)") +
                      "; " + kNeeds});
    }
    for (const Case& c : cases) {
        const PluginLibrary lib(c.path);
        EXPECT_FALSE(lib.ok()) << c.path;
        EXPECT_EQ(lib.error(), c.message);
    }
    if (std::string(RAILCAB_WIN32_DLL).empty()) {
        GTEST_SKIP() << "no win32 build given (RAILCAB_CROSSBUILD_DIRS): the Windows DLL cases did not run";
    }
}

TEST_F(PluginLibraryFiles, LibraryOfTheRightKindThatWillNotLoadIsNamedAsGiven) {
    // This test program is an ELF file of the right machine, but a program: the loader's reason
    // is given, with the user's file name in place of the private copy's.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const PluginLibrary lib(self);
    EXPECT_FALSE(lib.ok());
    EXPECT_EQ(lib.error().rfind("cannot load " + self + ": ", 0), 0u) << lib.error();
    EXPECT_EQ(lib.error().find("railcab-plugin-"), std::string::npos) << lib.error();
}

TEST_F(PluginLibraryFiles, LoadsFromAFolderWithSpacesAndNonAsciiLetters) {
    const fs::path folder = dir / pathFromUtf8("Zug für Strecke 1");
    fs::create_directories(folder);
    fs::copy_file(pathFromUtf8(defaultPluginPath()), folder / "librailcab.so");
    const PluginLibrary lib(utf8FromPath(folder / "librailcab.so"));
    ASSERT_TRUE(lib.ok()) << lib.error();
    EXPECT_EQ(lib.exports().GetPluginVersion(), 0x00020000);
}

}  // namespace
}  // namespace railcab::hostcall
