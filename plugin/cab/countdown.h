// The train-held lamp and the departure countdown lamps of a station stop.
#pragma once

#include "core/frame.h"

namespace railcab {

void runCountdownStage(PluginState& s, Frame& f);

}  // namespace railcab
