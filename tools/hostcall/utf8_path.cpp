// The program's arguments as UTF-8 on every platform.
#include "hostcall/utf8_path.h"

#if defined(_WIN32)
#include <windows.h>
// after windows.h
#include <shellapi.h>
#endif

namespace railcab::hostcall {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
#if defined(_WIN32)
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i)
            args.push_back(utf8FromPath(std::filesystem::path(wide[i])));
        LocalFree(wide);
        // File names in messages are UTF-8; a console shows them so only in its UTF-8 code page.
        SetConsoleOutputCP(CP_UTF8);
        return args;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace railcab::hostcall
