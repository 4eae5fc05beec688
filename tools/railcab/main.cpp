// railcab: the command line for train and route authors. `railcab sim` drives the plug-in along
// a described route without the simulator; `railcab replay` plays a recorded host call sequence
// and `railcab report` draws a session recorded in the simulator as a run; `railcab check` finds a
// route's mistakes, and runs it to find each failure's cause; `railcab beacon` and
// `railcab reference` help place beacons and wire the cab.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "check/checks.h"
#include "compare/compare.h"
#include "hostcall/plugin_library.h"
#include "hostcall/utf8_path.h"
#include "output/files.h"
#include "output/output_set.h"
#include "railcab/commands.h"
#include "railcab/help.h"
#include "recording/report_command.h"
#include "replay/replay.h"
#include "runs/run.h"
#include "version.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace {

#if defined(_WIN32)
constexpr const char* kPluginHelp =
    "the plug-in library to load (default: the railcab.dll beside railcab.exe)";
#else
constexpr const char* kPluginHelp =
    "the plug-in library to load (default: the librailcab.so beside railcab or in ../lib, else the one built "
    "with it)";
#endif

/// A whole number of milliseconds in [1, 1000], said in words when it is not one.
CLI::Validator frameTime() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            int v = 0;
            const char* end = text.data() + text.size();
            const auto [p, ec] = std::from_chars(text.data(), end, v);
            if (ec == std::errc() && p == end && v >= 1 && v <= 1000) return {};
            return "the frame time must be a whole number of milliseconds from 1 to 1000; got \"" +
                   railcab::output::printable(text) + "\"";
        },
        "1 to 1000");
}

void addSimCommand(CLI::App& app) {
    auto command = std::make_shared<railcab::sim::SimCommand>();
    CLI::App* sim = app.add_subcommand(
        "sim",
        "Drive the plug-in along each scenario's route as the host would; write trace.csv, summary.json "
        "and report.html, and check the run's expectations. Exit 0: every run met them, 1: a run failed "
        "one, 2: a run could not run");
    sim->add_option("scenario", command->scenarios,
                    "scenario files (TOML), or folders: every *.toml in each; several run side by side")
        ->required();
    sim->add_option("--plugin", command->plugin, kPluginHelp);
    sim->add_option("--out", command->outDir,
                    "where the outputs go (default: out/<scenario name>); with several runs, each goes to "
                    "<out>/<scenario name>");
    sim->add_option("--frame-ms", command->frameMs,
                    "the fixed frame time in ms; a list (10,20,50) runs every scenario at each")
        ->delimiter(',')
        ->check(frameTime())
        ->default_str("20");
    sim->add_option("-j,--jobs", command->jobs,
                    "runs at once (default: one for each core; on Windows one at a time)")
        ->check(CLI::Range(1, 1024));
    sim->add_option("--junit", command->junit, "also write the results as JUnit XML to this file, for CI");
    sim->add_flag("--strict", command->strict, "fail a run on any warning, as on a failed expectation");
    sim->add_option(
        "--record", command->record,
        "also write every host call of the run to this file as a call sequence for `railcab replay`");
    sim->add_option("--png", command->png,
                    "also draw the report's main charts (route, speed against distance and time) as a PNG "
                    "picture; needs Chromium, Chrome or Edge (or RAILCAB_BROWSER)");
    sim->add_option("--svg", command->svg, "the same as an SVG picture");
    sim->callback([command]() {
        const int status = railcab::sim::runSimCommand(*command, std::cout, std::cerr);
        if (status != railcab::sim::kSimPassed) throw CLI::RuntimeError(status);
    });
}

void addCheckCommand(CLI::App& app) {
    auto command = std::make_shared<railcab::check::CheckCommand>();
    CLI::App* check = app.add_subcommand(
        "check",
        "Check scenarios, and run each in memory: each mistake as file:line:col: error or warning at the "
        "line that causes it, with a fix that was tried");
    check
        ->add_option("scenarios", command->files,
                     "the scenario files (TOML), or folders: every *.toml in each")
        ->required();
    check->add_flag("--strict", command->strict, "fail on warnings too");
    check->add_flag("--profile", command->profile,
                    "also print the route speed the ATC applies, section by section");
    check->add_flag("--no-run", command->noRun, "read the scenarios only, without running them");
    check->callback([command]() {
        const int status = railcab::check::runCheckCommand(*command, std::cout, std::cerr);
        if (status != railcab::check::kCheckPassed) throw CLI::RuntimeError(status);
    });
}

void addCompareCommand(CLI::App& app) {
    auto command = std::make_shared<railcab::sim::CompareCommand>();
    CLI::App* compare = app.add_subcommand(
        "compare",
        "Draw two runs of one route in one page: speed against distance and time overlaid, the "
        "stopping errors and the figures side by side");
    compare->add_option("A", command->a, "run A: the output folder of a railcab sim run, or its report.html")
        ->required();
    compare->add_option("B", command->b, "run B, the same")->required();
    compare->add_option("--out", command->out,
                        "the comparison page, or a folder for its compare.html (default: out/compare.html)");
    compare->add_option("--png", command->png, "also draw the compared charts as a PNG picture");
    compare->add_option("--svg", command->svg, "the same as an SVG picture");
    compare->callback([command]() {
        const int status = railcab::sim::runCompareCommand(*command, std::cout, std::cerr);
        if (status != railcab::sim::kCompareOk) throw CLI::RuntimeError(status);
    });
}

