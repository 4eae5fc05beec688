// The call-replay driver: plays a plain-text sequence of host calls into a loaded plug-in and
// writes what every frame returned, so runs can be compared across builds and platforms.
//
// Sequence format, one host call per line; `#` starts a comment, blank lines are ignored, fields
// are separated by spaces or tabs:
//     spec <brakeNotches> <powerNotches> <cancelNotch> <mediumNotch> <cars>
//     init <mode>
//     power <n>          brake <n>          reverser <n>
//     keydown <k>        keyup <k>          horn <type>
//     dooropen           doorclose
//     signal <aspect>
//     beacon <type> <data>
//     frame <speed> <time>                    one Elapse call
//     frames <count> <speed> <time0> <dt>     count Elapse calls at time0, time0 + dt, ...
// Integers are int32 in decimal. Speeds are decimal (45.5, -0.5, 1e-3) or nan, inf, -inf, read
// with correct rounding to single precision, so every platform sees the same bits. Frame times
// of `frames` run on as the host's int32 millisecond clock does: past INT32_MAX they wrap.
//
// Output, one line per Elapse call, no floating-point value anywhere:
//     frame <n> time <t> handles <brake> <power> <reverser> <fourth> panel <slot>=<value>... sound
//     <slot>=<value>...
// `n` counts frames from 1; the panel list has every non-zero slot and the sound list every slot
// that is not 2 (leave unchanged), both in slot order. As a host does, the driver keeps both
// arrays between frames, starting from all 0.
#pragma once

#include <iosfwd>
#include <string>

#include "hostcall/plugin_library.h"

namespace railcab::replay {

/// Reads the whole sequence from `in` and checks every line before making any call. On a bad
/// line returns false with `error` naming it ("line 7: brake needs 1 number, got 2"), and makes
/// no call at all. Otherwise makes the calls on `plugin` in order, writes the frame lines to
/// `out` and returns true. All sixteen exports of `plugin` must be bound.
bool replay(std::istream& in, const hostcall::PluginExports& plugin, std::ostream& out, std::string& error);

/// The most frames one `frames` line may ask for.
inline constexpr long kMaxFramesPerLine = 10'000'000;

}  // namespace railcab::replay
