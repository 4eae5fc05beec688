// The recorder's session: every call handed on, then kept; the recording written out a second of
// host time at a time, and given up (never the session) when its file fails.
#include "recorder/session.h"

#include <cstring>

namespace railcab::recorder {

// The writer is bound to `buffer_`, which is declared ahead of it and so exists by then. The
// header goes to the file at once, so that a file that cannot take it stops the recording here and
// not a second into the run.
Session::Session(const hostcall::PluginExports* plugin, std::unique_ptr<RecordingFile> file,
                 const std::vector<std::string>& header, LogLine log)
    : plugin_(plugin), file_(std::move(file)), log_(log), writer_(buffer_) {
    if (file_ == nullptr) return;
    try {
        for (const std::string& line : header)
            writer_.comment(line);
    } catch (...) {
        stop("the recording stopped: no memory for its buffer");
        return;
    }
    writeOut();
}

Session::~Session() {
    if (file_ != nullptr) writeOut();
}

// Dropping the file is what ends the recording: `record`, `writeOut` and the destructor look at
// `file_` first, so the session logs one reason and goes on handing calls to the plug-in. What was
// still in the buffer is lost.
void Session::stop(const std::string& why) {
    file_.reset();
    buffer_.str({});
    if (log_ != nullptr) log_(why);
}

// The writer is flushed before the buffer is read, so that what it hands over belongs to this
// piece. `stillThere` is asked even when there was nothing to write, so a deleted file is noticed
// then too.
void Session::writeOut() {
    if (file_ == nullptr) return;
    std::string why;
    try {
        writer_.flush();
        const std::string bytes = buffer_.str();
        buffer_.str({});
        if (!bytes.empty()) why = file_->append(bytes);
        if (why.empty()) why = file_->stillThere();
    } catch (...) {
        why = "no memory for its buffer";
    }
    if (!why.empty()) stop("the recording stopped: " + why);
}

void Session::record(const calls::Call& call) {
    if (file_ == nullptr) return;
    try {
        writer_.write(call);
    } catch (...) {
        stop("the recording stopped: no memory for its buffer");
    }
}

void Session::load() {
    if (plugin_ != nullptr) plugin_->Load();
}

// The calls still buffered go out here; the file itself is released when the session is destroyed.
void Session::dispose() {
    if (plugin_ != nullptr) plugin_->Dispose();
    writeOut();
}

int32_t Session::pluginVersion() {
    // Without a plug-in the host still gets the interface version it asks for, so that the train
    // loads and runs on its driver's handles.
    return plugin_ != nullptr ? plugin_->GetPluginVersion() : kPluginVersion;
}

void Session::vehicleSpec(const VehicleSpec& spec) {
    if (plugin_ != nullptr) plugin_->SetVehicleSpec(spec);
    record(calls::Spec{spec});
}

void Session::initialize(int32_t mode) {
    if (plugin_ != nullptr) plugin_->Initialize(mode);
    record(calls::Init{mode});
}

// Before the first frame that passed a sound array there is nothing to compare with, and nothing
// is recorded. If slot 3 was left at 0 and now holds 5, the call carries the one pair {3, 5}.
void Session::recordHostSoundWrites(const int32_t* sound) {
    if (!soundKnown_ || std::memcmp(sound, soundAfter_.data(), sizeof soundAfter_) == 0) return;
    calls::SoundWrite w;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const auto at = static_cast<size_t>(i);
        if (sound[at] != soundAfter_[at]) w.slots.push_back({i, sound[at]});
    }
    record(w);
}

Handles Session::elapse(const VehicleState& state, int32_t* panel, int32_t* sound) {
    // Taken before the plug-in runs, as it may write into the same array; this also puts the
    // host's writes ahead of their frame in the sequence.
    if (file_ != nullptr && sound != nullptr) recordHostSoundWrites(sound);
    const Handles h = plugin_ != nullptr ? plugin_->Elapse(state, panel, sound) : driver_;
    if (file_ == nullptr) return h;
    record(calls::Frame{state.speed, state.time, calls::hostLocation(state)});
    if (sound != nullptr) {
        std::memcpy(soundAfter_.data(), sound, sizeof soundAfter_);
        soundKnown_ = true;
    }
    // A clock that went back (the host restarted the run) writes out as well.
    const int64_t since = static_cast<int64_t>(state.time) - lastWrite_;
    // The first frame only starts the count. After a write at 5000 ms, a frame at 5980 waits, and
    // one at 6000 writes and becomes the new mark.
    if (!clockKnown_) {
        clockKnown_ = true;
        lastWrite_ = state.time;
    } else if (since >= kFlushIntervalMs || since < 0) {
        lastWrite_ = state.time;
        writeOut();
    }
    return h;
}

// The notch is kept so that `elapse` can answer with it when there is no plug-in; `brake` and
// `reverser` do the same.
void Session::power(int32_t notch) {
    driver_.power = notch;
    if (plugin_ != nullptr) plugin_->SetPower(notch);
    record(calls::Power{notch});
}

void Session::brake(int32_t notch) {
    driver_.brake = notch;
    if (plugin_ != nullptr) plugin_->SetBrake(notch);
    record(calls::Brake{notch});
}

void Session::reverser(int32_t position) {
    driver_.reverser = position;
    if (plugin_ != nullptr) plugin_->SetReverser(position);
    record(calls::Reverser{position});
}

void Session::keyDown(int32_t key) {
    if (plugin_ != nullptr) plugin_->KeyDown(key);
    record(calls::KeyDown{key});
}

void Session::keyUp(int32_t key) {
    if (plugin_ != nullptr) plugin_->KeyUp(key);
    record(calls::KeyUp{key});
}

void Session::horn(int32_t type) {
    if (plugin_ != nullptr) plugin_->HornBlow(type);
    record(calls::Horn{type});
}

void Session::doorOpen() {
    if (plugin_ != nullptr) plugin_->DoorOpen();
    record(calls::DoorOpen{});
}

void Session::doorClose() {
    if (plugin_ != nullptr) plugin_->DoorClose();
    record(calls::DoorClose{});
}

void Session::signal(int32_t aspect) {
    if (plugin_ != nullptr) plugin_->SetSignal(aspect);
    record(calls::Signal{aspect});
}

void Session::beacon(const BeaconData& b) {
    if (plugin_ != nullptr) plugin_->SetBeaconData(b);
    record(calls::Beacon{b.type, b.data, b.signal, b.distance});
}

}  // namespace railcab::recorder
