// The host's calls in a run: the helpers the simulation and a recorded session's report share.
#include "sim/host_calls.h"

#include "core/constants.h"
#include "scenario/scenario.h"

namespace railcab::sim {

const char* keyName(int32_t code) {
    for (const KeyName& k : kKeyNames) {
        if (k.code == code) return k.name;
    }
    return "no function";
}

namespace {

/// Appends the slots that differ from the previous frame's, and remembers this frame's. Most
/// frames change few slots, so whole blocks are compared first.
void recordChanges(const SlotArray& now, SlotArray& last, std::vector<SlotChange>& changes) {
    constexpr size_t kBlock = 16;
    for (size_t b = 0; b < kSlotCount; b += kBlock) {
        if (std::memcmp(&now[b], &last[b], kBlock * sizeof(int32_t)) == 0) continue;
        for (size_t i = b; i < b + kBlock; ++i) {
            if (now[i] != last[i]) {
                changes.push_back({static_cast<uint16_t>(i), now[i]});
                last[i] = now[i];
            }
        }
    }
}

/// The ATC braking curve while ATC supervises with a profile, and the TASC pattern while TASC
/// brakes to a stop.
void addInternalCurves(const PluginState& s, FrameRecord& r) {
    if (s.trainSystem == SYSTEM_ATC && s.atcPreviousSpeed >= 0.0f) r.atcCurve = s.atcCurrentSpeed;
    if (s.tascEnabled != 0 && (s.tascState == TASC_PATTERN || s.tascState == TASC_BRAKE)) {
        r.tascPattern = s.tascSpeed;
    }
}

}  // namespace

void FrameHandOff::handOn(FrameRecord r, const SlotArray& panel, const SlotArray& sound,
                          const PluginState* internal, const std::vector<RunObserver*>& observers) {
    if (internal != nullptr) addInternalCurves(*internal, r);
    panelChanged_.clear();
    soundChanged_.clear();
    recordChanges(panel, lastPanel_, panelChanged_);
    recordChanges(sound, lastSound_, soundChanged_);
    const FrameView view{r, panelChanged_, soundChanged_, panel, sound, internal};
    for (RunObserver* o : observers)
        o->frame(view);
}

}  // namespace railcab::sim
