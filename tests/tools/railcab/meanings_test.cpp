// Every slot, key and vehicle-spec field the train has is explained to authors, and nothing else is.
#include "railcab/meanings.h"

#include <gtest/gtest.h>

#include <set>

namespace railcab::commands {
namespace {

// Checks the tables that explain slots, keys and vehicle-spec fields against the definitions they
// describe. `expectSameSlots` compares in both directions: it collects the train's indexes, walks
// the meanings to catch duplicates, strangers and empty texts, then walks the slots to catch those
// left unexplained. Both tables come in as array references, so their lengths are deduced and may
// differ.
template <size_t N, size_t M>
void expectSameSlots(const NamedSlot (&slots)[N], const SlotMeaning (&meanings)[M], const char* family) {
    std::set<int> named;
    for (const NamedSlot& s : slots)
        named.insert(s.index);
    std::set<int> explained;
    for (const SlotMeaning& m : meanings) {
        // `insert` reports false when the index is already in the set, which is how a second
        // explanation is noticed.
        EXPECT_TRUE(explained.insert(m.index).second) << family << " slot " << m.index << " explained twice";
        EXPECT_TRUE(named.count(m.index))
            << family << " slot " << m.index << " is explained but the train has none";
        EXPECT_NE(*m.meaning, '\0') << family << " slot " << m.index;
        EXPECT_NE(*m.values, '\0') << family << " slot " << m.index;
    }
    for (const NamedSlot& s : slots)
        EXPECT_TRUE(explained.count(s.index)) << s.name << " has no meaning written";
}

TEST(SlotMeanings, EveryPanelSlotOfTheTrainIsExplainedOnce) {
    expectSameSlots(kPanelSlots, kPanelMeanings, "panel");
}

TEST(SlotMeanings, EverySoundSlotOfTheTrainIsExplainedOnce) {
    expectSameSlots(kSoundSlots, kSoundMeanings, "sound");
}

TEST(KeyMeanings, EveryKeyWithAFunctionIsExplainedOnce) {
    constexpr int32_t kKeys[] = {KEY_CONTROLLER,  KEY_MASTER_SWITCH, KEY_MODE_DOWN, KEY_MODE_UP,    KEY_PA,
                                 KEY_ATO_START_1, KEY_AC_SWITCH,     KEY_CAB_LIGHT, KEY_ATO_START_2};
    // A multiset keeps repeats. Equal sizes together with a count of one for each listed key rule
    // out missing, doubled and extra entries.
    std::multiset<int32_t> explained;
    for (const KeyMeaning& k : kKeyMeanings)
        explained.insert(k.code);
    EXPECT_EQ(explained.size(), std::size(kKeys));
    for (const int32_t key : kKeys)
        EXPECT_EQ(explained.count(key), 1u) << "key " << key;
}

// Expects the entries in record order at offsets 0, 4, 8 and so on. The final sum must equal the
// size of the record, so an entry missing at the end fails too.
TEST(VehicleSpecMeanings, CoverEveryFieldOfTheRecord) {
    size_t bytes = 0;
    for (const SpecFieldMeaning& f : kVehicleSpecMeanings) {
        EXPECT_EQ(f.offset, bytes) << f.name;
        bytes += sizeof(int32_t);
    }
    EXPECT_EQ(bytes, sizeof(VehicleSpec));
}

}  // namespace
}  // namespace railcab::commands
