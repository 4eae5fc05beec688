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

void keyDown(PluginState& s, int32_t key);
void keyUp(PluginState& s, int32_t key);
void hornBlow(PluginState& s, int32_t hornType);

}  // namespace railcab