void addReplayCommand(CLI::App& app) {
    auto file = std::make_shared<std::string>();
    auto plugin = std::make_shared<std::string>();
    CLI::App* replay = app.add_subcommand(
        "replay",
        "Play a host call sequence (.seq), or a session recorded in the simulator by railcab-recorder, into "
        "the plug-in and print what every frame returned, as the host got it");
    replay->add_option("seqfile", *file, "the call sequence")->required();
    replay->add_option("--plugin", *plugin, kPluginHelp);
    replay->callback([file, plugin]() {
        using railcab::output::printable;
        const std::filesystem::path seq = railcab::hostcall::pathFromUtf8(*file);
        const std::string why = railcab::output::inputProblem(seq);
        std::ifstream in;
        if (why.empty()) in.open(seq, std::ios::binary);
        if (!why.empty() || !in) {
            std::cerr << "railcab replay: cannot read " << printable(*file) << ": "
                      << (why.empty() ? "it cannot be opened" : why) << "\n";
            throw CLI::RuntimeError(2);
        }
        const std::string path = plugin->empty() ? railcab::hostcall::defaultPluginPath() : *plugin;
        railcab::hostcall::PluginLibrary library(path);
        if (!library.ok()) {
            std::cerr << "railcab replay: " << printable(library.error()) << "\n";
            throw CLI::RuntimeError(2);
        }
        std::string error;
        if (!railcab::replay::replay(in, library.exports(), std::cout, error)) {
            // Output that did not arrive is said once, for standard output, at the end.
            if (std::cout) std::cerr << printable(*file) << ": " << error << "\n";
            throw CLI::RuntimeError(2);
        }
    });
}

void addReportCommand(CLI::App& app) {
    auto command = std::make_shared<railcab::recording::ReportCommand>();
    CLI::App* report = app.add_subcommand(
        "report",
        "Draw a session recorded in the simulator (by railcab-recorder) as a run: write trace.csv, "
        "summary.json and report.html. Exit 0: written, 2: it could not be");
    report->add_option("recording", command->recording, "the recorded session (.seq)")->required();
    report->add_option("--plugin", command->plugin, kPluginHelp);
    report->add_option("--out", command->outDir, "where the outputs go (default: out/<recording's name>)");
    report->callback([command]() {
        const int status = railcab::recording::runReportCommand(*command, std::cout, std::cerr);
        if (status != railcab::recording::kReportWritten) throw CLI::RuntimeError(status);
    });
}

/// The exit status of a parse that ended early: 0 for --help, the command's own status for a
/// command that failed (its error already written), and 2, with CLI11's message shown printable,
/// for arguments that do not fit.
int endedEarly(CLI::App& app, const CLI::ParseError& e) {
    if (dynamic_cast<const CLI::RuntimeError*>(&e) != nullptr) return e.get_exit_code();
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "railcab: error: " << railcab::output::printable(e.what())
              << "\n(railcab --help and railcab COMMAND --help say what each command takes)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // The same bytes on every platform (replay, reference, beacon, the diagnostics): no CR before
    // each newline.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    railcab::output::bufferStandardOutput();
    // Named, so that the usage lines say `railcab`, not the path the program was started by.
    CLI::App app{"railcab: tools for the railcab train-control plug-in", "railcab"};
    app.formatter(railcab::commands::helpFormatter());
    // Options are written --name on every platform: an argument starting with / is a path, which
    // wine and some Windows shells hand over as such (`railcab.exe sim /routes/line.toml`). Set
    // before the commands are added, so that each inherits it.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("railcab ") + railcab::kVersion);
    addSimCommand(app);
    addCheckCommand(app);
    addCompareCommand(app);
    addReplayCommand(app);
    addReportCommand(app);
    railcab::commands::addBeaconCommands(app);
    railcab::commands::addReferenceCommand(app);
    railcab::commands::addHelpCommand(app);
    railcab::commands::requireSubcommand(app, "railcab", "command", std::cerr);
    // Words after a misspelt command (`railcab simm x.toml --out o`) are the command's, not errors
    // of their own: the misspelt command is what is named. Each command still turns down options
    // it does not take.
    app.allow_extras();
    // File names arrive as UTF-8 on every platform (on Windows from the UTF-16 command line).
    const std::vector<std::string> utf8 = railcab::hostcall::utf8Arguments(argc, argv);
    std::string error;
    auto args =
        railcab::commands::helpArguments(app, std::vector<std::string>(utf8.begin() + 1, utf8.end()), error);
    if (!args) {
        std::cerr << error << "\n";
        return 2;
    }
    // CLI11 takes the arguments last first.
    std::reverse(args->begin(), args->end());
    int status = 0;
    try {
        app.parse(*args);
    } catch (const CLI::ParseError& e) {
        status = endedEarly(app, e);
    }
    // Whatever was printed must have arrived: a full disk or a closed pipe is an error, not a 0.
    if (!railcab::output::flushed(std::cout, "standard output", error)) {
        std::cerr << "railcab: " << error << "\n";
        return std::max(status, 2);
    }
    return status;
}
