// A recorded session played for its report: the route the session shows, then the calls into the
// plug-in and the observers, with the stops and stands read from the frames.
#include "recording/recording.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>

#include "hostcall/utf8_path.h"
#include "sim/host_calls.h"
#include "sim/stands.h"

namespace railcab::recording {

namespace {

// NaN compares unequal even to itself, so a field holding it has to be tested with `std::isnan`,
// as `doorsClosed` does.
constexpr double kNotKnown = std::numeric_limits<double>::quiet_NaN();

/// Where and when the train is for a call: a frame's own place, and for a call between frames the
/// next frame's, where the host's front has passed the beacon or signal (as a run stamps them);
/// after the last frame, the last.
struct Place {
    int32_t time = 0;  ///< host clock, ms
    double location = 0.0;
};

// The result runs parallel to `calls`, one place for each index. Take a beacon, a frame at 1000 ms
// and 50 m, a door call, a frame at 1020 ms and 51 m, then a horn: the beacon gets 1000 ms and 50
// m, the door call and the horn get 1020 ms and 51 m. With no frame at all, the places stay at
// zero.
std::vector<Place> placesOf(const std::vector<calls::Call>& calls) {
    std::vector<Place> places(calls.size());
    std::optional<Place> next;
    // Walking backwards keeps the nearest following frame at hand. A run of frames counts by its
    // first frame here, since that is the one a call before it runs into.
    for (size_t i = calls.size(); i-- > 0;) {
        if (const auto* f = std::get_if<calls::Frame>(&calls[i])) {
            next = Place{f->time, f->location};
        } else if (const auto* run = std::get_if<calls::Frames>(&calls[i]);
                   run != nullptr && run->count > 0) {
            next = Place{run->time0, run->location};
        }
        if (next) places[i] = *next;
    }
    // After the last frame: the last frame's place.
    std::optional<Place> last;
    // Here a run counts by its last frame, the moment the calls after it follow on.
    for (size_t i = 0; i < calls.size(); ++i) {
        if (const auto* f = std::get_if<calls::Frame>(&calls[i])) {
            last = Place{f->time, f->location};
        } else if (const auto* run = std::get_if<calls::Frames>(&calls[i]);
                   run != nullptr && run->count > 0) {
            last = Place{calls::frameTime(*run, run->count - 1), run->location};
        }
    }
    // From the end back to the nearest frame, the calls were left at zero by the first pass,
    // having no frame ahead of them; they are filled in now.
    bool framesAhead = false;
    for (size_t i = calls.size(); i-- > 0 && !framesAhead;) {
        framesAhead =
            std::holds_alternative<calls::Frame>(calls[i]) || std::holds_alternative<calls::Frames>(calls[i]);
        if (!framesAhead && last) places[i] = *last;
    }
    return places;
}

/// The frame time the host ran at: the step of its first two frames, else 20 ms.
int32_t frameStep(const std::vector<calls::Call>& calls) {
    std::optional<int32_t> last;
    for (const calls::Call& c : calls) {
        if (const auto* run = std::get_if<calls::Frames>(&c); run != nullptr && run->count > 1 && !last) {
            if (run->dt > 0) return run->dt;
        }
        std::optional<int32_t> t;
        if (const auto* f = std::get_if<calls::Frame>(&c)) t = f->time;
        if (const auto* run = std::get_if<calls::Frames>(&c); run != nullptr && run->count > 0)
            t = calls::frameTime(*run, run->count - 1);
        if (!t) continue;
        // A pair whose clock stood still or went back gives no step, and the search goes on from
        // the later frame: single frames at 5000, 0 and 16 ms give 16.
        if (last && *t > *last) return *t - *last;
        last = t;
    }
    return 20;
}

}  // namespace

// The calls are turned into route data in their order, at the places `placesOf` finds for them.
// Call kinds that leave no mark on the route, such as keys and handles, match no branch below and
// are passed over. A later vehicle spec or initialize mode replaces an earlier one.
sim::Scenario sessionScenario(const std::vector<calls::Call>& calls, const std::string& path) {
    sim::Scenario s;
    s.path = path;
    s.title = "recorded session " + hostcall::utf8FromPath(hostcall::pathFromUtf8(path).filename());
    s.description =
        "A session recorded in the simulator. The route shows the beacons and the signals where the train "
        "passed them and a stop wherever the doors opened; a stop's tolerance, the schedule and the "
        "expectations are a scenario's, and are not known here.";
    const std::vector<Place> places = placesOf(calls);
    if (!places.empty()) {
        // Calls ahead of the first frame take that frame's place, so the first entry is where and
        // when the session starts. The scenario keeps seconds: 36000500 ms becomes 36000.5.
        s.run.startPosition = places.front().location;
        s.run.startTime = places.front().time / 1000.0;
    }
    for (size_t i = 0; i < calls.size(); ++i) {
        const double at = places[i].location;
        std::visit(
            [&](const auto& call) {
                using T = std::decay_t<decltype(call)>;
                if constexpr (std::is_same_v<T, calls::Spec>) {
                    s.train.spec = call.vehicle;
                } else if constexpr (std::is_same_v<T, calls::Init>) {
                    s.run.initializeMode = call.mode;
                } else if constexpr (std::is_same_v<T, calls::Beacon>) {
                    // The signal and distance the host gave with the beacon are not carried into
                    // the route; `Player::apply` takes them from the call itself.
                    sim::RouteBeacon b;
                    b.at = at;
                    b.type = call.type;
                    b.data = call.data;
                    s.beacons.push_back(b);
                } else if constexpr (std::is_same_v<T, calls::Signal>) {
                    sim::SignalSection sec;
                    sec.from = at;
                    sec.aspect = call.aspect;
                    s.signals.push_back(sec);
                } else if constexpr (std::is_same_v<T, calls::DoorOpen>) {
                    // One stop is made for each door opening, even for two at the same place.
                    // `Player::doorsOpened` relies on this when it pairs its results with the
                    // stops by index.
                    sim::StopPoint stop;
                    stop.name = "#" + std::to_string(s.stops.size() + 1);
                    stop.at = at;
                    stop.tolerance = kNotKnown;
                    s.stops.push_back(stop);
                }
            },
            calls[i]);
    }
    return s;
}

namespace {

/// The host's side of the replay: the arrays it keeps between frames, the driver's handles and
/// the doors as the calls left them, and the stands the frames show.
class Player {
public:
    // The scenario, the observers and the result are held by reference and must outlive the
    // player.
    Player(const sim::Scenario& scenario, const hostcall::PluginExports& plugin,
           const std::vector<sim::RunObserver*>& observers, sim::RunResult& result)
        : scenario_(scenario),
          observers_(observers),
          result_(result),
          host_(plugin, record_, result, observers) {
        // The start time comes back from seconds to the host's milliseconds. Rounding is needed
        // because the product can land just under the whole number, and a plain cast would then
        // lose a millisecond.
        result_.startTime = static_cast<int32_t>(std::llround(scenario.run.startTime * 1000.0));
        // The emergency notch is taken as the one above the last service notch: 8 brake notches
        // give 9.
        result_.emergencyNotch = scenario.train.spec.brakeNotches + 1;
        result_.atoStartsCompleted = result_.atoStartsTimedOut = -1;
        location_ = scenario.run.startPosition;
    }

