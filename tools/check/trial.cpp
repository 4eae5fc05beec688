// The run inside `railcab check`.
#include "check/trial.h"

#include <algorithm>
#include <cmath>

#include "hostcall/linked_plugin.h"
#include "results/expect.h"
#include "runs/checked_run.h"

namespace railcab::check {

namespace {

/// The plug-in the checks run: a library of its own, apart from any other in the program.
struct CheckTag {};
using CheckPlugin = hostcall::LinkedPlugin<CheckTag>;

/// At one place, the cause before what it leads to: a start that did not complete before the
/// stand it leaves, a stand before the stop it keeps the train from.
int rank(Failure::Kind k) {
    switch (k) {
        case Failure::Kind::AtoStart:
            return 0;
        case Failure::Kind::Emergency:
            return 1;
        case Failure::Kind::Stand:
            return 2;
        case Failure::Kind::Stop:
            return 3;
        case Failure::Kind::LastStand:
            return 4;
        case Failure::Kind::Duration:
            return 5;
    }
    return 5;
}

}  // namespace

Trial runTrial(const sim::Scenario& s) {
    Trial t;
    sim::SimOptions options;
    const double frames = sim::runFrames(s, options.frameMs);
    if (frames > sim::kMaxRunFrames) {
        t.notRun = "the run would take more than " +
                   std::to_string(static_cast<long long>(sim::kMaxRunFrames)) + " frames";
        return t;
    }
    sim::SummaryFigures figures;
    options.observers = {&figures};
    CheckPlugin::reset();
    t.run = sim::simulate(s, CheckPlugin::exports, options);
    t.summary = sim::summarize(s, t.run, figures, "railcab check");
    t.summary.expectations = sim::checkExpectations(s, t.summary, false);
    for (const sim::Expectation& e : t.summary.expectations) {
        if (!e.met) t.failed.push_back(e);
    }
    t.ran = true;
    return t;
}

std::optional<Failure> Trial::firstFailure() const {
    if (passed() || !ran) return std::nullopt;
    std::vector<Failure> all;
    for (size_t i = 0; i < run.atoStartFailures.size(); ++i)
        all.push_back(
            {Failure::Kind::AtoStart, run.atoStartFailures[i].position, run.atoStartFailures[i].time, i});
    for (size_t i = 0; i < summary.emergencyBrakes.size(); ++i)
        all.push_back({Failure::Kind::Emergency, summary.emergencyBrakes[i].position,
                       summary.emergencyBrakes[i].time, i});
    for (size_t i = 0; i < run.unplannedStands.size(); ++i)
        all.push_back(
            {Failure::Kind::Stand, run.unplannedStands[i].position, run.unplannedStands[i].from, i});
    for (size_t i = 0; i < run.stops.size(); ++i) {
        const sim::StopResult& st = run.stops[i];
        if (st.served) continue;
        if (st.verdict == sim::StopVerdict::NotReached) {
            // Not reached is what an earlier failure leads to, or the duration ending the run.
            if (run.end == sim::RunEnd::Duration && run.endSpeed != 0.0) {
                all.push_back({Failure::Kind::Duration, run.endPosition, summary.runTime, i});
            } else if (st.lastStand) {
                all.push_back({Failure::Kind::LastStand, st.lastStand->position, st.lastStand->from, i});
            }
            continue;
        }
        all.push_back({Failure::Kind::Stop, st.stop.at + (st.reached ? st.error : 0.0), st.arrival, i});
    }
    if (all.empty()) return std::nullopt;
    // Metres apart count; a few centimetres between a stand and its stop do not.
    return *std::min_element(all.begin(), all.end(), [](const Failure& a, const Failure& b) {
        const double pa = std::round(a.position), pb = std::round(b.position);
        if (std::fabs(pa - pb) > 1.0) return pa < pb;
        if (rank(a.kind) != rank(b.kind)) return rank(a.kind) < rank(b.kind);
        return a.time < b.time;
    });
}

}  // namespace railcab::check
