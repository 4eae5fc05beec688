// railcab-replay SEQFILE [--plugin PATH]: plays a host call sequence into the plug-in and prints
// every frame's output. On Windows the default plug-in is the railcab.dll beside this program;
// elsewhere it is the librailcab.so of the build tree. `railcab-replay --version` says which
// railcab it is.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "hostcall/plugin_library.h"
#include "replay/replay.h"
#include "version.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

std::string defaultPlugin() {
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path, n);
    const size_t slash = exe.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + "railcab.dll";
#else
    return railcab::hostcall::defaultPluginPath();
#endif
}

int usage() {
    std::cerr << "usage: railcab-replay SEQFILE [--plugin PATH]\n       railcab-replay --version\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // The same bytes on every platform: no CR before each newline.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::string seqPath;
    std::string pluginPath = defaultPlugin();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version" && argc == 2) {
            std::cout << "railcab-replay " << railcab::kVersion << '\n';
            return 0;
        }
        if (arg == "--plugin" && i + 1 < argc) {
            pluginPath = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && seqPath.empty()) {
            seqPath = arg;
        } else {
            return usage();
        }
    }
    if (seqPath.empty()) return usage();

    std::ifstream in(seqPath, std::ios::binary);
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
