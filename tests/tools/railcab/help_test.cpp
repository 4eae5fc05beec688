// The help of the built `railcab` program, as a user asks for it: every subcommand has --help,
// `railcab help ...` prints the same, and no usage line has an empty bracket or a hidden word.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Ran {
    int status;
    std::string out;
};

/// Runs the built program with `args` (already quoted for the shell), standard error to standard out.
Ran railcab(const std::string& args) {
    const std::string command = std::string("'") + RAILCAB_CLI + "' " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

/// The names under "Subcommands:" of a help text.
std::vector<std::string> subcommandsOf(const std::string& help) {
    std::vector<std::string> names;
    std::istringstream in(help);
    std::string line;
    bool listing = false;
    while (std::getline(in, line)) {
        if (line == "Subcommands:") {
            listing = true;
        } else if (listing && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else if (listing && line.empty()) {
            listing = false;
        }
    }
    return names;
}

/// Every subcommand path under `path` ("beacon encode cctv"), found from the help texts themselves.
void collect(const std::string& path, std::vector<std::string>& paths) {
    for (const std::string& name : subcommandsOf(railcab(path + " --help").out)) {
        if (name == "help") continue;  // its help is the one of railcab
        const std::string sub = path.empty() ? name : path + " " + name;
        paths.push_back(sub);
        collect(sub, paths);
    }
}

TEST(RailcabHelp, EverySubcommandHasHelpAndRailcabHelpPrintsTheSame) {
    std::vector<std::string> paths = {""};
    collect("", paths);
    ASSERT_GT(paths.size(), 10u);
    for (const std::string& path : paths) {
        const Ran help = railcab(path + " --help");
        EXPECT_EQ(help.status, 0) << path << "\n" << help.out;
        const std::string usage = "Usage: railcab" + (path.empty() ? "" : " " + path);
        EXPECT_NE(help.out.find(usage), std::string::npos) << path << "\n" << help.out;
        const Ran asked = railcab("help " + path);
        EXPECT_EQ(asked.status, 0) << path;
        EXPECT_EQ(asked.out, help.out) << path;
        std::istringstream lines(help.out);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("Usage:", 0) != 0) continue;
            EXPECT_EQ(line.find("[]"), std::string::npos) << line;
            EXPECT_EQ(line.find("  "), std::string::npos) << line;
        }
    }
}

TEST(RailcabHelp, HelpForASubcommandThatDoesNotExistListsTheOnesThatDo) {
    const Ran r = railcab("help beacon bogus");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(
        r.out,
        "railcab help: railcab beacon has no subcommand \"bogus\"; its subcommands are encode, decode\n");
}

TEST(RailcabHelp, OptionsShowTheirRangeAndDefaultInWords) {
    const Ran r = railcab("help sim");
    EXPECT_NE(r.out.find("--frame-ms INT ... (1 to 1000, default 20)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Usage: railcab sim [OPTIONS] SCENARIO...\n"), std::string::npos) << r.out;
}

}  // namespace
