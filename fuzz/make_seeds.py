#!/usr/bin/env python3
"""Writes the seed inputs of host_calls_fuzz: a few short runs of a train in the fuzz target's
byte format (see host_calls_fuzz.cpp), so that fuzzing starts from journeys that reach the ATO,
TASC, the countdown and the announcements instead of from random bytes.
usage: fuzz/make_seeds.py [OUTDIR]   (default: fuzz/corpus/host_calls_fuzz)"""
import os
import struct
import sys

(SPEC, INIT, POWER, BRAKE, REVERSER, KEYDOWN, KEYUP, HORN, DOOROPEN, DOORCLOSE, SIGNAL, BEACON,
 FRAME, FRAMES, HOST_SOUND) = range(15)


def i32(v):
    if -16 <= v < 0xE0 - 16:
        return bytes([v + 16])
    return bytes([0xF0]) + struct.pack('<i', v)


def spd(v):
    """A speed on the 0.5 km/h grid between -10 and 93.5, or a special float by name."""
    special = {'nan': 0, 'inf': 1, '-inf': 2, 'denorm': 3, '-denorm': 4, 'max': 5, '-max': 6, '-0': 7}
    if isinstance(v, str):
        return bytes([0xD0 + special[v]])
    return bytes([int(round((v + 10.0) * 2))])


def op(code, *args):
    return bytes([code]) + b''.join(args)


def frames(n, speed, dt=20):
    out = b''
    while n > 0:
        k = min(n, 64)
        out += op(FRAMES, bytes([k - 1]), spd(speed), bytes([dt]))
        n -= k
    return out


def key(k, hold_frames=1, speed=0.0):
    return op(KEYDOWN, i32(k)) + frames(hold_frames, speed) + op(KEYUP, i32(k))


def cab_up(mode=1):
    """Vehicle spec, Initialize, master switch in, selector to cab on and then ATC."""
    return (op(SPEC, i32(8), i32(5), i32(2), i32(4), i32(8)) + op(INIT, i32(mode)) + frames(2, 0) +
            key(2) + key(6) + key(6) + op(REVERSER, i32(1)) + op(BRAKE, i32(8)) + key(0))


def ato_run():
    s = cab_up()
    s += op(BEACON, i32(7), i32(0), i32(0), i32(500808070))  # 500 m section, 80/80/70 km/h
    s += op(SIGNAL, i32(107))
    s += key(6)  # ATC -> ATO
    s += op(KEYDOWN, i32(10)) + op(KEYDOWN, i32(13)) + frames(130, 0) + op(KEYUP, i32(10)) + op(KEYUP, i32(13))
    s += frames(200, 20) + frames(200, 45)
    s += op(BEACON, i32(6), i32(0), i32(0), i32(1100300))  # stopping point 300 m ahead, 1-10 cars
    s += frames(300, 40) + frames(300, 20) + frames(200, 5) + frames(60, 0)
    s += op(DOOROPEN) + frames(300, 0) + op(DOORCLOSE) + frames(20, 0)
    return s


def manual_countdown():
    s = cab_up()
    s += op(BEACON, i32(2), i32(0), i32(0), i32(1))  # countdown at this station
    s += op(BEACON, i32(9), i32(0), i32(0), i32(200000 + 8000))  # station announcement, 8 s
    s += op(BRAKE, i32(0)) + op(POWER, i32(3)) + frames(100, 30) + op(POWER, i32(0)) + op(BRAKE, i32(4))
    s += frames(100, 10) + frames(20, 0)
    s += op(DOOROPEN) + frames(1200, 0) + op(DOORCLOSE) + frames(50, 0)
    return s


def announcements():
    s = cab_up()
    s += op(BEACON, i32(9), i32(0), i32(0), i32(100000 + 6000))  # automatic announcement
    s += op(BEACON, i32(9), i32(0), i32(0), i32(300000 + 3000))  # radio message
    s += frames(200, 25) + key(9) + frames(50, 25) + key(9)
    s += op(BEACON, i32(2), i32(0), i32(0), i32(0))  # left the origin
    s += op(DOOROPEN) + frames(400, 0) + op(DOORCLOSE) + frames(400, 30)
    s += op(BEACON, i32(8), i32(0), i32(0), i32(1)) + op(HORN, i32(0)) + frames(5, 30)
    s += op(BEACON, i32(3), i32(0), i32(0), i32(0)) + frames(50, 20) + op(BEACON, i32(3), i32(0), i32(0), i32(1))
    s += op(BEACON, i32(1), i32(0), i32(0), i32(2)) + key(11) + key(12) + frames(600, 20)
    return s


def bad_input():
    s = op(SPEC, i32(-2**31), i32(2**31 - 1), i32(-1), i32(0), i32(-2**31)) + op(INIT, i32(2**31 - 1))
    s += op(POWER, i32(2**31 - 1)) + op(BRAKE, i32(-2**31)) + op(REVERSER, i32(-1))
    for v in ('nan', 'inf', '-inf', 'denorm', '-denorm', 'max', '-max', '-0'):
        s += op(FRAME, spd(v), bytes([0x10]))
    s += op(FRAME, spd(0), bytes([0x91]))  # clock at INT32_MAX
    s += op(FRAME, spd(10), bytes([0x20]))  # ... and wrapping past it
    s += op(FRAME, spd(10), bytes([0x85]))  # 5 s back
    s += op(FRAME, spd(10), bytes([0x92]))  # INT32_MIN
    s += op(BEACON, i32(7), i32(0), i32(0), i32(2**31 - 1)) + op(BEACON, i32(6), i32(0), i32(0), i32(-2**31))
    s += op(SIGNAL, i32(-2**31)) + op(KEYDOWN, i32(2**31 - 1)) + op(HOST_SOUND, bytes([4]), i32(12345))
    s += frames(10, 'nan') + frames(10, -10)
    return s


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus', 'host_calls_fuzz')
    os.makedirs(out, exist_ok=True)
    seeds = {'ato_run': ato_run(), 'manual_countdown': manual_countdown(), 'announcements': announcements(),
             'bad_input': bad_input(), 'ato_then_bad_input': ato_run() + bad_input()}
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
