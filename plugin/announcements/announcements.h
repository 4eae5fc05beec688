// Passenger announcements: PA and radio lamps, station, origin and destination announcements.
#pragma once

#include "core/frame.h"

namespace railcab {

/// Fixed lengths of the train's own recordings, ms.
inline constexpr int32_t kDestinationAnnouncementLength = 2739;
inline constexpr int32_t kOriginAnnouncementLength = 2305;
/// The only destination a train is given (set when the cab is first switched on at the origin).
inline constexpr int32_t kDestination10 = 10;

void runAnnouncementStage(PluginState& s, Frame& f);

}  // namespace railcab
