// Numbers and text the way every output of a run writes them: the run's own warnings, the
// terminal, summary.json, the trace and the report.
#pragma once

#include <string>

namespace railcab::sim {

/// A number with a fixed count of decimals, the way every output shows it: rounded to nearest
/// from its exact value, and a negative that rounds to zero shown as zero.
std::string fixed(double value, int decimals);
/// The same, appended to `out` (no allocation of its own).
void appendFixed(std::string& out, double value, int decimals);
/// The most decimals `fixed` gives, and the most characters it writes.
inline constexpr int kFixedMaxDecimals = 20;
inline constexpr int kFixedMaxChars = 309 + 2 + kFixedMaxDecimals;

/// A figure only a scenario gives (a stop's tolerance): `fixed`, or for NaN "not known" in text
/// and null in JSON, as in the report of a recorded session.
std::string knownFixed(double value, int decimals);
std::string knownJson(double value, int decimals);

/// Text made safe inside a JSON string (quotes, controls, and < > & so the text can sit in a page).
std::string jsonString(const std::string& text);

}  // namespace railcab::sim
