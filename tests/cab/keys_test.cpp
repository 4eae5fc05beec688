// The driver's keys and the horn: every key table in its row order, with the cues each row sets.
#include "cab/keys.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

#include "support/train.h"

namespace railcab {
namespace {

// The int32_t extremes serve as key codes, a horn code and a countdown. They would expose a lookup
// that indexes by the key, or arithmetic that overflows before its comparison.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

using test::StatePair;

/// Every cue flag a key can set, as one comparable record.
struct Cues {
    // cuesOf fills these fields by position, so their order must match its initializer. They share
    // one type, which lets a single member pointer type name any of them, but it also means that
    // two swapped fields still compile.
    uint8_t on, keyIn, selector, cmChime, clickOnce, twist, drop, energiseDoors, acSwitch, whistle;
    // Comparing whole records makes a test fail on an unexpected cue as well as on a missing one.
    // A new field must also be added to cuesOf, clearCues and describe.
    bool operator==(const Cues&) const = default;
};

// Copies the flags out by value in the order Cues declares them, so a snapshot does not follow
// later changes to the state.
Cues cuesOf(const PluginState& s) {
    return {s.playon,    s.playKEYIN, s.playSELECTOR,      s.playCMCHIME,  s.playCLICKONCE,
            s.PlayTWIST, s.PlayDROP,  s.PlayEnergiseDoors, s.PlayACSwitch, s.PlayWHISTLE};
}

// Clears the same flags that cuesOf reads. A flag left over from an earlier key would otherwise be
// counted as a cue of the next one.
void clearCues(PluginState& s) {
    s.playon = s.playKEYIN = s.playSELECTOR = s.playCMCHIME = s.playCLICKONCE = 0;
    s.PlayTWIST = s.PlayDROP = s.PlayEnergiseDoors = s.PlayACSwitch = s.PlayWHISTLE = 0;
}

// Builds the readable half of a failure message. Selector and chime together give "selector
// cmChime " with a trailing space, and no flag at all gives "none".
std::string describe(const Cues& c) {
    std::string out;
    // A flag missing from this list would still fail the comparison, but the message would not
    // name it.
    const std::pair<uint8_t, const char*> names[] = {{c.on, "on"},
                                                     {c.keyIn, "keyIn"},
                                                     {c.selector, "selector"},
                                                     {c.cmChime, "cmChime"},
                                                     {c.clickOnce, "click"},
                                                     {c.twist, "twist"},
                                                     {c.drop, "drop"},
                                                     {c.energiseDoors, "energiseDoors"},
                                                     {c.acSwitch, "acSwitch"},
                                                     {c.whistle, "whistle"}};
    for (const auto& [flag, name] : names) {
        // Any nonzero value prints the name, while the comparison is exact. A flag holding 2
        // therefore reads like a correct one here and still differs from an expected 1.
        if (flag != 0) out += std::string(name) + " ";
    }
    return out.empty() ? "none" : out;
}

// Builds an expected record from member pointers: the named flags become 1 and the rest stay 0.
// For example, only({&Cues::selector, &Cues::energiseDoors}) demands those two and forbids the
// other eight.
Cues only(std::initializer_list<uint8_t Cues::*> flags) {
    // The empty braces zero every field; without them the flags not named would be indeterminate.
    Cues c{};
    for (uint8_t Cues::*flag : flags)
        c.*flag = 1;
    return c;
}

// Lets a table column or a single cue be passed without braces. The inner braces pick the
// initializer_list overload, so this does not call itself.
Cues only(uint8_t Cues::*flag) { return only({flag}); }

// Each key goes to one half of the pair only, and the two halves must still match afterwards, so a
// change to any compared field shows up without being listed here.
TEST(Keys, CodesWithoutAFunctionChangeNothing) {
    for (const int32_t key : {1, 3, 4, 7, 8, 14, 15, 100, -1, kMin, kMax}) {
        StatePair p;
        keyDown(p.changed, key);
        EXPECT_TRUE(p.same()) << "key down " << key;
    }
    // The range also takes in codes that do act on key down, because letting go of those keys must
    // do nothing.
    for (int32_t key = -2; key <= 15; ++key) {
        // The two start buttons are left out because their release does act in ATOSTART_3;
        // StartButtonReleaseActsOnlyDuringTheStart covers them.
        if (key == KEY_ATO_START_1 || key == KEY_ATO_START_2) continue;
        StatePair p;
        // ATOSTART_3 is the start state in which a release has an effect, so a code wrongly taken
        // for a start button would show here. Both halves get it, or they would differ before the
        // key is even released.
        p.changed.ATOREADYState = ATOSTART_3;
        p.untouched.ATOREADYState = ATOSTART_3;
        keyUp(p.changed, key);
        EXPECT_TRUE(p.same()) << "key up " << key;
    }
}

// One state is carried through all the rows, so each row starts from what the row above left
// behind. Reordering or removing a row changes the meaning of those after it.
TEST(Keys, PositionWalkFromOffToAto) {
    // From the state at load: master switch in, then the mode selector up three times.
    PluginState s;
    // The key to press, followed by the positions and cues expected after that press.
    struct Step {
        int32_t key;
        int32_t master;
        int32_t cab;
        int32_t system;
        int32_t ato;
        Cues cues;
    };
    const Step steps[] = {
        {KEY_MASTER_SWITCH, MASTERSWITCH_IN, CAB_OFF, SYSTEM_NONE, ATO_DISABLED, only(&Cues::keyIn)},
        {KEY_MODE_UP, MASTERSWITCH_IN, CAB_ON, SYSTEM_NONE, ATO_DISABLED,
         only({&Cues::selector, &Cues::energiseDoors})},
        {KEY_MODE_UP, MASTERSWITCH_IN, CAB_ON, SYSTEM_ATC, ATO_DISABLED, only(&Cues::on)},
        {KEY_MODE_UP, MASTERSWITCH_IN, CAB_ON, SYSTEM_ATC, ATO_IDLE, only(&Cues::selector)},
        {KEY_MODE_UP, MASTERSWITCH_IN, CAB_ON, SYSTEM_ATC, ATO_IDLE, Cues{}},  // at the end stop
    };
    int n = 0;
    for (const Step& step : steps) {
        // Rows are counted from 1 in the messages, so "step 4" is the press that engages the ATO.
        ++n;
        clearCues(s);
        keyDown(s, step.key);
        EXPECT_EQ(s.MASTERSWITCHState, step.master) << "step " << n;
        EXPECT_EQ(s.CABState, step.cab) << "step " << n;
        EXPECT_EQ(s.trainSystem, step.system) << "step " << n;
        EXPECT_EQ(s.atoState, step.ato) << "step " << n;
        EXPECT_EQ(cuesOf(s), step.cues)
            << "step " << n << ": got " << describe(cuesOf(s)) << ", wanted " << describe(step.cues);
    }
    // These are checked after the press against the end stop, so they also show that the extra
    // press undid nothing.
    EXPECT_EQ(s.atcState, ATC_NORMAL);
    EXPECT_EQ(s.DirectionSetting, Direction_F);
    // The test sets neither the destination nor the origin flag. A destination of 10 therefore
    // shows that the state at load already meets the condition checked in
    // OriginSetUpOnlyAtTheOriginWithoutADestination.
    EXPECT_EQ(s.TrainDestination, 10);
    EXPECT_EQ(s.PA_StationState, PA_Station_Wait);
    EXPECT_EQ(s.Destination_AnnounceEnabled, 1.0f);
    EXPECT_EQ(s.ATOREADYState, ATOREADY);
}

/// The cab in one of the positions Off, Master in, Cab on, ATC, ATO.
PluginState at(int position) {
    PluginState s;
    // The first `position` keys are pressed, so 3 means the master switch and two presses up,
    // which ends in ATC. The position must lie between 0 and 4, since the loop indexes this array
    // without a check. Going through keyDown also brings the side effects of the walk, such as the
    // destination set up at Cab on.
    const int32_t walk[] = {KEY_MASTER_SWITCH, KEY_MODE_UP, KEY_MODE_UP, KEY_MODE_UP};
    for (int i = 0; i < position; ++i)
        keyDown(s, walk[i]);
    // Drops the cues of the walk, so that the caller's cuesOf shows just the key under test.
    clearCues(s);
    return s;
}

// Each constant is the number of presses at() makes from the state at load, so the values must
// follow the order of its walk.
constexpr int kOff = 0;
constexpr int kMasterIn = 1;
constexpr int kCabOn = 2;
constexpr int kAtc = 3;
constexpr int kAto = 4;

TEST(Keys, ModeSelectorUpFromCabOnDisengagesAnAtoLeftEngaged) {
    // Start buttons held through the first Initialize leave the ATO powering with no system in
    // charge (AtoStart.ButtonsHeldThroughTheFirstInitialize): the selector still goes up from
    // Cab on to ATC, not against the ATO's end stop, and the ATO comes out disengaged.
    for (const int32_t ato : {ATO_CRUISE, ATO_ACCELERATE, ATO_IDLE}) {
        // The key walk cannot reach this mix of an engaged ATO and no system in charge, so the ATO
        // state is written in afterwards.
        PluginState s = at(kCabOn);
        s.atoState = ato;
        keyDown(s, KEY_MODE_UP);
        EXPECT_EQ(s.trainSystem, SYSTEM_ATC) << "ATO state " << ato;
        EXPECT_EQ(s.atcState, ATC_NORMAL) << "ATO state " << ato;
        EXPECT_EQ(s.atoState, ATO_DISABLED) << "ATO state " << ato;
        // The same single cue as for an ordinary step from Cab on to ATC: disengaging the ATO adds
        // no selector sound here.
        EXPECT_EQ(cuesOf(s), only(&Cues::on)) << "ATO state " << ato << ": got " << describe(cuesOf(s));
    }
}

// Unlike the walk up, every row starts from a fresh state, so one wrong step does not spoil the
// rows after it.
TEST(Keys, ModeSelectorDownStepsBack) {
    struct Step {
        int from;
        int32_t cab;
        int32_t system;
        int32_t atc;
        int32_t ato;
        Cues cues;
    };
    // Each row names the starting position and the state one step lower. Master in and Off have
    // nothing below them for the selector, so they expect no cue.
    const Step steps[] = {
        {kAto, CAB_ON, SYSTEM_ATC, ATC_NORMAL, ATO_DISABLED, only(&Cues::selector)},
        {kAtc, CAB_ON, SYSTEM_NONE, ATC_DISABLED, ATO_DISABLED, only(&Cues::on)},
        {kCabOn, CAB_OFF, SYSTEM_NONE, ATC_DISABLED, ATO_DISABLED, only(&Cues::selector)},
        {kMasterIn, CAB_OFF, SYSTEM_NONE, ATC_DISABLED, ATO_DISABLED, Cues{}},
        {kOff, CAB_OFF, SYSTEM_NONE, ATC_DISABLED, ATO_DISABLED, Cues{}},
    };
    for (const Step& step : steps) {
        PluginState s = at(step.from);
        // Above 15 the step from ATO down to ATC would also chime, as ModeSelectorDownOutOfTheAto
        // shows; 10 keeps the chime out of this table.
        s.atcAdvanceSpeed = 10.0f;
        keyDown(s, KEY_MODE_DOWN);
        EXPECT_EQ(s.CABState, step.cab) << "from position " << step.from;
        EXPECT_EQ(s.trainSystem, step.system) << "from position " << step.from;
        EXPECT_EQ(s.atcState, step.atc) << "from position " << step.from;
        EXPECT_EQ(s.atoState, step.ato) << "from position " << step.from;
        EXPECT_EQ(s.tascEnabled, 0) << "every press switches TASC off";
        EXPECT_EQ(cuesOf(s), step.cues) << "from position " << step.from << ": got " << describe(cuesOf(s));
    }
}

TEST(Keys, ModeSelectorDownOutOfTheAto) {
    // Out of a running ATO under ATC: disengaged and reset, ATC stays in charge.
    for (const float advance : {10.0f, 15.0f, 15.5f}) {
        PluginState s = at(kAto);
        s.atoState = ATO_ACCELERATE;
        // The start state and TASC are set away from their expected results, so the checks below
        // can tell a reset from a value that was there all along.
        s.ATOREADYState = ATOSTART_4;
        s.tascEnabled = 1;
        s.atcAdvanceSpeed = advance;
        keyDown(s, KEY_MODE_DOWN);
        EXPECT_EQ(s.atoState, ATO_DISABLED);
        EXPECT_EQ(s.ATOREADYState, ATOREADY);
        EXPECT_EQ(s.trainSystem, SYSTEM_ATC);
        EXPECT_EQ(s.atcState, ATC_NORMAL);
        EXPECT_EQ(s.tascEnabled, 0);
        // The limit is exclusive: an advance speed of 15.0 gives the selector sound alone, and
        // 15.5 adds the chime.
        const Cues expected =
            advance > 15.0f ? only({&Cues::selector, &Cues::cmChime}) : only(&Cues::selector);
        EXPECT_EQ(cuesOf(s), expected) << "advance " << advance << ": got " << describe(cuesOf(s));
    }
}

// Entering ATC from below uses the same exclusive limit of 15 as coming down from the ATO, but the
// accompanying cue is `on` instead of the selector.
TEST(Keys, ModeSelectorUpToAtcChimesOnAClearLine) {
    for (const float advance : {15.0f, 15.5f}) {
        PluginState s = at(kCabOn);
        s.atcAdvanceSpeed = advance;
        keyDown(s, KEY_MODE_UP);
        EXPECT_EQ(s.trainSystem, SYSTEM_ATC);
        const Cues expected = advance > 15.0f ? only({&Cues::on, &Cues::cmChime}) : only(&Cues::on);
        EXPECT_EQ(cuesOf(s), expected) << "advance " << advance << ": got " << describe(cuesOf(s));
    }
}

TEST(Keys, OriginSetUpOnlyAtTheOriginWithoutADestination) {
    struct Case {
        int32_t destination;
        float atOrigin;
        bool setsUp;
    };
    // The first row meets both conditions. The second breaks only the one on the destination and
    // the third only the one on the origin, so neither can be dropped unnoticed.
    constexpr Case kCases[] = {{0, 1.0f, true}, {10, 1.0f, false}, {0, 0.0f, false}};
    for (const Case& c : kCases) {
        // The set-up happens on the press that switches the cab on, so the test has to start one
        // position below it.
        PluginState s = at(kMasterIn);
        s.TrainDestination = c.destination;
        s.AtOriginStation = c.atOrigin;
        keyDown(s, KEY_MODE_UP);
        EXPECT_EQ(s.CABState, CAB_ON);
        // With destination 10 given, this check passes whether or not the set-up ran. For that row
        // the announcement state, its enable flag and the missing door cue tell the difference.
        EXPECT_EQ(s.TrainDestination, c.setsUp ? 10 : c.destination) << "destination " << c.destination;
        EXPECT_EQ(s.PA_StationState, c.setsUp ? PA_Station_Wait : PA_Station_Disabled);
        EXPECT_EQ(s.Destination_AnnounceEnabled, c.setsUp ? 1.0f : 0.0f);
        const Cues expected =
            c.setsUp ? only({&Cues::selector, &Cues::energiseDoors}) : only(&Cues::selector);
        EXPECT_EQ(cuesOf(s), expected) << "destination " << c.destination << ", origin " << c.atOrigin;
    }
}

// A master switch that is out with the cab on does not appear in the table, because the switch
// comes out only when the cab is off.
struct CabPosition {
    int32_t master;
    int32_t cab;
};

// Every way the cab can stand while ATS-SN is in charge: the selector rows that act for no system
// in charge must not mistake ATS-SN for it.
constexpr CabPosition kAtsSnCabPositions[] = {
    {MASTERSWITCH_IN, CAB_ON},
    {MASTERSWITCH_IN, CAB_OFF},
    {MASTERSWITCH_OUT, CAB_OFF},
};

TEST(Keys, ModeSelectorUnderAtsSnLeavesTheSystemAlone) {
    for (const CabPosition& c : kAtsSnCabPositions) {
        for (const int32_t key : {KEY_MODE_UP, KEY_MODE_DOWN}) {
            PluginState s;
            // The key walk leads to ATC, so the system is assigned directly. The ATC state is set
            // to normal as well, so that a selector row switching ATC off would be noticed.
            s.trainSystem = SYSTEM_ATS_SN;
            s.atcState = ATC_NORMAL;
            s.MASTERSWITCHState = c.master;
            s.CABState = c.cab;
            keyDown(s, key);
            // Identifies the combination in the messages, since three cab positions and two keys
            // share the same checks.
            const std::string where = "key " + std::to_string(key) + ", master " + std::to_string(c.master) +
                                      ", cab " + std::to_string(c.cab);
            EXPECT_EQ(s.trainSystem, SYSTEM_ATS_SN) << where;
            EXPECT_EQ(s.atcState, ATC_NORMAL) << where;
            EXPECT_EQ(s.atoState, ATO_DISABLED) << where;
            EXPECT_EQ(s.CABState, c.cab) << where;
            EXPECT_EQ(s.MASTERSWITCHState, c.master) << where;
            EXPECT_EQ(cuesOf(s), Cues{}) << where << ": " << describe(cuesOf(s));
        }
    }
}

// Counterpart to the previous test, where the ATO was never engaged: stepping down still drops an
// engaged ATO and resets its start sequence, while ATS-SN stays in charge.
TEST(Keys, ModeSelectorDownUnderAtsSnStillDisengagesTheAto) {
    PluginState s;
    s.trainSystem = SYSTEM_ATS_SN;
    s.atcState = ATC_NORMAL;
    s.MASTERSWITCHState = MASTERSWITCH_IN;
    s.CABState = CAB_ON;
    s.atoState = ATO_CRUISE;
    s.ATOREADYState = ATOSTART_2;
    keyDown(s, KEY_MODE_DOWN);
    EXPECT_EQ(s.atoState, ATO_DISABLED);
    EXPECT_EQ(s.ATOREADYState, ATOREADY);
    EXPECT_EQ(s.trainSystem, SYSTEM_ATS_SN);
}

TEST(Keys, MasterSwitchComesOutOnlyWithTheCabOff) {
    PluginState in = at(kMasterIn);
    keyDown(in, KEY_MASTER_SWITCH);
    EXPECT_EQ(in.MASTERSWITCHState, MASTERSWITCH_OUT);
    EXPECT_EQ(cuesOf(in), only(&Cues::keyIn));

    PluginState cabOn = at(kCabOn);
    // An active controller shows that the key is not simply ignored while the cab is on: it stows
    // the controller although the switch stays in.
    cabOn.TBCState = TBC_ACTIVE;
    keyDown(cabOn, KEY_MASTER_SWITCH);
    EXPECT_EQ(cabOn.MASTERSWITCHState, MASTERSWITCH_IN);
    EXPECT_EQ(cabOn.TBCState, TBC_STOW) << "the controller is stowed all the same";
    // The drop cue comes alone; the key sound is absent because the switch did not move.
    EXPECT_EQ(cuesOf(cabOn), only(&Cues::drop));
}

// The position is ATO, where a press up meets the end stop and moves nothing, yet must still stow
// the controller. Only the drop flag is checked, because the keys differ in their other cues: a
// press down also sounds the selector.
TEST(Keys, SelectorAndMasterSwitchStowAnActiveController) {
    for (const int32_t key : {KEY_MASTER_SWITCH, KEY_MODE_DOWN, KEY_MODE_UP}) {
        PluginState s = at(kAto);
        s.TBCState = TBC_ACTIVE;
        keyDown(s, key);
        EXPECT_EQ(s.TBCState, TBC_STOW) << "key " << key;
        EXPECT_EQ(s.PlayDROP, 1) << "key " << key;
    }
}

// The first four fields are set before the press and the last two are expected after it. The cue
// also tells whether a row applied at all, and from that the test derives whether vigilance
// restarts.
struct ControllerCase {
    int32_t tbc;
    int32_t ato;
    int32_t power;
    int32_t brake;
    int32_t tbcAfter;
    uint8_t Cues::*cue;  ///< nullptr: no row applies
};

constexpr ControllerCase kControllerCases[] = {
    {TBC_STOW, ATO_DISABLED, 0, 3, TBC_ACTIVE, &Cues::twist},
    {TBC_STOW, ATO_DISABLED, 2, 3, TBC_ACTIVE, &Cues::twist},  // power does not matter to activate
    {TBC_STOW, ATO_DISABLED, 0, 2, TBC_STOW, nullptr},         // the brake must be beyond notch 2
    {TBC_STOW, ATO_IDLE, 0, 5, TBC_STOW, nullptr},             // not with the ATO engaged
    {TBC_ACTIVE, ATO_DISABLED, 0, 3, TBC_STOW, &Cues::twist},
    {TBC_ACTIVE, ATO_DISABLED, 1, 3, TBC_STOW, &Cues::drop},
    {TBC_ACTIVE, ATO_DISABLED, 0, 2, TBC_STOW, &Cues::drop},
    {TBC_ACTIVE, ATO_IDLE, 0, 9, TBC_STOW, &Cues::twist},
    {7, ATO_DISABLED, 0, 5, 7, nullptr},  // a value that is neither
};

// Activating needs the ATO disengaged and a brake beyond notch 2. Stowing always succeeds in these
// rows and only its sound varies: brake 3 without power twists, while power 1 or brake 2 drops.
// With the ATO engaged the row at brake 9 twists too.
TEST(Keys, ControllerKeyRows) {
    for (const ControllerCase& c : kControllerCases) {
        PluginState s;
        s.TBCState = c.tbc;
        s.atoState = c.ato;
        s.trainPowerNotch = c.power;
        s.trainBrakeNotch = c.brake;
        // An arbitrary value different from the full timeout, so that a restart can be told from a
        // timer left alone.
        s.ebCountdown = 1234;
        keyDown(s, KEY_CONTROLLER);
        const std::string where = "controller " + std::to_string(c.tbc) + ", ato " + std::to_string(c.ato) +
                                  ", power " + std::to_string(c.power) + ", brake " + std::to_string(c.brake);
        EXPECT_EQ(s.TBCState, c.tbcAfter) << where;
        // The null test has to come first, since only() would write through the member pointer.
        EXPECT_EQ(cuesOf(s), c.cue != nullptr ? only(c.cue) : Cues{})
            << where << ": got " << describe(cuesOf(s));
        EXPECT_EQ(s.ebCountdown, c.cue != nullptr ? kVigilanceTimeoutMs : 1234)
            << where << ": only a change restarts vigilance";
    }
}

// PA_ON is the one tested value that switches off. PA_AUTO and the undefined 17 both go to on, so
// the key always ends in a defined state here.
TEST(Keys, PublicAddressToggles) {
    PluginState s;
    s.PAState = PA_AUTO;
    keyDown(s, KEY_PA);
    EXPECT_EQ(s.PAState, PA_ON);
    keyDown(s, KEY_PA);
    EXPECT_EQ(s.PAState, PA_OFF);
    s.PAState = 17;
    keyDown(s, KEY_PA);
    EXPECT_EQ(s.PAState, PA_ON);
    // The flags are not cleared between the presses, so this one check covers all three.
    EXPECT_EQ(cuesOf(s), Cues{});
}

// The cues are cleared before each press, so switching off has to make its own sound. The cab
// light borrows the selector cue, while the air conditioning has one of its own.
TEST(Keys, AirConditioningAndCabLightSwitches) {
    PluginState s;
    keyDown(s, KEY_AC_SWITCH);
    EXPECT_EQ(s.AC_SWITCHState, AC_SWITCH_ON);
    EXPECT_EQ(cuesOf(s), only(&Cues::acSwitch));
    clearCues(s);
    keyDown(s, KEY_AC_SWITCH);
    EXPECT_EQ(s.AC_SWITCHState, AC_SWITCH_OFF);
    EXPECT_EQ(cuesOf(s), only(&Cues::acSwitch));

    clearCues(s);
    keyDown(s, KEY_CAB_LIGHT);
    EXPECT_EQ(s.CABLIGHT_SWITCHState, CABLIGHT_SWITCHON);
    EXPECT_EQ(cuesOf(s), only(&Cues::selector));
    clearCues(s);
    keyDown(s, KEY_CAB_LIGHT);
    EXPECT_EQ(s.CABLIGHT_SWITCHState, CABLIGHT_SWITCHOFF);
    EXPECT_EQ(cuesOf(s), only(&Cues::selector));

    // A switch holding neither value is left alone, without a sound.
    StatePair p;
    // Both halves get the same odd values, so any difference comes from the keys. The PA key
    // treats an undefined value differently and switches on.
    p.changed.AC_SWITCHState = p.untouched.AC_SWITCHState = 5;
    p.changed.CABLIGHT_SWITCHState = p.untouched.CABLIGHT_SWITCHState = -3;
    keyDown(p.changed, KEY_AC_SWITCH);
    keyDown(p.changed, KEY_CAB_LIGHT);
    EXPECT_TRUE(p.same());
}

// The inputs are the countdown, the announcement state and the PA state; `arms` says whether the
// press should start the wait for the announcement.
struct DestinationCase {
    int32_t countdown;
    int32_t announceState;
    int32_t pa;
    bool arms;
};

// Arming takes a countdown above 5000, a triggered announcement and the PA off. Each row that does
// not arm breaks one of these, with 5000 itself just missing the limit. The largest countdown
// shows that the comparison holds at the end of the range.
constexpr DestinationCase kDestinationCases[] = {
    {5001, Destination_Announce_Trigger, PA_OFF, true}, {5000, Destination_Announce_Trigger, PA_OFF, false},
    {5001, Destination_Announce_Done, PA_OFF, false},   {5001, Destination_Announce_Trigger, PA_ON, false},
    {kMax, Destination_Announce_Trigger, PA_OFF, true},
};

// The start sequence moves from ATOSTART_2 to ATOSTART_3 in every row, so the announcement
// conditions must not hold back the start itself.
TEST(Keys, SecondStartButtonArmsTheDestinationAnnouncement) {
    for (const DestinationCase& c : kDestinationCases) {
        PluginState s;
        s.ATOREADYState = ATOSTART_2;
        s.Countdown = c.countdown;
        s.Destination_AnnounceState = c.announceState;
        s.PAState = c.pa;
        keyDown(s, KEY_ATO_START_2);
        const std::string where = "countdown " + std::to_string(c.countdown) + ", announcement " +
                                  std::to_string(c.announceState) + ", PA " + std::to_string(c.pa);
        EXPECT_EQ(s.ATOREADYState, ATOSTART_3) << where;
        EXPECT_EQ(s.AnnounceDestination, c.arms ? 1.0f : 0.0f) << where;
        EXPECT_EQ(s.DestinationDelay, c.arms ? 5000 : 4000) << where;
        EXPECT_EQ(s.Destination_AnnounceState, c.arms ? Destination_Announce_Wait : c.announceState) << where;
        EXPECT_EQ(cuesOf(s), Cues{}) << where;
    }
    // Without the first button the second arms nothing at all.
    StatePair p;
    // Both values meet the arming conditions of the table above, so they cannot be the reason why
    // nothing happens.
    p.changed.Countdown = p.untouched.Countdown = 9000;
    p.changed.Destination_AnnounceState = p.untouched.Destination_AnnounceState =
        Destination_Announce_Trigger;
    keyDown(p.changed, KEY_ATO_START_2);
    EXPECT_TRUE(p.same());
}

// A release during ATOSTART_3 falls back to ATOSTART_1, not to ATOREADY, and it does not matter
// which button is let go. In the other four states a release has no effect.
TEST(Keys, StartButtonReleaseActsOnlyDuringTheStart) {
    for (const int32_t state : {ATOREADY, ATOSTART_1, ATOSTART_2, ATOSTART_3, ATOSTART_4}) {
        for (const int32_t key : {KEY_ATO_START_1, KEY_ATO_START_2}) {
            PluginState s;
            s.ATOREADYState = state;
            keyUp(s, key);
            EXPECT_EQ(s.ATOREADYState, state == ATOSTART_3 ? ATOSTART_1 : state)
                << "state " << state << ", key " << key;
        }
    }
}

// Permission means a WHISTLEState of exactly 1; 2 and -1 do not count as set. The horn number
// makes no difference, so the expected cue depends on the whistle state alone.
TEST(Keys, HornSoundsTheWhistleOnlyWherePermitted) {
    for (const int32_t whistle : {0, 1, 2, -1}) {
        for (const int32_t horn : {0, 1, 2, kMin}) {
            PluginState s;
            s.WHISTLEState = whistle;
            hornBlow(s, horn);
            EXPECT_EQ(cuesOf(s), whistle == 1 ? only(&Cues::whistle) : Cues{})
                << "whistle " << whistle << ", horn " << horn;
        }
    }
}

}  // namespace
}  // namespace railcab
