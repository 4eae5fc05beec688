// The authors' reference: keys, beacons, signal aspects, panel and sound slots, from the plug-in.
#include "railcab/reference.h"

#include <span>
#include <sstream>
#include <string_view>
#include <vector>

#include "beacons/describe.h"
#include "beacons/encode.h"
#include "beacons/kinds.h"
#include "cab/keys.h"
#include "core/constants.h"
#include "core/records.h"
#include "core/state.h"
#include "host/frame.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"
#include "railcab/meanings.h"
#include "trackside/beacon.h"

namespace railcab::commands {

namespace {

using beacons::BeaconFieldInfo;
using beacons::BeaconKind;
using beacons::beaconKinds;
using beacons::beaconRole;
using beacons::BeaconWord;
using beacons::describeBeacon;
using beacons::encodeBeacon;
using beacons::EncodeResult;
using beacons::FieldValue;
using beacons::parseInt32;
using beacons::spelled;
using beacons::Spelling;

// A negative speed is the marker for no speed given, so -1 becomes "none", while 0 is a real speed
// and prints as "0".
std::string speedText(float v) {
    if (v < 0.0f) return "none";
    std::ostringstream out;
    // The stream's default format drops trailing zeros, so 65.0f prints as "65", where
    // std::to_string would give "65.000000".
    out << static_cast<double>(v);
    return out.str();
}

// Taking the table by array reference lets the compiler deduce N, so no length has to be passed or
// kept in step. The first entry with the index wins. The pointer leads into the table itself, and
// null means there is no entry, which writeSlotRows prints as "?".
template <size_t N>
const SlotMeaning* findMeaning(const SlotMeaning (&table)[N], int index) {
    for (const SlotMeaning& m : table) {
        if (m.index == index) return &m;
    }
    return nullptr;
}

// Returns null for a slot missing from kSoundSlots; flushedSounds then falls back to the slot's
// number.
const char* soundName(int index) {
    for (const NamedSlot& slot : kSoundSlots) {
        if (slot.index == index) return slot.name;
    }
    return nullptr;
}

/// The sounds the cue flags left by an event start, by running the train's own cue flush.
std::vector<std::string> flushedSounds(PluginState& s) {
    int32_t panel[kSlotCount] = {};
    int32_t sound[kSlotCount];
    // Every slot starts as unchanged, so a play-once command found after the flush can only have
    // been written by the flush. Zeroing the array instead would put a command value of its own
    // into the slots.
    for (int32_t& slot : sound)
        slot = SOUND_CMD_UNCHANGED;
    // The frame is built around the two local arrays, so what the flush writes through it can be
    // read back from sound below.
    Frame f{0.0f, 0, 0, Handles{}, panel, sound};
    flushSoundCues(s, f);
    std::vector<std::string> names;
    for (int i = 0; i < kSlotCount; ++i) {
        // Only play-once commands are collected; a slot set to sound continuously or to stop does
        // not appear in the list.
        if (sound[i] == SOUND_CMD_PLAY_ONCE) {
            const char* name = soundName(i);
            // An unnamed slot still shows up, for example as "sound 12", rather than vanishing
            // from the key table.
            names.push_back(name != nullptr ? name : "sound " + std::to_string(i));
        }
    }
    return names;
}

// Systems beyond these three all read "other", so a new one that the tables should name needs its
// own case.
const char* systemName(int32_t system) {
    switch (system) {
        case SYSTEM_NONE:
            return "none";
        case SYSTEM_ATS_SN:
            return "ATS-SN";
        case SYSTEM_ATC:
            return "ATC";
        default:
            return "other";
    }
}

// Names a cab position from four fields of the state. With no system in charge and the cab off,
// the master switch alone separates "Master in" from "Off". The other names need both the cab on
// and the master switch in, and under ATC the ATO state picks between "ATC" and "ATO". Any other
// combination, such as a train under ATS-SN, gives "another position".
const char* positionName(const PluginState& s) {
    const bool masterIn = s.MASTERSWITCHState == MASTERSWITCH_IN;
    const bool cabOn = s.CABState == CAB_ON;
    if (s.trainSystem == SYSTEM_NONE && !cabOn) return masterIn ? "Master in" : "Off";
    if (s.trainSystem == SYSTEM_NONE && cabOn && masterIn) return "Cab on";
    if (s.trainSystem == SYSTEM_ATC && cabOn && masterIn) return s.atoState == ATO_DISABLED ? "ATC" : "ATO";
    return "another position";
}

// Compares only the fields that make up a position, so a key press that changes anything else in
// the state still counts as staying. It also looks at atcState, which positionName does not read,
// so two states can share a name and yet differ here.
bool samePosition(const PluginState& a, const PluginState& b) {
    return a.MASTERSWITCHState == b.MASTERSWITCHState && a.CABState == b.CABState &&
           a.trainSystem == b.trainSystem && a.atcState == b.atcState && a.atoState == b.atoState;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    // Each item carries its backticks, so text is non-empty after the first one and the empty test
    // is enough to place the commas. An empty list gives an empty string.
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + ("`" + n + "`");
    return text;
}

// The contents list is plain text. Its numbers must follow the order of calls in renderReference,
// and its anchors must match the "##" headings that the section writers print.
void writeHeader(std::ostream& out) {
    out << "# railcab reference for train and route authors\n\n"
           "What the railcab plug-in reads from the host and what it gives back: the vehicle spec, the "
           "Initialize modes, the keys, the beacons, the signal aspects, and every panel and sound slot. "
           "See [the authors' guide](authors-guide.md) for wiring a train and a worked route.\n\n"
           "1. [Vehicle spec](#vehicle-spec)\n"
           "2. [Initialize modes](#initialize-modes)\n"
           "3. [Keys](#keys)\n"
           "4. [Beacons](#beacons)\n"
           "5. [Signal aspects](#signal-aspects)\n"
           "6. [Panel slots](#panel-slots)\n"
           "7. [Sound slots](#sound-slots)\n\n";
}

void writeVehicleSpec(std::ostream& out) {
    // The byte count and the number of cars are taken from the types themselves, the cars from a
    // default-constructed PluginState, so these two figures follow the code when it changes. The
    // sentences around them do not.
    out << "## Vehicle spec\n\n"
           "The host passes the train's notch counts once, before the first frame (`SetVehicleSpec`, "
        << sizeof(VehicleSpec)
        << " bytes of 32-bit integers). Until then every notch count is 0 and the train counts "
        << PluginState{}.trainCars << " cars.\n\n"
        << "| Offset | Field | What the plug-in does with it |\n|---|---|---|\n";
    for (const SpecFieldMeaning& f : kVehicleSpecMeanings) {
        out << "| " << f.offset << " | `" << f.name << "` | " << f.use << " |\n";
    }
    out << "\nOf the per-frame vehicle state the plug-in reads only the speed (km/h, negative backwards) "
           "and the time (ms).\n\n";
}

void writeInitialize(std::ostream& out) {
    // Each mode is run on a fresh state of its own, so that nothing set by the first initialize
    // call can carry over into the row of the second.
    PluginState mode1;
    initialize(mode1, 1);
    PluginState mode0;
    initialize(mode0, 0);
    out << "## Initialize modes\n\n"
           "The host calls `Initialize` before the first frame and whenever it restarts the run. "
           "Only the first call chooses the starting configuration; "
           "later calls only restart the vigilance timer and clear the TASC stopping distance.\n\n"
           "| Mode | System in charge | ATS-SN | ATS-P | ATC | TASC | Meant for "
           "|\n|---|---|---|---|---|---|---|\n";
    const auto onOff = [](bool on) { return on ? "on" : "off"; };
    const auto row = [&](const char* mode, const PluginState& s, const char* meant) {
        out << "| " << mode << " | " << systemName(s.trainSystem) << " | "
            << onOff(s.atsSnState != ATS_SN_DISABLED) << " | " << onOff(s.atsPState != ATS_P_DISABLED)
            << " | " << onOff(s.atcState != ATC_DISABLED) << " | " << onOff(s.tascEnabled != 0) << " | "
            << meant << " |\n";
    };
    row("1", mode1, "a train that starts with the cab off: the driver sets it up with the keys below");
    // The single run with mode 0 stands for every mode except 1. If initialize came to treat
    // another mode differently, that mode would need its own run and row.
    row("any other", mode0, "a train that starts under ATS-SN with ATC ready");
    out << "\nUnder ATS-SN the mode selector does not move (keys 5 and 6 change nothing but an engaged ATO); "
           "the first door opening with ATC switched on puts ATC in charge. "
           "The key tables below start from mode 1.\n\n";
}

// The tables are made by pressing keys on simulated states: first a walk through the positions,
// then every position against three keys. Only the list of all key codes at the end comes from
// kKeyMeanings, and the paragraphs between are fixed text.
void writeKeys(std::ostream& out) {
    out << "## Keys\n\n"
           "The host reports key presses and releases with key codes 0 to 13. "
           "The cab has five positions, stepped through by the master switch (key 2) and the mode selector "
           "(keys 6 up and 5 down):\n\n";
    // The positions as the train's own key handling reaches them from a cab that starts off.
    PluginState start;
    initialize(start, 1);
    std::vector<PluginState> positions{start};
    // Four presses from the starting state give five entries, which the text above announces as
    // five positions. A longer or shorter walk has to change that sentence as well.
    for (const int32_t key : {KEY_MASTER_SWITCH, KEY_MODE_UP, KEY_MODE_UP, KEY_MODE_UP}) {
        // A copy, not a reference: keyDown changes the state it is given, and the position already
        // stored must stay as it was for its own row.
        PluginState next = positions.back();
        keyDown(next, key);
        // The names returned are dropped here. The call is made for its effect on the state, so
        // that cues raised by this press are flushed before the state is stored and used as a
        // starting point in the second table.
        flushedSounds(next);
        positions.push_back(next);
    }
    out << "| Position | Master switch | Cab | System in charge | ATO |\n|---|---|---|---|---|\n";
    for (const PluginState& s : positions) {
        out << "| " << positionName(s) << " | " << (s.MASTERSWITCHState == MASTERSWITCH_IN ? "in" : "out")
            << " | " << (s.CABState == CAB_ON ? "on" : "off") << " | " << systemName(s.trainSystem) << " | "
            << (s.atoState == ATO_DISABLED ? "off" : "engaged, idle") << " |\n";
    }
    out << "\nWhat keys 2, 6 and 5 do in each position, and the sounds they start (from the plug-in's own "
           "key handling; `SOUND_CM_CHIME` also sounds on the moves "
           "into ATC while the ATC advance speed is above 15 km/h):\n\n"
           "| From | Key 2 (master switch) | Key 6 (selector up) | Key 5 (selector down) "
           "|\n|---|---|---|---|\n";
    for (const PluginState& from : positions) {
        out << "| " << positionName(from);
        for (const int32_t key : {KEY_MASTER_SWITCH, KEY_MODE_UP, KEY_MODE_DOWN}) {
            // Each key is tried on a fresh copy of the row's position, so the three cells do not
            // build on one another.
            PluginState to = from;
            keyDown(to, key);
            const std::vector<std::string> sounds = flushedSounds(to);
            // The position and the sounds are worked out separately, so a key that leaves the cab
            // where it is can still list a sound after "stays".
            out << " | " << (samePosition(from, to) ? "stays" : positionName(to));
            if (!sounds.empty()) out << "; " << joined(sounds);
        }
        out << " |\n";
    }
    out << "\nEvery key code:\n\n| Code | Key | What it does |\n|---|---|---|\n";
    for (const KeyMeaning& k : kKeyMeanings)
        out << "| " << k.code << " | " << k.role << " | " << k.does << " |\n";
    out << "| any other | none | nothing |\n\n"
           "Releasing key 10 or 13 during an ATO start, before it completes, returns the ATO to idle. "
           "The horn sounds `SOUND_WHISTLE` where a whistle beacon permits it, whatever the horn type. "
           "Every movement of a handle restarts the vigilance timer; "
           "moving the power handle while the ATO is engaged drops it to idle with the emergency brake, and "
           "switches TASC off until the next ATO start.\n\n";
}

// Turns a field's scale and maximum into digit positions counted from the right. With scale 1000
// and maximum 999, low is 4, count is 3 and high is 6, giving "4 to 6"; with scale 1 and maximum 9
// both ends are 1 and the result is "1". The scale must be a power of ten and the maximum at least
// 1, since a maximum of 0 would count no digits and put high below low.
std::string digitsText(int32_t scale, int32_t maximum) {
    int low = 1;
    for (int32_t s = scale; s > 1; s /= 10)
        ++low;
    int count = 0;
    for (int32_t m = maximum; m > 0; m /= 10)
        ++count;
    const int high = low + count - 1;
    if (low == high) return std::to_string(low);
    return std::to_string(low) + " to " + std::to_string(high);
}

// Field names use the command line's spelling, and the values must be held as text, even numbers,
// because commandLine and fileLine both fetch them with std::get<std::string>, which throws for
// any other alternative.
struct Example {
    const char* kind;
    std::vector<FieldValue> fields;
};

/// A command line and the same beacon as a scenario file writes it.
std::string commandLine(const Example& e) {
    std::string text = e.kind;
    for (const FieldValue& f : e.fields)
        text += " --" + f.name + " " + std::get<std::string>(f.value);
    return text;
}

/// A TOML text value. (Built by appending: GCC 12 at -O3 takes "..." + std::string for an
/// overlapping copy, GCC bug 105329.)
std::string tomlText(std::string_view value) {
    // The count-and-character constructor makes a string of one quote. Nothing is escaped, so the
    // value must not hold a quote, a backslash or a line break; the callers pass beacon kinds and
    // words.
    std::string text(1, '"');
    text.append(value).push_back('"');
    return text;
}

// The first stopping-point example comes out as kind = "stopping_point", min_cars = 6, max_cars =
// 8, distance = 150.
std::string fileLine(const Example& e) {
    std::string text("kind = ");
    text += tomlText(spelled(e.kind, Spelling::File));
    for (const FieldValue& f : e.fields) {
        const std::string& v = std::get<std::string>(f.value);
        // Whether a value is a word is decided by trying to read it as an integer: "150" parses
        // and is written bare, while "station" does not and is respelled and quoted, as TOML
        // needs.
        const bool word = !parseInt32(v).has_value();
        text += ", ";
        text += spelled(f.name, Spelling::File) + " = " + (word ? tomlText(spelled(v, Spelling::File)) : v);
    }
    return text;
}

/// The section's opening and the table of every beacon type with the kinds that place it.
void writeBeaconTypes(std::ostream& out) {
    out << "## Beacons\n\n"
           "The plug-in reads two fields of a beacon: its type and its data, a signed 32-bit integer whose "
           "decimal digits carry the beacon's values. `railcab beacon encode KIND ...` prints the type and "
           "data for named values; `railcab beacon decode TYPE DATA` shows what the train makes of any data "
           "value, negative ones included.\n\n"
           "A scenario file of `railcab sim` places a beacon by the same names, written with underscores "
           "where the command line writes hyphens: `railcab beacon encode stopping-point --min-cars 6` is "
           "`kind = \"stopping_point\"` with `min_cars = 6` in a `[[route.beacon]]` table, and the word "
           "`automatic-ending-destinations` is `\"automatic_ending_destinations\"` there.\n\n"
           "| Type | Role | `railcab beacon encode` | Data |\n|---|---|---|---|\n";
    // The bound is written by hand and has to reach the highest type in use. A kind with a type
    // above 10 would get no row here and would fall under the "any other" row, which says it is
    // ignored.
    for (int32_t type = 0; type <= 10; ++type) {
        std::string names;
        std::string data;
        // Several kinds may place the same type, so all of them are searched for each row; their
        // names are joined with commas and their data with semicolons.
        for (const BeaconKind& k : beaconKinds()) {
            if (k.type != type) continue;
            names += (names.empty() ? "" : ", ") + ("`" + std::string(k.name) + "`");
            if (k.fields.empty()) {
                if (!data.empty()) data += "; ";
                data +=
                    std::to_string(k.fixedData) + " " + std::string(k.name) + ": " + std::string(k.meaning);
            } else if (k.singleValue()) {
                // A single-value kind has one field whose words are the whole data, so listing
                // each word's value describes it completely and writeBeaconFields skips it.
                for (const BeaconWord& w : k.fields[0].words) {
                    if (!data.empty()) data += "; ";
                    data +=
                        std::to_string(w.value) + " " + std::string(w.name) + ": " + std::string(w.meaning);
                }
            } else {
                // This assigns rather than appends, so it replaces any data text gathered so far
                // for the type and points to the tables that writeBeaconFields prints next.
                data = "fields below";
            }
        }
        // What happens to values outside the vocabulary cannot be read from the kinds, so these
        // two tests state it by type. They have to be kept in step with how the train handles each
        // beacon.
        if (type == BEACON_CCTV || type == BEACON_POWER_RAIL || type == BEACON_ATO_PERMISSION ||
            type == BEACON_WHISTLE) {
            data += "; any other value is stored and acts as none of these";
        }
        if (type == BEACON_ORIGIN_COUNTDOWN) data += "; any other value does nothing";
        // Still empty means that no kind places this type; the names column then shows "-".
        if (data.empty()) data = "ignored";
        out << "| " << type << " | " << beaconRole(type) << " | " << (names.empty() ? "-" : names) << " | "
            << data << " |\n";
    }
    out << "| any other | none | - | ignored |\n\n"
           "Fields are digit groups counted from the right (digit 1 is the last). "
           "A field not given is 0, and nothing is range-checked by the train: `railcab beacon encode` and "
           "`railcab sim` refuse values that do not fit their digits.\n\n";
}

/// The digit groups of each multi-field kind, and how the train takes their values.
void writeBeaconFields(std::ostream& out) {
    for (const BeaconKind& k : beaconKinds()) {
        // Kinds with fixed data or a single value are already complete in the type table, so only
        // those that pack several fields get a section.
        if (k.fields.empty() || k.singleValue()) continue;
        out << "### Type " << k.type << ": " << beaconRole(k.type) << "\n\n"
            << "| Field | Option | Scenario key | Digits | Range | Unit |\n|---|---|---|---|---|---|\n";
        // The field with the largest scale sits in the highest digits. Its range tells which
        // digits lie beyond the layout. It cannot be null after the loop, because kinds without
        // fields were skipped above.
        const BeaconFieldInfo* top = nullptr;
        for (const BeaconFieldInfo& f : k.fields) {
            out << "| " << f.label << " | `--" << f.name << "` | `" << spelled(f.name, Spelling::File)
                << "` | " << digitsText(f.scale, f.maximum) << " | 0 to " << f.maximum << " | "
                << (f.unit.empty() ? std::string_view("-") : f.unit) << " |\n";
            if (top == nullptr || f.scale > top->scale) top = &f;
        }
        out << '\n';
        const std::string topDigits = digitsText(top->scale, top->maximum);
        // The notes are chosen by type, and the last branch takes every remaining multi-field
        // kind. It assumes that the top field is made of words, so a new kind without such a field
        // needs its own branch.
        if (k.type == BEACON_STOPPING_POINT) {
            out << "Maximum cars 0 makes the stopping point apply to every train; "
                   "otherwise it applies to trains whose car count lies between minimum and maximum. "
                   "Minimum cars are further limited by the largest data value, 2147483647.\n\n";
        } else if (k.type == BEACON_ATC_SECTION) {
            // Only the last digit position is wanted before "th": "7 to 9" is cut after its last
            // space to "9". For a single digit rfind finds no space and returns npos, which plus
            // one wraps to 0 and keeps the whole text.
            out << "A length of 0 is a section with no end in reach. "
                   "An end or advance speed of 0 is no speed given (-1), and a section with no end speed "
                   "brakes the train to a stand at its end; "
                   "a start speed of 0 stays 0 km/h. Digits above the "
                << topDigits.substr(topDigits.rfind(' ') + 1) << "th are ignored.\n\n";
        } else {
            out << "Kinds: ";
            bool first = true;
            for (const BeaconWord& w : top->words) {
                out << (first ? "" : "; ") << w.value << " `" << w.name << "`: " << w.meaning;
                first = false;
            }
            // Here topDigits is used whole, which reads properly only while the top field is one
            // digit wide.
            out << ". Any other kind makes no announcement. Digits above the " << topDigits
                << "th are ignored.\n\n";
        }
    }
}

/// Beacons as the command line and a scenario file place them, and two decodings.
void writeBeaconExamples(std::ostream& out) {
    // These cover the multi-field kinds, with some fields left out on purpose to show that they
    // count as 0. The other kinds are added by the loop further down, so a new multi-field kind
    // needs its examples here.
    const Example examples[] = {
        {"stopping-point", {{"min-cars", "6"}, {"max-cars", "8"}, {"distance", "150"}}},
        {"stopping-point", {{"distance", "150"}}},
        {"atc-section", {{"length", "500"}, {"start", "75"}, {"end", "65"}, {"advance", "55"}}},
        {"atc-section", {{"length", "0"}, {"start", "75"}, {"end", "65"}}},
        {"announcement", {{"announcement", "station"}, {"length", "12000"}}},
        {"announcement", {{"announcement", "automatic"}, {"length", "5000"}}},
        {"announcement", {{"announcement", "radio"}, {"length", "8000"}}},
    };
    out << "### Examples\n\n| `railcab beacon encode` | Scenario file | Type | Data |\n|---|---|---|---|\n";
    for (const Example& e : examples) {
        // The data column is computed by the real encoder, not typed in. Every example must be one
        // that the encoder accepts, since its beacon is read straight away.
        const EncodeResult r = encodeBeacon(e.kind, e.fields, Spelling::CommandLine);
        out << "| `" << commandLine(e) << "` | `" << fileLine(e) << "` | " << r.beacon->type << " | "
            << r.beacon->data << " |\n";
    }
    for (const BeaconKind& k : beaconKinds()) {
        if (k.fields.empty()) {
            out << "| `" << k.name << "` | `kind = \"" << spelled(k.name, Spelling::File) << "\"` | "
                << k.type << " | " << k.fixedData << " |\n";
        } else if (k.singleValue()) {
            const BeaconFieldInfo& f = k.fields[0];
            for (const BeaconWord& w : f.words) {
                // On the command line the word follows the kind directly, without an option name,
                // while the scenario file needs the field's name as a key.
                out << "| `" << k.name << " " << w.name << "` | `kind = \"" << spelled(k.name, Spelling::File)
                    << "\", " << spelled(f.name, Spelling::File) << " = \"" << spelled(w.name, Spelling::File)
                    << "\"` | " << k.type << " | " << w.value << " |\n";
            }
        }
    }
    // The commands are typed as text and the decoding is run separately, so both must be changed
    // together. Read from the left, 500756555 is 500, 75, 65 and 55, the numbers of the first
    // atc-section example. The closing fence follows the decoded text directly, so that text has
    // to end with a line break.
    out << "\n`railcab beacon decode 7 500756555` prints:\n\n```\n"
        << describeBeacon(BEACON_ATC_SECTION, 500756555) << "```\n\n"
        << "A negative data value gives fields of 0 or below, each used as it decodes. "
           "`railcab beacon decode 6 -150` prints:\n\n```\n"
        << describeBeacon(BEACON_STOPPING_POINT, -150) << "```\n\n";
}

// The type table has to come first: it prints the section heading, and its "fields below" refers
// to what the second call writes.
void writeBeacons(std::ostream& out) {
    writeBeaconTypes(out);
    writeBeaconFields(out);
    writeBeaconExamples(out);
}

void writeAspects(std::ostream& out) {
    out << "## Signal aspects\n\n"
           "The host reports the aspect of the signal ahead as a number. "
           "Each gives the ATC four signal speeds (km/h): at the start of the current section, from its "
           "end, from the end of the next section (advance) and from the end of the one after (advance two). "
           "At each place the ATC takes the lower of signal and route speed (route speeds come from ATC "
           "section beacons).\n\n"
           "| Aspect | Start | End | Advance | Advance two |\n|---|---|---|---|---|\n";
    const auto row = [&](const std::string& name, const AspectSpeeds& a) {
        out << "| " << name << " | " << speedText(a.start) << " | " << speedText(a.end) << " | "
            << speedText(a.advance) << " | " << speedText(a.advanceTwo) << " |\n";
    };
    for (const AspectRow& r : kSignalAspects) {
        // Aspect 103 has two sets of speeds, so its row from the table is labelled as the one with
        // the ATO off and the set for an engaged ATO follows at once from kAspect103WithAto.
        row(std::to_string(r.aspect) + (r.aspect == 103 ? ", ATO off" : ""), r.speeds);
        if (r.aspect == 103) row("103, ATO engaged", kAspect103WithAto);
    }
    row("any other", kUnknownAspect);
    out << "\nNo start speed (aspect 101) holds the emergency brake under ATC; "
           "a start speed of 0 (aspect 102) keeps the train at a stand. "
           "For aspect 103 the ATO state counts at the moment the aspect arrives.\n\n";
}

/// One row per slot the plug-in names, with its meaning ("?" where the meanings miss one, which
/// the meanings test refuses).
template <size_t N>
void writeSlotRows(std::ostream& out, std::span<const NamedSlot> slots, const SlotMeaning (&meanings)[N]) {
    // The slots decide which rows appear and in what order. Meanings are matched by index rather
    // than by place, so the two tables may be ordered differently, and a meaning without a named
    // slot is not printed.
    for (const NamedSlot& slot : slots) {
        const SlotMeaning* m = findMeaning(meanings, slot.index);
        out << "| " << slot.index << " | `" << slot.name << "` | " << (m ? m->meaning : "?") << " | "
            << (m ? m->values : "?") << " |\n";
    }
}

void writeSlots(std::ostream& out) {
    // The slot count in this sentence is plain text and does not follow kSlotCount, unlike the
    // sound command values further down, which are printed from their constants.
    out << "## Panel slots\n\n"
           "The plug-in writes all 256 panel slots on every frame; a slot not listed here is always 0. "
           "Unless the table says otherwise a slot is 1 (lit) or 0 (dark).\n\n"
           "| Slot | Name | Indicator | Values |\n|---|---|---|---|\n";
    writeSlotRows(out, kPanelSlots, kPanelMeanings);
    out << "\n## Sound slots\n\n"
           "Each sound slot commands one sound. The plug-in writes these values:\n\n"
           "| Value | Command |\n|---|---|\n"
        << "| " << SOUND_CMD_PLAY_ONCE << " | start the sound once |\n"
        << "| " << SOUND_CMD_CONTINUOUS
        << " | sound continuously; written again on every frame for as long as the sound goes on |\n"
        << "| " << SOUND_CMD_STOP << " | silence the sound |\n"
        << "| " << SOUND_CMD_UNCHANGED << " | leave the sound as it is |\n\n"
        << "At the start of every frame a slot that held " << SOUND_CMD_CONTINUOUS << " becomes "
        << SOUND_CMD_STOP << " and every other slot " << SOUND_CMD_UNCHANGED
        << ", so a continuous sound stops on the first frame that does not write it again. "
           "Slots not listed here are never started.\n\n"
           "| Slot | Name | Sound | Commands |\n|---|---|---|---|\n";
    writeSlotRows(out, kSoundSlots, kSoundMeanings);
}

// Where the page comes from, said to its reader: it is the railcab it ships with, not a copy kept by
// hand. (A test holds the committed docs/reference.md to what this writes.)
void writeFooter(std::ostream& out) {
    // The leading line break gives the blank line that ends the sound table, whose last row closes
    // with a single one.
    out << "\nThis page is written by `railcab reference` from the plug-in's own tables, so it describes "
           "the railcab it came with; `railcab --version` says which one that is.\n";
}

}  // namespace

// Builds the whole page in memory and returns it as one Markdown string; writing it anywhere is
// left to the caller. Each writer appends its section to the same stream, and the order here must
// match the numbered contents in writeHeader. The sections share no state: each one that simulates
// the train sets up its own PluginState.
std::string renderReference() {
    std::ostringstream out;
    writeHeader(out);
    writeVehicleSpec(out);
    writeInitialize(out);
    writeKeys(out);
    writeBeacons(out);
    writeAspects(out);
    writeSlots(out);
    writeFooter(out);
    return out.str();
}

}  // namespace railcab::commands
