// The scenario file reference: every key of every table, from the scenario reader's own key tables.
#pragma once

#include <string>

namespace railcab::commands {

/// docs/scenario-reference.md as the reader now stands: each table's keys with type, unit, default,
/// range and meaning, the beacon kinds and their fields, and the key names of [[driver]].
std::string renderScenarioReference();

}  // namespace railcab::commands
