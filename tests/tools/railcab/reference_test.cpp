// The authors' reference: kept in step with the plug-in, and built from its own tables.
#include "railcab/reference.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cab/doors.h"
#include "cab/keys.h"
#include "core/constants.h"
#include "core/state.h"
#include "protection/atc_profile.h"
#include "protection/modes.h"

namespace railcab::commands {
namespace {

// Matches a plain substring anywhere in the text, so a part that stops before a cell's closing bar
// also matches a longer cell.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Reference, CommittedFileIsWhatTheToolWritesNow) {
    // Binary mode, so the bytes on disk are compared without any line-ending translation.
    std::ifstream file(RAILCAB_SOURCE_DIR "/docs/reference.md", std::ios::binary);
    ASSERT_TRUE(file) << "docs/reference.md is missing: run `railcab reference --out docs/reference.md`";
    std::stringstream committed;
    committed << file.rdbuf();
    // Comparing inside EXPECT_TRUE keeps a mismatch to the message below; EXPECT_EQ would print
    // the two documents as well.
    EXPECT_TRUE(committed.str() == renderReference())
        << "docs/reference.md is out of date: run `railcab reference --out docs/reference.md` and commit it";
}

TEST(Reference, ListsEverySlotUnderItsIndexAndName) {
    const std::string text = renderReference();
    for (const NamedSlot& s : kPanelSlots) {
        // Index and name must be neighbouring cells of one row, so a slot listed under another's
        // index fails.
        EXPECT_TRUE(contains(text, "| " + std::to_string(s.index) + " | `" + s.name + "` |")) << s.name;
    }
    for (const NamedSlot& s : kSoundSlots) {
        EXPECT_TRUE(contains(text, "| " + std::to_string(s.index) + " | `" + s.name + "` |")) << s.name;
    }
}

TEST(Reference, GivesEveryAspectItsAtcSpeeds) {
    const std::string text = renderReference();
    EXPECT_TRUE(contains(text, "| 110 | 99 | 99 | 99 | 99 |"));
    EXPECT_TRUE(contains(text, "| 103, ATO off | 25 | 25 | 0 | none |"));
    EXPECT_TRUE(contains(text, "| 103, ATO engaged | 25 | 0 | none | none |"));
    // The pattern has no closing bar because an aspect's cell may go on, as in "| 103, ATO off |".
    for (const AspectRow& r : kSignalAspects)
        EXPECT_TRUE(contains(text, "| " + std::to_string(r.aspect))) << r.aspect;
}

TEST(Reference, StepsTheCabThroughItsPositionsAsTheKeysDo) {
    const std::string text = renderReference();
    // After the position come three moves. The second column climbs from Master in to ATO and the
    // third steps back down, but it stops at Master in: only the first column leads to and from
    // Off.
    EXPECT_TRUE(contains(text, "| Off | Master in; `SOUND_KEYIN` | stays | stays |"));
    EXPECT_TRUE(contains(
        text,
        "| Master in | Off; `SOUND_KEYIN` | Cab on; `SOUND_SELECTOR`, `SOUND_ENERGISEDOORS` | stays |"));
    EXPECT_TRUE(contains(text, "| Cab on | stays | ATC; `SOUND_ON` | Master in; `SOUND_SELECTOR` |"));
    EXPECT_TRUE(contains(text, "| ATC | stays | ATO; `SOUND_SELECTOR` | Cab on; `SOUND_ON` |"));
    EXPECT_TRUE(contains(text, "| ATO | stays | stays | ATC; `SOUND_SELECTOR` |"));
}

TEST(Reference, WhatItSaysOfAStartUnderAtsSnHolds) {
    // "Under ATS-SN the mode selector does not move; the first door opening with ATC switched on
    // puts ATC in charge."
    ASSERT_TRUE(contains(renderReference(), "Under ATS-SN the mode selector does not move"));
    PluginState s;
    initialize(s, 0);
    keyDown(s, KEY_MASTER_SWITCH);
    // Both keys act on the same state, so the second press starts from whatever the first left.
    for (const int32_t key : {KEY_MODE_UP, KEY_MODE_DOWN}) {
        keyDown(s, key);
        EXPECT_EQ(s.trainSystem, SYSTEM_ATS_SN) << "key " << key;
        EXPECT_EQ(s.CABState, CAB_OFF) << "key " << key;
    }
    // The master switch is still in from above, which is what lets this first opening hand over to
    // ATC.
    doorOpen(s);
    EXPECT_EQ(s.trainSystem, SYSTEM_ATC);
}

}  // namespace
}  // namespace railcab::commands
