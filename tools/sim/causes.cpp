// Why an ATO start did not complete.
#include "sim/causes.h"

#include <cmath>

#include "cab/keys.h"
#include "core/constants.h"
#include "sim/text.h"

namespace railcab::sim {

// Turns the cab's state into sentence fragments for a run's verdicts, reading the state and
// changing nothing. A refusal code becomes a reason here, the failure sentence appends the reason
// stored with the failed start, and a separate function words a missed stop from the TASC and ATO
// states.
std::string atoStartRefusalWords(const PluginState& s, int32_t refusal) {
    switch (refusal) {
        case ATO_START_NOT_IDLE:
            if (s.atoState == ATO_DISABLED)
                return "the ATO was not engaged (the mode selector goes up once more after ATC to engage it)";
            return "the ATO was not idle, waiting for a start";
        case ATO_START_DOORS_OPEN:
            return "the doors were open (the ATO starts only with them closed)";
        case ATO_START_NOT_PERMITTED:
            return "the ATO was not permitted there (an ATO permission beacon had withdrawn it)";
        case ATO_START_LOW_ADVANCE: {
            const std::string above = ", and the ATO starts only above " +
                                      fixed(static_cast<double>(kAtoStartAdvance), 0) + " km/h";
            // A negative advance speed means none was given, so it is caught before the number is
            // formatted; 0 still prints as "0 km/h".
            if (s.atcAdvanceSpeed < 0.0f)
                return "the ATC had no advance speed (no ATC section beacon had given one)" + above;
            return "the ATC advance speed was " + fixed(static_cast<double>(s.atcAdvanceSpeed), 0) + " km/h" +
                   above;
        }
        case ATO_START_UNDER_WAY:
            return "a start was already under way";
        // An unlisted code such as -1 yields empty text, which atoStartFailureWords can end
        // without a colon.
        default:
            return "";
    }
}

std::string atoStartFailureWords(const AtoStartFailure& f) {
    std::string text = "the ATO start at " + fixed(f.time, 1) + " s did not complete";
    if (!f.why.empty()) text += ": " + f.why;
    return text;
}

std::string passingWords(const PluginState& s, double speed) {
    // Running backwards makes the speed negative, so -12.34 reads as "12.3 km/h".
    const std::string at = " at " + fixed(std::fabs(speed), 1) + " km/h";
    // Tested before the ATO, so an engaged ATO with TASC already braking gets the TASC wording.
    const bool aiming = s.tascEnabled != 0 && (s.tascState == TASC_PATTERN || s.tascState == TASC_BRAKE);
    if (aiming) {
        return "it passed the point" + at + " with TASC braking for a stopping point " +
               fixed(static_cast<double>(s.tascDistance), 2) + " m further on";
    }
    if (s.atoState != ATO_DISABLED)
        return "the ATO drove on past the point" + at +
               " with TASC braking for no stopping point (no stopping-point beacon "
               "for this train had armed it)";
    return "it passed the point" + at + " with nothing braking it to a stand there";
}

}  // namespace railcab::sim
