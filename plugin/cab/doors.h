// The doors opening and closing at a station stop.
#pragma once

#include "core/state.h"

namespace railcab {

void doorOpen(PluginState& s);
void doorClose(PluginState& s);

}  // namespace railcab
