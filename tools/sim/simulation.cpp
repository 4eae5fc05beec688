// The host-free run. The loop plays the host as a simulator does: events between frames, one
// Elapse per frame at a fixed frame time, the sound array kept between frames, beacons and
// signals passed when the train's front reaches them, and doors opened at a stopping point. What
// the route and the driver have in store is kept in the order it comes due and taken from the
// front, so a frame costs the same however long the run and the route.
#include "sim/simulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>

#include "beacons/describe.h"
#include "cab/doors.h"
#include "cab/keys.h"
#include "calls/calls.h"
#include "core/constants.h"
#include "core/state.h"
#include "host/frame.h"
#include "host/handle_intake.h"
#include "output/files.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "sim/host_calls.h"
#include "sim/physics.h"
#include "trackside/beacon.h"

namespace railcab::sim {

namespace {

std::string decimal(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

/// Seconds of the scenario file as milliseconds of the host clock.
int64_t msOf(double seconds) { return std::llround(seconds * 1000.0); }

/// A key to let go at a time.
struct Release {
    int32_t due;  ///< host clock, ms
    int32_t key;
    long pressed;  ///< the order of the presses: keys due together go up in it
};

/// A driver action waiting for its stop's doors, due at a time.
struct AfterStopDue {
    int64_t due;  ///< host clock, ms
    size_t action;
};

/// The departure helper: both ATO start buttons held until the start completes.
struct AtoStart {
    bool active = false;
    int32_t pressed = 0;  ///< host clock, ms
    int32_t holdMs = 0;   ///< 0: until the start click
    long pressedFrame = 0;
    AtoStartFailure failure;  ///< what it will have been, should it not complete
};

/// One run from the first frame to the last: the host's loop as named steps in the order a frame
/// happens, and everything the loop keeps from one frame to the next.
class Simulation {
public:
    Simulation(const Scenario& scenario, const SimOptions& options, Host& host, RunResult& result)
        : scenario_(scenario),
          options_(options),
          host_(host),
          result_(result),
          frameMs_(std::max<int32_t>(options.frameMs, 1)),
          dt_(frameMs_ / 1000.0),
          start_(static_cast<int32_t>(msOf(scenario.run.startTime))),
          end_(start_ + msOf(scenario.run.duration)),
          t_(start_),
          motion_{scenario.run.startPosition, scenario.run.startSpeed},
          startPosition_(motion_.position),
          movedSinceStand_(motion_.speed != 0.0),
          everMoved_(movedSinceStand_) {
        sortDriverActions();
    }

    void start();
    bool playFrame();
    void finish();
    /// A driver's action handed in as the run goes, made in the next gap after the scripted ones.
    void act(const DriverAction& a) { live_.push_back(a); }

private:
    double runSeconds(int32_t clock) const { return (clock - start_) / 1000.0; }

    void sortDriverActions();
    void enterRoute();
    void closeDoorsAfterDwell();
    void leaveStop();
    void releaseKeys();
    void fireDueDriverActions();
    void perform(const DriverAction& a);
    void pressKey(const DriverAction& a);
    void pressAtoStart(const DriverAction& a);
    void letGoAtoStartAfterHold();
    void letGoAtoStartButtons();
    Handles callElapse(float speed);
    void settleAtoStart(bool doorEventBeforeFrame);
    void handFrameOn(float speed, const Handles& h);
    Motion moveTrain(const Handles& h);
    void passTrackside();
    void serveStop(const Motion& before);
    void standAtStop(StopResult& s, double error);
    void watchStand(const Handles& h);
    void beginStand(int32_t now);
    void endStand();
    bool runEnded();
    void endRun(RunEnd end, std::string reason);

    const Scenario& scenario_;
    const SimOptions& options_;
    Host& host_;
    RunResult& result_;
    const int32_t frameMs_;
    const double dt_;      ///< s, the frame time
    const int32_t start_;  ///< host clock of the first frame, ms
    const int64_t end_;    ///< host clock at which the run's duration is up, ms
    int32_t t_;            ///< host clock of the frame to come, ms
    long frame_ = 0;       ///< frames run so far
    Motion motion_;
    const double startPosition_;
    bool movedSinceStand_;  ///< a stand only counts at a stop after the train has moved
    bool everMoved_;        ///< the train has left its start

    // The stand the train is in, if it stands: whether it stands where a stop is (or waits at
    // its start), and whether it has been listed as a stand where no stop is.
    std::optional<Stand> stand_;
    bool standPlanned_ = false;
    bool standListed_ = false;
    long listedAt_ = -1;  ///< its place in the run's list, while it grows there
    bool standLimitReached_ = false;

    // What the train passes next: beacons from its front on, and signal sections.
    size_t nextBeacon_ = 0;
    size_t nextSignal_ = 0;

    // The host's arrays: the sound array is kept between frames, as the host keeps it.
    std::array<int32_t, kSlotCount> panel_{};
    std::array<int32_t, kSlotCount> sound_{};  // a freshly allocated host array
    // Each frame to the observers, with what it changed in the arrays.
    FrameHandOff handOff_;

    // The driver: the actions to come, each kind in the order it comes due (file order among
    // those due together), those waiting for a stop's doors, the keys held, the ATO start
    // buttons, and the handles as the driver left them.
    std::vector<size_t> byTime_;
    std::vector<size_t> byPosition_;
    size_t nextByTime_ = 0;
    size_t nextByPosition_ = 0;
    std::map<std::string, std::vector<size_t>> waitingForStop_;  ///< by stop name, in file order
    std::vector<AfterStopDue> afterStop_;                        ///< queued, earliest first
    std::vector<size_t> dueNow_;
    std::vector<DriverAction> live_;  ///< handed in since the last frame, in the order handed in
    std::vector<Release> releases_;   ///< earliest first
    std::vector<Release> releasedNow_;
    long presses_ = 0;
    AtoStart ato_;
    int32_t driverPower_ = 0;
    int32_t driverBrake_ = 0;
    int32_t driverReverser_ = 0;

    // The stops and the doors, as the host keeps them.
    bool doorsOpen_ = false;
    size_t currentStop_ = 0;
    int64_t doorsCloseDue_ = -1;
    int64_t endDue_ = -1;  ///< the run ends here after the last stop, ms; -1: not yet known
};

/// Before the first frame, as a simulator starts a run: the train's notches and cars, the
/// initialisation, then the route under the train's front.
void Simulation::start() {
    result_.startTime = start_;
    result_.frameMs = frameMs_;
    result_.emergencyNotch = scenario_.train.spec.brakeNotches + 1;
    for (const StopPoint& s : scenario_.stops) {
        StopResult r;
        r.stop = s;
        if (behindStart(s, startPosition_)) r.verdict = StopVerdict::BehindStart;
        result_.stops.push_back(r);
    }
    if (options_.record != nullptr) {
        *options_.record << "# " << options_.recordedBy << " " << output::printable(scenario_.path)
                         << ", frame time " << frameMs_ << " ms\n";
    }
    const RunStart begin{result_.startTime, result_.frameMs, result_.emergencyNotch};
    for (RunObserver* o : options_.observers)
        o->begin(begin);
    host_.at(t_, motion_.position);
    host_.spec(scenario_.train.spec);
    host_.init(scenario_.run.initializeMode);
    enterRoute();
}

/// The actions by their trigger: times and positions each in the order they come (the file's
/// order among equal ones), those after a stop under the stop's name. A trigger that can never
/// come (not a number) is left out.
void Simulation::sortDriverActions() {
    const std::vector<DriverAction>& actions = scenario_.actions;
    for (size_t i = 0; i < actions.size(); ++i) {
        const Trigger& tr = actions[i].trigger;
        switch (tr.kind) {
            case TriggerKind::Time:
                if (!std::isnan(tr.value)) byTime_.push_back(i);
                break;
            case TriggerKind::Position:
                if (!std::isnan(tr.value)) byPosition_.push_back(i);
                break;
            case TriggerKind::AfterStop:
                if (!std::isnan(tr.value)) waitingForStop_[tr.stop].push_back(i);
                break;
        }
    }
    const auto earlier = [&](size_t a, size_t b) {
        return actions[a].trigger.value < actions[b].trigger.value;
    };
    std::stable_sort(byTime_.begin(), byTime_.end(), earlier);
    std::stable_sort(byPosition_.begin(), byPosition_.end(), earlier);
}

/// The train is put on the route: beacons behind its front are never passed, the signal of the
/// section it stands in shows, and a beacon right under its front is passed at once.
void Simulation::enterRoute() {
    const std::vector<RouteBeacon>& beacons = scenario_.beacons;
    const std::vector<SignalSection>& signals = scenario_.signals;
    while (nextBeacon_ < beacons.size() && beacons[nextBeacon_].at < motion_.position)
        ++nextBeacon_;
    while (nextSignal_ < signals.size() && signals[nextSignal_].from <= motion_.position)
        ++nextSignal_;
    if (nextSignal_ > 0) host_.signal(signals[nextSignal_ - 1].aspect, signals[nextSignal_ - 1].from);
    while (nextBeacon_ < beacons.size() && beacons[nextBeacon_].at <= motion_.position) {
        host_.beacon(beacons[nextBeacon_].type, beacons[nextBeacon_].data, beacons[nextBeacon_].at);
        ++nextBeacon_;
    }
}

/// One gap between frames and the frame after it, in the order a simulator runs them; false
/// once the run has ended.
bool Simulation::playFrame() {
    host_.at(t_, motion_.position);
    // Between frames the host's doors close first, so that an action waiting for this stop's
    // doors (with no delay) is due in this very gap; keys whose hold is over go up before the
    // driver acts, so that a key pressed again now is a fresh press.
    closeDoorsAfterDwell();
    releaseKeys();
    fireDueDriverActions();
    // After the driver: an ATO start asked for while the buttons are still held is no new press.
    letGoAtoStartAfterHold();

    const float speed = static_cast<float>(motion_.speed);
    const bool doorEventBeforeFrame = host_.doorEventSinceFrame();
    const Handles h = callElapse(speed);
    // The start completes with the plug-in's click in this frame's sound array.
    settleAtoStart(doorEventBeforeFrame);
    // The record shows the train where the plug-in saw it, before it moves.
    handFrameOn(speed, h);
    // The train moves under this frame's handles; what its front passes reaches the plug-in
    // before the next frame, and only then does the host look at whether it stands at a stop.
    const Motion before = moveTrain(h);
    passTrackside();
    serveStop(before);
    watchStand(h);

    t_ += frameMs_;
    ++frame_;
    return !runEnded();
}

/// The host closes the doors once the dwell is over; the driver's actions that wait for this
/// stop start their delay.
void Simulation::closeDoorsAfterDwell() {
    if (doorsCloseDue_ < 0 || t_ < doorsCloseDue_) return;
    host_.doorsClose();
    doorsOpen_ = false;
    doorsCloseDue_ = -1;
    StopResult& s = result_.stops[currentStop_];
    s.doorsClose = runSeconds(t_);
    // The actions waiting for a stop of this name start their delay, once.
    const auto waiting = waitingForStop_.find(s.stop.name);
    if (waiting != waitingForStop_.end()) {
        for (const size_t i : waiting->second) {
            const AfterStopDue d{t_ + msOf(scenario_.actions[i].trigger.value), i};
            const auto at = std::upper_bound(afterStop_.begin(), afterStop_.end(), d.due,
                                             [](int64_t due, const AfterStopDue& q) { return due < q.due; });
            afterStop_.insert(at, d);
        }
        waitingForStop_.erase(waiting);
    }
    leaveStop();
}

/// The train is done with its stop, served or run through; the run ends a little after the last.
void Simulation::leaveStop() {
    ++currentStop_;
    if (scenario_.run.endAtLastStop && currentStop_ >= result_.stops.size())
        endDue_ = t_ + kRunOnAfterLastStopMs;
}

/// The keys whose hold is over go up, in the order they were pressed.
void Simulation::releaseKeys() {
    size_t due = 0;
    while (due < releases_.size() && t_ >= releases_[due].due)
        ++due;
    if (due == 0) return;
    releasedNow_.assign(releases_.begin(), releases_.begin() + static_cast<long>(due));
    releases_.erase(releases_.begin(), releases_.begin() + static_cast<long>(due));
    std::sort(releasedNow_.begin(), releasedNow_.end(),
              [](const Release& a, const Release& b) { return a.pressed < b.pressed; });
    for (const Release& r : releasedNow_)
        host_.keyUpCall(r.key);
}

/// Every action whose time, position or stop has come, in file order, each once.
void Simulation::fireDueDriverActions() {
    const std::vector<DriverAction>& actions = scenario_.actions;
    dueNow_.clear();
    // A time written to the millisecond is due in that millisecond's frame.
    const double now = runSeconds(t_);
    while (nextByTime_ < byTime_.size() && now >= actions[byTime_[nextByTime_]].trigger.value - 1e-9)
        dueNow_.push_back(byTime_[nextByTime_++]);
    while (nextByPosition_ < byPosition_.size() &&
           motion_.position >= actions[byPosition_[nextByPosition_]].trigger.value)
        dueNow_.push_back(byPosition_[nextByPosition_++]);
    size_t afterStop = 0;
    while (afterStop < afterStop_.size() && t_ >= afterStop_[afterStop].due)
        dueNow_.push_back(afterStop_[afterStop++].action);
    afterStop_.erase(afterStop_.begin(), afterStop_.begin() + static_cast<long>(afterStop));
    if (dueNow_.size() > 1) std::sort(dueNow_.begin(), dueNow_.end());
    for (const size_t i : dueNow_)
        perform(actions[i]);
    for (const DriverAction& a : live_)
        perform(a);
    live_.clear();
}

void Simulation::perform(const DriverAction& a) {
    switch (a.kind) {
        case ActionKind::Power:
            host_.power(a.value);
            driverPower_ = a.value;
            break;
        case ActionKind::Brake:
            host_.brake(a.value);
            driverBrake_ = a.value;
            break;
        case ActionKind::Reverser:
            host_.reverser(a.value);
            driverReverser_ = a.value;
            break;
        case ActionKind::KeyDown:
            host_.keyDownCall(a.value);
            break;
        case ActionKind::KeyUp:
            host_.keyUpCall(a.value);
            break;
        case ActionKind::Key:
            pressKey(a);
            break;
        case ActionKind::Horn:
            host_.horn(a.value);
            break;
        case ActionKind::DoorsOpen:
            host_.doorsOpen();
            doorsOpen_ = true;
            break;
        case ActionKind::DoorsClose:
            host_.doorsClose();
            doorsOpen_ = false;
            break;
        case ActionKind::AtoStart:
            pressAtoStart(a);
            break;
    }
}

/// A key pressed and let go after its hold; at least over one frame, so the plug-in sees it.
void Simulation::pressKey(const DriverAction& a) {
    const int32_t holdMs = static_cast<int32_t>(msOf(a.hold));
    host_.keyDownCall(a.value);
    const Release r{t_ + std::max(holdMs, 1), a.value, presses_++};
    const auto at = std::upper_bound(releases_.begin(), releases_.end(), r.due,
                                     [](int32_t due, const Release& q) { return due < q.due; });
    releases_.insert(at, r);
}

/// The departure: the driver presses both ATO start buttons together and holds them.
void Simulation::pressAtoStart(const DriverAction& a) {
    if (ato_.active) return;
    const int32_t holdMs = static_cast<int32_t>(msOf(a.hold));
    // Why the first button would do nothing, read before it is pressed.
    AtoStartFailure failure{runSeconds(t_), motion_.position, -1, "", -1.0f};
    if (result_.shadowFollowed) {
        failure.refusal = atoStartRefusal(host_.shadow());
        failure.why = atoStartRefusalWords(host_.shadow(), failure.refusal);
        failure.advance = host_.shadow().atcAdvanceSpeed;
    }
    host_.log("ATO departure: both start buttons pressed and held", CallSource::Ato);
    host_.keyDownCall(KEY_ATO_START_1);
    host_.keyDownCall(KEY_ATO_START_2);
    ato_ = {true, t_, holdMs, frame_, std::move(failure)};
}

/// Buttons held for a given time go up when it is over; buttons held for the start give up when
/// it has not come within the timeout.
void Simulation::letGoAtoStartAfterHold() {
    if (!ato_.active) return;
    const bool timedOut = ato_.holdMs == 0 && t_ - ato_.pressed >= kAtoStartTimeoutMs;
    if (!(ato_.holdMs > 0 && t_ - ato_.pressed >= ato_.holdMs) && !timedOut) return;
    if (timedOut) {
        ++result_.atoStartsTimedOut;
        const std::string& why = ato_.failure.why;
        result_.warnings.push_back("the ATO start at " + decimal(runSeconds(ato_.pressed), 2) +
                                   " s did not complete within 10 s" + (why.empty() ? "" : ": " + why) +
                                   "; the buttons were let go");
        result_.atoStartFailures.push_back(ato_.failure);
        host_.log("ATO start not complete after 10 s: start buttons let go", CallSource::Ato);
    }
    letGoAtoStartButtons();
}

void Simulation::letGoAtoStartButtons() {
    host_.keyUpCall(KEY_ATO_START_2);
    host_.keyUpCall(KEY_ATO_START_1);
    ato_.active = false;
}

Handles Simulation::callElapse(float speed) {
    const Handles h = host_.frame(speed, t_, motion_.position, panel_.data(), sound_.data());
    ++result_.frameCount;
    return h;
}

/// The start is complete when the plug-in clicks; a door event clicks the same sound, so a click
/// right after one does not count.
void Simulation::settleAtoStart(bool doorEventBeforeFrame) {
    if (ato_.active && ato_.holdMs == 0 && frame_ > ato_.pressedFrame && !doorEventBeforeFrame &&
        sound_[SOUND_CLICK3] == SOUND_CMD_PLAY_ONCE) {
        ++result_.atoStartsCompleted;
        host_.at(t_ + frameMs_, motion_.position);
        host_.log("ATO start complete: start buttons let go", CallSource::Ato);
        letGoAtoStartButtons();
    }
}

/// The frame, the slots it changed and the arrays it left go to every observer.
void Simulation::handFrameOn(float speed, const Handles& h) {
    if (options_.observers.empty()) return;
    handOff_.handOn({t_, motion_.position, speed, h, driverPower_, driverBrake_, driverReverser_, doorsOpen_},
                    panel_, sound_, result_.shadowFollowed ? &host_.shadow() : nullptr, options_.observers);
}

/// Returns the train's motion before the move.
Motion Simulation::moveTrain(const Handles& h) {
    const Motion before = motion_;
    motion_ = step(scenario_.train, h, motion_, dt_);
    host_.at(t_ + frameMs_, motion_.position);
    if (motion_.speed != 0.0) {
        movedSinceStand_ = true;
        everMoved_ = true;
    }
    return before;
}

/// What the front passed, in the order it passed it: a beacon and a section start at one spot
/// reach the plug-in beacon first.
void Simulation::passTrackside() {
    const std::vector<RouteBeacon>& beacons = scenario_.beacons;
    const std::vector<SignalSection>& signals = scenario_.signals;
    while (true) {
        const bool beaconNext = nextBeacon_ < beacons.size() && beacons[nextBeacon_].at <= motion_.position;
        const bool signalNext = nextSignal_ < signals.size() && signals[nextSignal_].from <= motion_.position;
        if (!beaconNext && !signalNext) break;
        if (beaconNext && (!signalNext || beacons[nextBeacon_].at <= signals[nextSignal_].from)) {
            host_.beacon(beacons[nextBeacon_].type, beacons[nextBeacon_].data, beacons[nextBeacon_].at);
            ++nextBeacon_;
        } else {
            host_.signal(signals[nextSignal_].aspect, signals[nextSignal_].from);
            ++nextSignal_;
        }
    }
}

/// The host opens the doors when the train comes to a stand at the stopping point; a train that
/// runs on past the capture window has run through the stop.
void Simulation::serveStop(const Motion& before) {
    if (currentStop_ >= result_.stops.size() || doorsCloseDue_ >= 0) return;
    StopResult& s = result_.stops[currentStop_];
    const double error = motion_.position - s.stop.at;
    if (before.position < s.stop.at && motion_.position >= s.stop.at && result_.shadowFollowed)
        s.ranThroughWhy = passingWords(host_.shadow(), motion_.speed);
    if (motion_.speed == 0.0 && before.speed != 0.0 && movedSinceStand_ &&
        std::fabs(error) <= kStopCaptureWindow) {
        standAtStop(s, error);
    } else if (error > kStopCaptureWindow) {
        if (!s.reached && s.verdict != StopVerdict::BehindStart) s.verdict = StopVerdict::RanThrough;
        leaveStop();
    }
}

/// A stand near the stop counts as an attempt at it; within the tolerance the doors open for the
/// dwell. A train short of or past the tolerance may still move up and try again.
void Simulation::standAtStop(StopResult& s, double error) {
    movedSinceStand_ = false;
    s.reached = true;
    s.error = error;
    s.arrival = runSeconds(t_ + frameMs_);
    ++s.stands;
    // The frame that stopped it: TASC's brake lamp, or the driver's own brake.
    s.stoodBy = panel_[PANEL_LAMP_TASC_SRV] != 0 ? std::string("TASC")
                : driverBrake_ > 0 ? "the driver's brake (notch " + std::to_string(driverBrake_) + ")"
                                   : std::string();
    if (std::fabs(error) <= s.stop.tolerance) {
        s.served = true;
        s.doorsOpen = s.arrival;
        host_.doorsOpen();
        doorsOpen_ = true;
        doorsCloseDue_ = t_ + frameMs_ + msOf(s.stop.dwell);
    }
}

/// The train stands once its speed is 0 after a move; a stand where no stop is is listed once it
/// has lasted kStandSeconds, and ends the run at the stand limit, as does a wait at the start.
void Simulation::watchStand(const Handles& h) {
    if (motion_.speed != 0.0) {
        if (stand_) endStand();
        return;
    }
    const int32_t now = t_ + frameMs_;
    if (!stand_) beginStand(now);
    Stand& st = *stand_;
    st.seconds = runSeconds(now) - st.from;
    if (!standListed_) {
        // What holds the train until it is listed; then its hold stays as it was.
        const HoldView view{h,
                            driverPower_,
                            driverBrake_,
                            doorsOpen_,
                            panel_,
                            result_.shadowFollowed ? &host_.shadow() : nullptr,
                            result_.emergencyNotch};
        st.hold = whatHolds(view);
        // An ATO that stays idle, or never engaged, after a start that did not complete: the start
        // is what the driver did.
        const bool atoHold = st.hold.kind == HoldKind::AtoIdle || st.hold.kind == HoldKind::ControllerStowed;
        if (atoHold && !result_.atoStartFailures.empty() && !ato_.active)
            st.hold.cause = atoStartFailureWords(result_.atoStartFailures.back());
    }
    const bool limited = !standPlanned_ || st.atStart;
    if (limited && st.seconds >= scenario_.run.standLimit - 1e-9) standLimitReached_ = true;
    if (!standListed_ && ((!standPlanned_ && st.seconds >= kStandSeconds - 1e-9) || standLimitReached_)) {
        standListed_ = true;
        ++result_.unplannedStandCount;
        if (result_.unplannedStands.size() < kMaxListed) {
            listedAt_ = static_cast<long>(result_.unplannedStands.size());
            result_.unplannedStands.push_back(st);
        }
    }
    if (listedAt_ >= 0) result_.unplannedStands[static_cast<size_t>(listedAt_)].seconds = st.seconds;
}

/// Where the train came to a stand: at a stop's point within its tolerance, or waiting at its
/// start, it stands as planned; anywhere else it is held by something the author should know of.
void Simulation::beginStand(int32_t now) {
    Stand st;
    st.position = motion_.position;
    st.atStart = !everMoved_;
    // A train that has not moved yet has stood since the first frame.
    st.from = st.atStart ? 0.0 : runSeconds(now);
    if (currentStop_ < result_.stops.size()) {
        st.stop = result_.stops[currentStop_].stop.name;
        st.stopError = motion_.position - result_.stops[currentStop_].stop.at;
    }
    standPlanned_ =
        st.atStart || std::any_of(scenario_.stops.begin(), scenario_.stops.end(), [&](const StopPoint& p) {
            return std::fabs(motion_.position - p.at) <= p.tolerance;
        });
    standListed_ = false;
    listedAt_ = -1;
    stand_ = st;
}

void Simulation::endStand() {
    result_.lastStand = stand_;
    stand_.reset();
    standListed_ = false;
    listedAt_ = -1;
}

bool Simulation::runEnded() {
    if (t_ >= end_) {
        endRun(RunEnd::Duration, "the run's duration was reached");
    } else if (endDue_ >= 0 && t_ >= endDue_) {
        const bool served = !result_.stops.empty() && result_.stops.back().served;
        endRun(served ? RunEnd::LastStop : RunEnd::LastStopPassed,
               served ? "the train reached the last stop" : "the train passed the last stop");
    } else if (scenario_.run.endPosition && motion_.position >= *scenario_.run.endPosition) {
        endRun(RunEnd::EndPosition, "the train reached the end position");
    } else if (standLimitReached_) {
        const Stand& st = *stand_;
        const std::string stood =
            "the stand limit ended the run: the train stood " + decimal(st.seconds, 1) + " s ";
        endRun(RunEnd::StandLimit, st.atStart
                                       ? stood + "at its start and never moved"
                                       : stood + "at " + decimal(st.position, 2) + " m where no stop is");
    } else {
        return false;
    }
    return true;
}

void Simulation::endRun(RunEnd end, std::string reason) {
    result_.end = end;
    result_.endReason = std::move(reason);
}

/// The warnings only the whole run can tell.
void Simulation::finish() {
    if (result_.frameCount == 0) result_.warnings.push_back("no frame was run");
    result_.distance = motion_.position - startPosition_;
    result_.endPosition = motion_.position;
    result_.endSpeed = motion_.speed;
    if (stand_) endStand();
    for (StopResult& s : result_.stops) {
        if (s.served) {
            s.verdict = StopVerdict::Served;
        } else if (s.reached) {
            s.verdict = StopVerdict::StoodOutside;
        } else if (s.verdict != StopVerdict::RanThrough && s.verdict != StopVerdict::BehindStart) {
            s.lastStand = result_.lastStand;
        }
    }
    for (const Stand& st : result_.unplannedStands)
        result_.warnings.push_back(standWords(st));
    if (result_.unplannedStandCount > static_cast<int>(result_.unplannedStands.size())) {
        result_.warnings.push_back(std::to_string(result_.unplannedStandCount) +
                                   " stands where no stop is in all; the first " +
                                   std::to_string(kMaxListed) + " are listed");
    }
}

}  // namespace

std::string panelSlotName(int slot) {
    for (const NamedSlot& s : kPanelSlots) {
        if (s.index == slot) return s.name;
    }
    return "PANEL_" + std::to_string(slot);
}

std::string soundSlotName(int slot) {
    for (const NamedSlot& s : kSoundSlots) {
        if (s.index == slot) return s.name;
    }
    return "SOUND_" + std::to_string(slot);
}

/// The live run's host and loop, and the copy of the scenario without its driver.
struct LiveRun::Parts {
    Parts(const Scenario& s, const hostcall::PluginExports& plugin, const SimOptions& options)
        : scenario(withoutDriver(s)),
          recorder(options.record),
          host(plugin, recorder, result, options.observers),
          run(scenario, options, host, result) {}

