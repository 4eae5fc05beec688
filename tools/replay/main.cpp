// railcab-replay SEQFILE [--plugin PATH]: plays a host call sequence into the plug-in and prints
// every frame's output. On Windows the default plug-in is the railcab.dll beside this program;
// elsewhere the librailcab.so beside it (or in ../lib), else the one of the build tree.
// `railcab-replay --version` says which railcab it is. Exit status 0 when every frame was played
// and printed, 2 when it could not run (bad arguments, a file that cannot be read, a plug-in that
// does not load, output that cannot be written).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "hostcall/plugin_library.h"
#include "hostcall/utf8_path.h"
#include "output/files.h"
#include "output/output_set.h"
#include "replay/replay.h"
#include "version.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int usage() {
    std::cerr << "usage: railcab-replay SEQFILE [--plugin PATH]\n       railcab-replay --version\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // The same bytes on every platform: no CR before each newline.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    railcab::output::bufferStandardOutput();
    const std::vector<std::string> args = railcab::hostcall::utf8Arguments(argc, argv);
    std::string seqPath;
    std::string pluginPath = railcab::hostcall::defaultPluginPath();
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--version" && args.size() == 2) {
            std::cout << "railcab-replay " << railcab::kVersion << '\n';
            return 0;
        }
        if (arg == "--plugin" && i + 1 < args.size()) {
            pluginPath = args[++i];
        } else if (!arg.empty() && arg[0] != '-' && seqPath.empty()) {
            seqPath = arg;
        } else {
            return usage();
        }
    }
    if (seqPath.empty()) return usage();

    using railcab::output::printable;
    // A device name would open the device: aux and com1 wait for input forever, nul reads empty.
    const std::filesystem::path seq = railcab::hostcall::pathFromUtf8(seqPath);
    const std::string why = railcab::output::inputProblem(seq);
    std::ifstream in;
    if (why.empty()) in.open(seq, std::ios::binary);
    if (!why.empty() || !in) {
        std::cerr << "railcab-replay: cannot read " << printable(seqPath) << ": "
                  << (why.empty() ? "it cannot be opened" : why) << '\n';
        return 2;
    }
    if (const std::string refused = railcab::output::refusedName(railcab::hostcall::pathFromUtf8(pluginPath));
        !refused.empty()) {
        std::cerr << "railcab-replay: cannot load " << printable(pluginPath) << ": " << refused << '\n';
        return 2;
    }
    railcab::hostcall::PluginLibrary plugin(pluginPath);
    if (!plugin.ok()) {
        std::cerr << "railcab-replay: " << printable(plugin.error()) << '\n';
        return 2;
    }
    std::string error;
    const bool played = railcab::replay::replay(in, plugin.exports(), std::cout, error);
    if (std::string writeError; !railcab::output::flushed(std::cout, "standard output", writeError)) {
        std::cerr << "railcab-replay: " << writeError << '\n';
        return 2;
    }
    if (!played) {
        std::cerr << "railcab-replay: " << printable(seqPath) << ": " << error << '\n';
        return 2;
    }
    return 0;
}
