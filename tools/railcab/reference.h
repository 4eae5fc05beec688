// The authors' reference: keys, beacons, signal aspects, panel and sound slots, from the plug-in.
#pragma once

#include <string>

namespace railcab::commands {

/// docs/reference.md as the plug-in now stands: every table comes from the plug-in's own
/// constants and tables, or from running its key handling.
std::string renderReference();

}  // namespace railcab::commands
