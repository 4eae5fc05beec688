// The version of railcab that a program was built from, as every program and output shows it.
#pragma once

namespace railcab {

/// "1.0.0" on a release, "1.0.0+3-g0d73d60-dirty" between releases (git describe).
extern const char kVersion[];

}  // namespace railcab