    // To be called before the first `apply`, so that the observers know the start time and frame
    // length when calls begin to reach them.
    void begin(int32_t frameMs) {
        result_.frameMs = frameMs;
        const sim::RunStart start{result_.startTime, frameMs, result_.emergencyNotch};
        for (sim::RunObserver* o : observers_)
            o->begin(start);
    }

    /// The call, made where and when `place` puts it.
    void apply(const calls::Call& call, const Place& place) {
        // The place is kept for the door handlers, which take no place of their own, and the host
        // is set to it before the call is made.
        place_ = place;
        host_.at(place.time, place.location);
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, calls::Spec>) {
                    host_.spec(c.vehicle);
                    result_.emergencyNotch = c.vehicle.brakeNotches + 1;
                } else if constexpr (std::is_same_v<T, calls::Init>) {
                    host_.init(c.mode);
                } else if constexpr (std::is_same_v<T, calls::Power>) {
                    // The handles are remembered as well as passed on, because each frame's
                    // hand-off and the search for what holds a standing train need the driver's
                    // own positions beside the plug-in's answer.
                    driverPower_ = c.notch;
                    host_.power(c.notch);
                } else if constexpr (std::is_same_v<T, calls::Brake>) {
                    driverBrake_ = c.notch;
                    host_.brake(c.notch);
                } else if constexpr (std::is_same_v<T, calls::Reverser>) {
                    driverReverser_ = c.position;
                    host_.reverser(c.position);
                } else if constexpr (std::is_same_v<T, calls::KeyDown>) {
                    host_.keyDownCall(c.key);
                } else if constexpr (std::is_same_v<T, calls::KeyUp>) {
                    host_.keyUpCall(c.key);
                } else if constexpr (std::is_same_v<T, calls::Horn>) {
                    host_.horn(c.type);
                } else if constexpr (std::is_same_v<T, calls::DoorOpen>) {
                    doorsOpened();
                } else if constexpr (std::is_same_v<T, calls::DoorClose>) {
                    doorsClosed();
                } else if constexpr (std::is_same_v<T, calls::Signal>) {
                    host_.signal(c.aspect, place.location);
                } else if constexpr (std::is_same_v<T, calls::Beacon>) {
                    host_.beacon(c.type, c.data, place.location, c.signal, c.distance);
                } else if constexpr (std::is_same_v<T, calls::Frame>) {
                    frame(c.speed, c.time, c.location);
                } else if constexpr (std::is_same_v<T, calls::Frames>) {
                    // A run is played out frame by frame: speed and location stay the same and the
                    // clock alone moves, so the plug-in gets as many calls as the run counts.
                    for (int32_t i = 0; i < c.count; ++i)
                        frame(c.speed, calls::frameTime(c, i), c.location);
                } else {
                    // This branch takes what is left over. A new kind of call added to the variant
                    // fails to compile here and is not mistaken for a sound write.
                    static_assert(std::is_same_v<T, calls::SoundWrite>);
                    std::string slots;
                    for (const calls::SlotValue& v : c.slots) {
                        // The value goes into the array the player keeps between frames, so the
                        // plug-in finds it there at its next frame.
                        sound_[static_cast<size_t>(v.slot)] = v.value;
                        host_.hostSoundWrite(v.slot, v.value);
                        slots += (slots.empty() ? "" : ", ") + sim::soundSlotName(v.slot) + " " +
                                 std::to_string(v.value);
                    }
                    host_.log("the host wrote into its sound array: " + slots);
                }
            },
            call);
    }

    void finish() {
        // A stand still open when the calls run out has to be closed first, or it would be absent
        // from the count and from the warnings made below.
        if (stand_) endStand();
        result_.distance = location_ - scenario_.run.startPosition;
        result_.end = sim::RunEnd::Duration;
        result_.endReason = "the recording ended";
        if (result_.frameCount == 0) result_.warnings.push_back("the recording holds no frame");
        // A train that moved while its frames all gave location 0 points to a host without
        // locations; one that stood still throughout gives no such warning.
        if (moved_ && !located_) {
            result_.warnings.push_back(
                "the recording gives no location of the train (a host that passes none, or railcab sim "
                "--record): the charts and the route over distance stand at 0 m");
        }
        // The entries come from door openings, so each one is taken as reached and served. Whether
        // the train ran past a stop cannot be read from the calls.
        for (sim::StopResult& s : result_.stops) {
            s.verdict = sim::StopVerdict::Served;
            s.served = s.reached = true;
        }
        for (const sim::Stand& st : result_.unplannedStands)
            result_.warnings.push_back(sim::standWords(st));
        // The observers are told last, when the distance, verdicts and warnings are complete.
        for (sim::RunObserver* o : observers_)
            o->end(result_);
    }

