// The driver's keys and the horn.
#pragma once

#include <cstdint>

#include "core/state.h"

namespace railcab {

// Key codes the cab uses.
inline constexpr int32_t KEY_CONTROLLER = 0;
inline constexpr int32_t KEY_MASTER_SWITCH = 2;
inline constexpr int32_t KEY_MODE_DOWN = 5;
inline constexpr int32_t KEY_MODE_UP = 6;
inline constexpr int32_t KEY_PA = 9;
inline constexpr int32_t KEY_ATO_START_1 = 10;
inline constexpr int32_t KEY_AC_SWITCH = 11;
inline constexpr int32_t KEY_CAB_LIGHT = 12;
inline constexpr int32_t KEY_ATO_START_2 = 13;

// Why the first ATO start button does nothing, the first reason that applies; the tools name it
// when a start does not complete.
inline constexpr int32_t ATO_START_ACCEPTED = 0;
inline constexpr int32_t ATO_START_NOT_IDLE = 1;       ///< the ATO is not engaged and idle
inline constexpr int32_t ATO_START_DOORS_OPEN = 2;     ///< the doors are open
inline constexpr int32_t ATO_START_NOT_PERMITTED = 3;  ///< an ATO permission beacon withdrew the ATO
inline constexpr int32_t ATO_START_LOW_ADVANCE = 4;    ///< the ATC advance speed is kAtoStartAdvance or less
inline constexpr int32_t ATO_START_UNDER_WAY = 5;      ///< a start is already under way

/// km/h: the ATO starts only where the ATC advance speed is above this.
inline constexpr float kAtoStartAdvance = 15.0f;

/// What the first start button would make of the cab as it stands.
int32_t atoStartRefusal(const PluginState& s);

void keyDown(PluginState& s, int32_t key);
void keyUp(PluginState& s, int32_t key);
void hornBlow(PluginState& s, int32_t hornType);

}  // namespace railcab
