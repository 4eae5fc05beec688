// The call-replay driver: plays a call sequence (the format is tools/calls/calls.h's) into a
// loaded plug-in and writes what every frame returned, so runs can be compared across builds and
// platforms.
//
// Output, one line per Elapse call, no floating-point value anywhere:
//     frame <n> time <t> handles <brake> <power> <reverser> <fourth> panel <slot>=<value>... sound
//     <slot>=<value>...
// for example
//     frame 3 time 1200 handles 3 0 1 0 panel 21=1 23=1 99=1 sound 1=0 20=0
// `n` counts frames from 1; the handles are the returned brake, power, reverser and fourth field;
// the panel list has every non-zero slot and the sound list every slot that is not 2 (leave
// unchanged), both in slot order. As a host does, the driver keeps both arrays between frames,
// starting from all 0 (so the first frame silences every sound slot: 0=-10000 1=-10000 ...).
#pragma once

#include <iosfwd>
#include <string>

#include "hostcall/plugin_library.h"

namespace railcab::replay {

/// Reads the whole sequence from `in` and checks every line before making any call. On a bad
/// line returns false with `error` naming it ("line 7: brake needs 1 field, got 2"), and makes
/// no call at all. Otherwise makes the calls on `plugin` in order, writes the frame lines to
/// `out` and returns true. All sixteen exports of `plugin` must be bound.
bool replay(std::istream& in, const hostcall::PluginExports& plugin, std::ostream& out, std::string& error);

}  // namespace railcab::replay