private:
    // Times in the result count from the start of the session: with a start at 36000000 ms, a
    // clock of 36005500 gives 5.5.
    double seconds(int32_t clock) const { return (clock - result_.startTime) / 1000.0; }

    // The n-th opening takes the n-th stop of the scenario; if the scenario has fewer, the stop
    // keeps its defaults. Arrival is when the current stand began: standing since 62.0 and opening
    // at 65.5 gives those two times. With no stand open, arrival and opening are the same moment.
    void doorsOpened() {
        host_.doorsOpen();
        doorsOpen_ = true;
        if (stand_) standServed_ = true;
        sim::StopResult r;
        if (result_.stops.size() < scenario_.stops.size()) r.stop = scenario_.stops[result_.stops.size()];
        r.error = kNotKnown;
        r.arrival = stand_ ? stand_->from : seconds(place_.time);
        r.doorsOpen = seconds(place_.time);
        r.doorsClose = kNotKnown;
        r.stands = 1;
        result_.stops.push_back(r);
    }
    void doorsClosed() {
        host_.doorsClose();
        doorsOpen_ = false;
        // Only an opening that has no closing time yet is filled in, so a second close in a row
        // leaves the first time standing. If the recording ends with the doors open, the time
        // stays unknown.
        if (!result_.stops.empty() && std::isnan(result_.stops.back().doorsClose))
            result_.stops.back().doorsClose = seconds(place_.time);
    }

    void frame(float speed, int32_t time, double location) {
        location_ = location;
        located_ = located_ || location != 0.0;
        // Set again for each frame, as `apply` set the host to the first frame's time for a whole
        // run.
        host_.at(time, location);
        const Handles h = host_.frame(speed, time, location, panel_.data(), sound_.data());
        ++result_.frameCount;
        watchStand(speed, h, time);
        handOff_.handOn({time, location, speed, h, driverPower_, driverBrake_, driverReverser_, doorsOpen_},
                        panel_, sound_, result_.shadowFollowed ? &host_.shadow() : nullptr, observers_);
    }

    /// A stand of kStandSeconds or more where the doors did not open is one the author should
    /// know of, with what held the train when it had stood that long.
    void watchStand(float speed, const Handles& h, int32_t time) {
        // Only a speed of exactly 0 counts as standing; the slightest movement ends the stand.
        if (speed != 0.0f) {
            moved_ = true;
            if (stand_) endStand();
            return;
        }
        if (!stand_) {
            sim::Stand st;
            st.position = location_;
            // Until the train has first moved, a stand belongs to the start of the session. It
            // counts from 0 and is kept out of the unplanned ones by `endStand`.
            st.atStart = !moved_;
            st.from = st.atStart ? 0.0 : seconds(time);
            stand_ = st;
            // Doors opened before this frame found no stand to mark, so the stand takes over their
            // state as it begins.
            standServed_ = doorsOpen_;
            holdKnown_ = false;
        }
        stand_->seconds = seconds(time) - stand_->from;
        // What holds the train is looked up anew at each frame until the stand has lasted
        // kStandSeconds, and then kept, so that later handle movements do not change the answer.
        // The 1e-9 makes up for rounding: from 0.1 to 0.3 a double gives 0.19999999999999998, just
        // short of 0.2.
        if (!holdKnown_) {
            const sim::HoldView view{h,
                                     driverPower_,
                                     driverBrake_,
                                     doorsOpen_,
                                     panel_,
                                     result_.shadowFollowed ? &host_.shadow() : nullptr,
                                     result_.emergencyNotch};
            stand_->hold = sim::whatHolds(view);
            holdKnown_ = stand_->seconds >= sim::kStandSeconds - 1e-9;
        }
    }
    // Both callers check that a stand is open. The copy is taken before the reset, which destroys
    // the original. Any stand becomes `lastStand`, even a served or short one; only the unplanned
    // ones go on to the count.
    void endStand() {
        const sim::Stand st = *stand_;
        result_.lastStand = st;
        stand_.reset();
        if (st.atStart || standServed_ || st.seconds < sim::kStandSeconds - 1e-9) return;
        ++result_.unplannedStandCount;
        // The list stops at kMaxListed while the count goes on, so the two can differ.
        if (result_.unplannedStands.size() < sim::kMaxListed) result_.unplannedStands.push_back(st);
    }

    const sim::Scenario& scenario_;
    const std::vector<sim::RunObserver*>& observers_;
    sim::RunResult& result_;
    // Declared ahead of `host_`, which is given it on construction; members are built in the order
    // they are declared.
    sim::CallRecorder record_{nullptr};
    sim::Host host_;
    sim::SlotArray panel_{}, sound_{};
    sim::FrameHandOff handOff_;
    int32_t driverPower_ = 0, driverBrake_ = 0, driverReverser_ = 0;
    bool doorsOpen_ = false;
    double location_ = 0.0;
    Place place_;  ///< of the call in hand
    bool moved_ = false;
    bool located_ = false;  ///< a frame gave a location other than 0
    std::optional<sim::Stand> stand_;
    bool standServed_ = false;
    bool holdKnown_ = false;
};

}  // namespace

// `scenario` is expected to be what `sessionScenario` made of the same calls, as its start,
// vehicle and stops are matched with them. The order is fixed: begin, the calls, then finish,
// which completes the result before it is returned.
sim::RunResult playSession(const std::vector<calls::Call>& calls, const sim::Scenario& scenario,
                           const hostcall::PluginExports& plugin,
                           const std::vector<sim::RunObserver*>& observers) {
    sim::RunResult result;
    Player player(scenario, plugin, observers, result);
    player.begin(frameStep(calls));
    const std::vector<Place> places = placesOf(calls);
    for (size_t i = 0; i < calls.size(); ++i)
        player.apply(calls[i], places[i]);
    player.finish();
    return result;
}

}  // namespace railcab::recording
