// railcab-recorder.dll's export layer: the sixteen exports of a plug-in, each handed on to the
// session; on Load it finds its own folder, reads its settings, loads the real plug-in beside it
// and opens the session's recording. Windows only: the recorder sits between a Windows host and
// a Windows plug-in.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "host/api.h"
#include "hostcall/utf8_path.h"
#include "recorder/session.h"
#include "recorder/settings.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;
using railcab::hostcall::utf8FromPath;
using railcab::recorder::Session;

// Made on Load and gone at Dispose; nothing runs while the loader holds its lock.
constinit Session* g_session = nullptr;
constinit railcab::hostcall::PluginLibrary* g_library = nullptr;
constinit bool g_disposed = false;  ///< between Dispose and the next Load
constinit wchar_t g_logPath[MAX_PATH + 1]{};

/// This DLL's own file, whatever the host named it by.
fs::path ownPath() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ownPath), &self)) {
        return {};
    }
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(self, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            return fs::path(name);
        }
        name.resize(name.size() * 2);
    }
}

std::string localTime(const char* format) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[40];
    std::snprintf(text, sizeof text, format, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

/// One dated line at the end of the log beside the recorder; if that cannot be written, nowhere.
void logLine(const std::string& line) {
    if (g_logPath[0] == L'\0') return;
    const HANDLE h = CreateFileW(g_logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const std::string text = localTime("%04u-%02u-%02u %02u:%02u:%02u ") + line + "\r\n";
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

/// "Windows error 3: The system cannot find the path specified."
std::string windowsError(DWORD code) {
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                   0, text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.'))
        message.pop_back();
    return "Windows error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

/// The recording's file, written through the system's own buffers only: what WriteFile took is
/// safe from a host that crashes afterwards.
class WindowsFile : public railcab::recorder::RecordingFile {
public:
    WindowsFile(HANDLE h, fs::path path) : h_(h), path_(std::move(path)) {}
    ~WindowsFile() override { CloseHandle(h_); }
    std::string append(std::string_view bytes) override {
        while (!bytes.empty()) {
            DWORD written = 0;
            const auto part = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
            if (!WriteFile(h_, bytes.data(), part, &written, nullptr) || written == 0) {
                const DWORD code = GetLastError();
                return "cannot write " + utf8FromPath(path_) + ": " +
                       (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ? "the disk is full"
                                                                                  : windowsError(code));
            }
            bytes.remove_prefix(written);
        }
        return {};
    }
    std::string stillThere() override {
        if (GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES) return {};
        return utf8FromPath(path_) + " is gone (deleted or moved while the session ran)";
    }

private:
    HANDLE h_;
    fs::path path_;
};

/// The file version in the DLL's resources ("1.4.0.0"), or empty.
std::string fileVersion(const fs::path& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return {};
    std::string data(size, '\0');
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr)
        return {};
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionLS));
}

/// A new file in `folder` named from the date and time, made exclusively (never one that was there).
std::unique_ptr<WindowsFile> openRecording(const fs::path& folder, std::string& why) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string stamp = localTime("%04u-%02u-%02u_%02u-%02u-%02u");
    DWORD code = 0;
    for (int n = 1; n < 100; ++n) {
        const fs::path path = folder / (stamp + (n == 1 ? "" : "_" + std::to_string(n)) + ".seq");
        const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return std::make_unique<WindowsFile>(h, path);
        code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
    why = "cannot make a recording in " + utf8FromPath(folder) + ": " + windowsError(code);
    return nullptr;
}

railcab::recorder::Settings settingsBeside(const fs::path& folder) {
    const fs::path file = folder / railcab::recorder::kSettingsFile;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    // A settings file is a few lines; anything longer is not one.
    if (fs::file_size(file, ec) > 64 * 1024 || ec) {
        railcab::recorder::Settings s;
        s.problems.push_back(std::string(railcab::recorder::kSettingsFile) + " is over 64 KiB; left out");
        return s;
    }
    std::string text(64 * 1024, '\0');
    DWORD got = 0;
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    const BOOL read = ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(h);
    text.resize(read ? got : 0);
    return railcab::recorder::readSettings(text);
}

void startSession() {
    const fs::path self = ownPath();
    const fs::path folder = self.parent_path();
    const std::wstring log = (folder / railcab::recorder::kLogFile).wstring();
    if (log.size() <= MAX_PATH) log.copy(g_logPath, MAX_PATH);
    const railcab::recorder::Settings settings = settingsBeside(folder);
    for (const std::string& problem : settings.problems)
        logLine(problem);

    const fs::path plugin = (folder / railcab::hostcall::pathFromUtf8(settings.plugin)).lexically_normal();
    const std::string pluginName = utf8FromPath(plugin);
    const char* const doNothing = "; the train runs on the driver's own handles, nothing is recorded";
    std::error_code ec;
    if (fs::equivalent(plugin, self, ec)) {
        logLine("cannot hand calls on: " + pluginName + " is the recorder itself" + doNothing);
        g_session = new Session(nullptr, nullptr, {}, logLine);
        return;
    }
    auto library = std::make_unique<railcab::hostcall::PluginLibrary>(pluginName);
    if (!library->ok()) {
        // The loader's own words name the file; a missing export is said of the library it loaded.
        const std::string& why = library->error();
        logLine("cannot hand calls on: " +
                (why.rfind("cannot load ", 0) == 0 ? why : "cannot use " + pluginName + ": " + why) +
                doNothing);
        g_session = new Session(nullptr, nullptr, {}, logLine);
        return;
    }
    g_library = library.release();
    const railcab::hostcall::PluginExports& exports = g_library->exports();

    std::string why;
    std::unique_ptr<WindowsFile> file =
        openRecording(folder / railcab::hostcall::pathFromUtf8(settings.recordings), why);
    if (file == nullptr) logLine(why + "; the calls go on to the plug-in unrecorded");
    const std::string version = fileVersion(plugin);
    char interfaceVersion[16];
    std::snprintf(interfaceVersion, sizeof interfaceVersion, "0x%08X",
                  static_cast<unsigned>(exports.GetPluginVersion()));
    const std::vector<std::string> header = {
        std::string("recorded by railcab-recorder ") + railcab::kVersion,
        "plug-in: " + pluginName + (version.empty() ? "" : ", file version " + version) +
            ", interface version " + interfaceVersion,
        "date: " + localTime("%04u-%02u-%02u %02u:%02u:%02u") + " (local time)",
        "replay: railcab replay THIS.seq   report: railcab report THIS.seq",
    };
    g_session = new Session(&exports, std::move(file), header, logLine);
}

void endSession() {
    delete g_session;
    g_session = nullptr;
    delete g_library;
    g_library = nullptr;
}

/// The session, started on the first call if the host made none of Load (the host-free tools
/// call the frames only); none after Dispose.
Session* session() noexcept {
    if (g_session == nullptr && !g_disposed) {
        try {
            startSession();
        } catch (...) {
            logLine("cannot start the session: out of memory");
            g_disposed = true;
        }
    }
    return g_session;
}

}  // namespace

