// A plug-in that lacks most of the sixteen exports, for the recorder to turn down.
#include <cstdint>

extern "C" {
__declspec(dllexport) void Load() {}
__declspec(dllexport) void Dispose() {}
__declspec(dllexport) int32_t GetPluginVersion() { return 0x00020000; }
}