    static Scenario withoutDriver(const Scenario& s) {
        Scenario copy = s;
        copy.actions.clear();
        return copy;
    }

    const Scenario scenario;
    RunResult result;
    CallRecorder recorder;
    Host host;
    Simulation run;
    bool ended = false;
    RunEnd firstEnd = RunEnd::Duration;
    std::string firstEndReason;
};

LiveRun::LiveRun(const Scenario& scenario, const hostcall::PluginExports& plugin, const SimOptions& options)
    : parts_(std::make_unique<Parts>(scenario, plugin, options)) {
    parts_->run.start();
}

LiveRun::~LiveRun() = default;

void LiveRun::act(const DriverAction& action) { parts_->run.act(action); }

bool LiveRun::frame() {
    Parts& p = *parts_;
    const bool goesOn = p.run.playFrame();
    // The run keeps the first end it came to, though the loop names whichever holds now.
    if (p.ended) {
        p.result.end = p.firstEnd;
        p.result.endReason = p.firstEndReason;
    } else if (!goesOn) {
        p.ended = true;
        p.firstEnd = p.result.end;
        p.firstEndReason = p.result.endReason;
    }
    return !p.ended;
}

const RunResult& LiveRun::result() const { return parts_->result; }

void LiveRun::flushRecord() { parts_->recorder.flush(); }

RunResult simulate(const Scenario& scenario, const hostcall::PluginExports& plugin,
                   const SimOptions& options) {
    RunResult result;
    CallRecorder recorder(options.record);
    Host host(plugin, recorder, result, options.observers);
    Simulation run(scenario, options, host, result);
    run.start();
    while (run.playFrame()) {
    }
    run.finish();
    for (RunObserver* o : options.observers)
        o->end(result);
    return result;
}

}  // namespace railcab::sim