// Every export hands on to the session; none lets anything escape into the host. Before Load
// and after Dispose there is no session, and a call is answered as by a plug-in that does nothing.
extern "C" {

void RAILCAB_CALL Load() noexcept {
    g_disposed = false;
    if (Session* s = session()) s->load();
}

void RAILCAB_CALL Dispose() noexcept {
    if (g_session != nullptr) g_session->dispose();
    endSession();
    g_disposed = true;
}

int32_t RAILCAB_CALL GetPluginVersion() noexcept {
    Session* s = session();
    return s != nullptr ? s->pluginVersion() : railcab::kPluginVersion;
}

void RAILCAB_CALL SetVehicleSpec(railcab::VehicleSpec spec) noexcept {
    if (Session* s = session()) s->vehicleSpec(spec);
}

void RAILCAB_CALL Initialize(int32_t mode) noexcept {
    if (Session* s = session()) s->initialize(mode);
}

railcab::Handles RAILCAB_CALL Elapse(railcab::VehicleState state, int32_t* panel, int32_t* sound) noexcept {
    Session* s = session();
    if (s == nullptr) return railcab::Handles{0, 0, 0, 0};
    return s->elapse(state, panel, sound);
}

void RAILCAB_CALL SetPower(int32_t notch) noexcept {
    if (Session* s = session()) s->power(notch);
}

void RAILCAB_CALL SetBrake(int32_t notch) noexcept {
    if (Session* s = session()) s->brake(notch);
}

void RAILCAB_CALL SetReverser(int32_t position) noexcept {
    if (Session* s = session()) s->reverser(position);
}

void RAILCAB_CALL KeyDown(int32_t key) noexcept {
    if (Session* s = session()) s->keyDown(key);
}

void RAILCAB_CALL KeyUp(int32_t key) noexcept {
    if (Session* s = session()) s->keyUp(key);
}

void RAILCAB_CALL HornBlow(int32_t hornType) noexcept {
    if (Session* s = session()) s->horn(hornType);
}

void RAILCAB_CALL DoorOpen() noexcept {
    if (Session* s = session()) s->doorOpen();
}

void RAILCAB_CALL DoorClose() noexcept {
    if (Session* s = session()) s->doorClose();
}

void RAILCAB_CALL SetSignal(int32_t aspect) noexcept {
    if (Session* s = session()) s->signal(aspect);
}

void RAILCAB_CALL SetBeaconData(railcab::BeaconData beacon) noexcept {
    if (Session* s = session()) s->beacon(beacon);
}

// The real plug-in is loaded on Load (or the first call), never here, where the loader holds its
// lock. A host that unloads the recorder without Dispose still gets its recording written out;
// the plug-in is left to the system, as nothing may be unloaded from here.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH && g_session != nullptr) g_session->writeOut();
    return TRUE;
}

}  // extern "C"
