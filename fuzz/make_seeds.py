#!/usr/bin/env python3
"""Writes the seed inputs of host_calls_fuzz: a few short runs of a train in the fuzz target's
byte format (see host_calls_fuzz.cpp), so that fuzzing starts from journeys that reach the ATO,
TASC, the countdown and the announcements instead of from random bytes; and the made seeds of
scenario_fuzz: files that nest too deep (a dotted key, a table header, arrays, inline tables) and
strings that hold control characters, which the reader must turn down with a fault.
usage: fuzz/make_seeds.py [OUTDIR [SCENARIO_OUTDIR]]
       (default: fuzz/corpus/host_calls_fuzz and fuzz/corpus/scenario_fuzz)"""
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


TRAIN = ('[train]\nbrake_notches = 8\npower_notches = 5\npower_acceleration = [0.8, 1.5, 2.2, 2.8, 3.3]\n'
         'brake_deceleration = [0.2, 0.8, 1.3, 1.8, 2.3, 2.8, 3.3, 3.8]\nemergency_deceleration = 4.5\n')


def scenario_seeds():
    """Files just past the reader's nesting limit (64) and strings with control characters. The
    seeds stay small; the tests try the 40000-part key and the 50000-level header themselves."""
    deep = 80
    return {
        'too_deep_dotted_key.toml': TRAIN + '.'.join(['a'] * deep) + ' = 1\n',
        'too_deep_table_header.toml': TRAIN + '[' + '.'.join(['t'] * deep) + ']\nx = 1\n',
        'too_deep_array_of_tables.toml': TRAIN + '[[' + '.'.join(['"q"'] * deep) + ']]\n',
        'too_deep_arrays.toml': TRAIN + 'x = ' + '[' * deep + ']' * deep + '\n',
        'too_deep_inline_tables.toml': TRAIN + 'x = ' + '{ a = ' * deep + '1' + ' }' * deep + '\n',
        'deep_brackets_in_strings.toml': 'title = "' + '[{' * deep + '"\n# ' + '[' * deep + '\n' + TRAIN,
        'control_in_stop_name.toml': TRAIN + '[[route.stop]]\nname = "\\u001b[31mA"\nat = 10\n',
        'nul_in_title.toml': 'title = "x\\u0000"\n' + TRAIN,
        'raw_nul_in_string.toml': TRAIN + 'description = "a\0b"\n',
        # Beacons as rows beside beacon tables, at one position, with rows the reader refuses.
        'beacon_rows.toml': TRAIN + '[route]\nbeacons = [\n  [0, 7, 500808070],\n  [5.5, 2, 0],\n  [5.5, "7", 1],\n'
                            '  [9],\n  [1e9, 7, 1],\n  [10, 7, 99999999999],\n  {at = 1},\n]\n\n'
                            '[[route.beacon]]\nat = 5.5\ntype = 2\ndata = 1\n',
        # Rows of plain numbers, which the reader scans itself, in every layout the scan takes.
        'beacon_rows_scanned.toml': TRAIN + '[ route ]\nbeacons = [ # made by a script\r\n\t[0,7,500808070,],\r\n'
                                    '  [ +5.5 , 6 , 6080150 ] , # a stop\r\n  [1e3, -0, 3000000000],\n'
                                    '  [12.25, 1, 1]] # end\nnext = 1\n',
        # A fault before the rows and bytes that are not UTF-8 after them: the fault named must be
        # the first one, whether the rows were scanned or parsed.
        'beacon_rows_then_bad_utf8.toml': b'[\n[route\nbeacons= [[0, 7,5]\n ]\xe7\xa4p',
    }


def main():
    here = os.path.dirname(__file__)
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'corpus', 'host_calls_fuzz')
    os.makedirs(out, exist_ok=True)
    seeds = {'ato_run': ato_run(), 'manual_countdown': manual_countdown(), 'announcements': announcements(),
             'bad_input': bad_input(), 'ato_then_bad_input': ato_run() + bad_input()}
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)
    scenario_out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, 'corpus', 'scenario_fuzz')
    os.makedirs(scenario_out, exist_ok=True)
    for name, text in scenario_seeds().items():
        with open(os.path.join(scenario_out, name), 'wb') as f:
            f.write(text if isinstance(text, bytes) else text.encode('utf-8'))


if __name__ == '__main__':
    main()
