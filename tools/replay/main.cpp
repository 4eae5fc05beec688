// railcab-replay SEQFILE [--plugin PATH]: plays a host call sequence into the plug-in and prints
// every frame's output. On Windows the default plug-in is the railcab.dll beside this program;
// elsewhere the librailcab.so beside it (or in ../lib), else the one of the build tree.
// `railcab-replay --version` says which railcab it is.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "hostcall/plugin_library.h"
#include "hostcall/utf8_path.h"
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

    std::ifstream in(railcab::hostcall::pathFromUtf8(seqPath), std::ios::binary);
    if (!in) {
        std::cerr << "railcab-replay: cannot open " << seqPath << '\n';
        return 1;
    }
    railcab::hostcall::PluginLibrary plugin(pluginPath);
    if (!plugin.ok()) {
        std::cerr << "railcab-replay: " << plugin.error() << '\n';
        return 1;
    }
    std::string error;
    if (!railcab::replay::replay(in, plugin.exports(), std::cout, error)) {
        std::cerr << "railcab-replay: " << seqPath << ": " << error << '\n';
        return 1;
    }
    return 0;
}
