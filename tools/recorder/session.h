// The recorder's session: stands between the host and the real plug-in, hands every call on
// unchanged, and keeps each call in a call sequence that reaches its file in buffered pieces.
// Nothing here knows the platform: the file it writes to and the log it writes into come in
// from the export layer, so that the rules of a session can be tested anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "calls/calls.h"
#include "hostcall/plugin_library.h"

namespace railcab::recorder {

/// Where the recording goes: a file opened before the session began.
class RecordingFile {
public:
    virtual ~RecordingFile() = default;
    /// Appends `bytes`; empty when they were written, else why not ("the disk is full").
    virtual std::string append(std::string_view bytes) = 0;
    /// Empty while the file is where it was made, else why not (it was deleted or moved).
    virtual std::string stillThere() = 0;
};

/// One line for the recorder's log (the export layer dates it and writes it, or cannot).
using LogLine = void (*)(const std::string& line);

/// The recording reaches its file at least this often, in the host's time.
inline constexpr int32_t kFlushIntervalMs = 1000;

/// One session, from the host's Load to its Dispose.
class Session {
public:
    /// `plugin` null: no plug-in could be loaded, and the session answers as a plug-in that does
    /// nothing would. `file` null: nothing is recorded. `header` lines go first, as comments.
    Session(const hostcall::PluginExports* plugin, std::unique_ptr<RecordingFile> file,
            const std::vector<std::string>& header, LogLine log);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool recording() const { return file_ != nullptr; }

    // The host's calls, in the words of the exports. Each goes to the plug-in first, then into
    // the recording, so that what the plug-in returns is the host's whatever the recording does.
    void load();
    void dispose();
    int32_t pluginVersion();
    void vehicleSpec(const VehicleSpec& spec);
    void initialize(int32_t mode);
    Handles elapse(const VehicleState& state, int32_t* panel, int32_t* sound);
    void power(int32_t notch);
    void brake(int32_t notch);
    void reverser(int32_t position);
    void keyDown(int32_t key);
    void keyUp(int32_t key);
    void horn(int32_t type);
    void doorOpen();
    void doorClose();
    void signal(int32_t aspect);
    void beacon(const BeaconData& beacon);

    /// The buffer to the file; on a failure, recording stops and the log says why.
    void writeOut();

private:
    void record(const calls::Call& call);
    /// The slots of the host's sound array that the host itself changed since the last frame.
    void recordHostSoundWrites(const int32_t* sound);
    void stop(const std::string& why);

    const hostcall::PluginExports* plugin_;
    std::unique_ptr<RecordingFile> file_;
    LogLine log_;
    std::ostringstream buffer_;
    calls::Writer writer_;
    /// The driver's handles as the host last gave them: what a plug-in that does nothing returns.
    Handles driver_{0, 0, 0, 0};
    /// The sound array as the plug-in left it at the end of the last frame.
    std::array<int32_t, kSlotCount> soundAfter_{};
    bool soundKnown_ = false;
    bool clockKnown_ = false;
    int32_t lastWrite_ = 0;  ///< host clock when the buffer last went to the file, ms
};

}  // namespace railcab::recorder
