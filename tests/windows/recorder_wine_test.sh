#!/usr/bin/env bash
# railcab-recorder.dll under wine, as a train loads it: between a host and railcab.dll it hands
# every call on and records the session; a replay of the recording gives the plug-in's outputs
# frame for frame as the host saw them; `railcab.exe sim` through it runs as without it; with a
# plug-in that is missing, not a DLL, of the other bitness or short of an export, it still loads,
# answers as a plug-in that does nothing, and says why in railcab-recorder.log; and a folder it
# cannot record in, a write the system refuses or a recording that vanishes stops the recording
# with one line there while the calls go on.
# usage: recorder_wine_test.sh WINE_RUN PREFIX BINDIR WORK EXAMPLE PARTIAL_DLL BITS
set -euo pipefail
wine_run=$1 prefix=$2 bin=$3 work=$4 example=$5 partial=$6 bits=$7
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work"
win() { bash "$wine_run" "$prefix" "$@"; }

# A fresh folder with the host programs, railcab.dll and the recorder beside each other.
setup() {
    rm -rf "$work/$1"
    mkdir -p "$work/$1"
    cp "$bin/railcab-replay.exe" "$bin/railcab-recorder.dll" "$work/$1/"
    [ "${2:-}" = without-plugin ] || cp "$bin/railcab.dll" "$work/$1/"
    cd "$work/$1"
}

# The host's calls: a train moving off and standing, a beacon with its signal and distance, and the
# host setting two of its own sound slots back between frames.
cat >"$work/session.seq" <<'SEQ'
spec 8 5 2 4 6
init 1
signal 110
frames 30 0 0 20 at 100
reverser 1
keydown 2
frame 0 600 at 100
keyup 2
keydown 6
frame 0 620 at 100
keyup 6
frames 60 0 640 20 at 100
sound 3=-10000 20=0
power 3
frame 1.5 1840 at 100.01
beacon 7 600707070 3 250.5
frame 3 1860 at 100.03
frames 80 0 1880 20 at 100.03
SEQ

echo "== the host cannot tell the recorder from the plug-in, and the recording replays the same"
setup record
win ./railcab-replay.exe ../session.seq >direct.txt
win ./railcab-replay.exe ../session.seq --plugin railcab-recorder.dll >via-recorder.txt
cmp direct.txt via-recorder.txt || fail "the host got other outputs through the recorder"
recordings=(recordings/*.seq)
[ ${#recordings[@]} -eq 1 ] || fail "expected one recording, got ${#recordings[@]}"
recording=${recordings[0]}
[[ $(basename "$recording") =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.seq$ ]] ||
    fail "the recording is not named from the date and time: $recording"
grep -q '^# recorded by railcab-recorder ' "$recording" || fail "no recorder version in the header"
grep -q '^# plug-in: .*railcab.dll, file version [0-9.]*, interface version 0x00020000$' "$recording" ||
    fail "no plug-in file and version in the header"
grep -q '^# date: ' "$recording" || fail "no date in the header"
grep -q "^sound 3=-10000 20=0$" "$recording" || fail "the host's own sound writes are not recorded"
grep -q '^beacon 7 600707070 3 250.5$' "$recording" || fail "the beacon's signal and distance are not recorded"
grep -q '^frames 30 0 0 20 at 100$' "$recording" || fail "the standing frames are not folded with their location"
win ./railcab-replay.exe "$recording" >replayed.txt
cmp direct.txt replayed.txt || fail "the replay of the recording differs from what the host got"
[ ! -e railcab-recorder.log ] || fail "a session that went well logged: $(cat railcab-recorder.log)"

echo "== the settings file names another plug-in and another folder"
setup settings
mv railcab.dll "other plug-in.dll"
printf '\xEF\xBB\xBF# a test\r\nplugin = other plug-in.dll\r\nrecordings = sessions\\today\r\n' >railcab-recorder.txt
win ./railcab-replay.exe ../session.seq --plugin railcab-recorder.dll >via-recorder.txt
cmp ../record/direct.txt via-recorder.txt || fail "the plug-in the settings name was not handed the calls"
ls sessions/today/*.seq >/dev/null || fail "no recording in the folder the settings name"
grep -q '^# plug-in: .*other plug-in.dll' sessions/today/*.seq || fail "the header does not name the plug-in"

# Each case: a folder set up to fail, and the one line the log must say. The recorder must answer
# as a plug-in that does nothing: the driver's handles (brake 2, power 3, reverser 1), and the
# host's panel and sound untouched (the host's fresh arrays of 0s).
printf 'power 3\nbrake 2\nreverser 1\nframe 0 0\nframe 0 20\n' >"$work/driver.seq"
nothing='^frame 2 time 20 handles 2 3 1 0 panel sound 0=0 1=0 2=0 3=0 '
other_machine=$([ "$bits" = 32 ] && echo '\x64\x86' || echo '\x4c\x01')
other_magic=$([ "$bits" = 32 ] && echo '\x0b\x02' || echo '\x0b\x01')
check_nothing() {
    local what=$1 logged=$2
    win ./railcab-replay.exe ../driver.seq --plugin railcab-recorder.dll >out.txt ||
        fail "$what: the host could not run the recorder"
    grep -q "$nothing" out.txt || fail "$what: not answered as a plug-in that does nothing: $(tail -1 out.txt | cut -c1-120)"
    [ "$(wc -l <railcab-recorder.log)" -eq 1 ] || fail "$what: the log is not one line: $(cat railcab-recorder.log)"
    grep -q "$logged" railcab-recorder.log || fail "$what: the log says $(cat railcab-recorder.log)"
    [ ! -d recordings ] || fail "$what: a session without a plug-in was recorded"
}

echo "== a missing plug-in"
setup missing without-plugin
check_nothing "missing" "cannot hand calls on: cannot load .*railcab.dll: there is no such file; the train runs on the driver's own handles"

echo "== a plug-in that is not a DLL"
setup not-a-dll without-plugin
echo "not a library" >railcab.dll
check_nothing "not a DLL" "cannot hand calls on: cannot load .*railcab.dll: it is neither"

echo "== a plug-in of the other bitness"
setup bitness without-plugin
{
    printf 'MZ'; head -c 58 /dev/zero; printf '\x40\x00\x00\x00'
    printf 'PE\x00\x00'"$other_machine"; head -c 16 /dev/zero; printf '\x22\x20'"$other_magic"
    head -c 400 /dev/zero
} >railcab.dll
check_nothing "other bitness" "it is a $([ "$bits" = 32 ] && echo 64 || echo 32)-bit Windows DLL"

echo "== a plug-in that lacks an export"
setup partial without-plugin
cp "$partial" railcab.dll
check_nothing "lacking an export" "the library does not export SetVehicleSpec"

echo "== the settings name the recorder itself"
setup itself
echo "plugin = railcab-recorder.dll" >railcab-recorder.txt
check_nothing "itself" "is the recorder itself"

echo "== a folder that cannot be made: no recording, the calls go on, one line"
setup unwritable
echo "recordings = railcab.dll\\sessions" >railcab-recorder.txt
win ./railcab-replay.exe ../session.seq --plugin railcab-recorder.dll >via-recorder.txt
cmp ../record/direct.txt via-recorder.txt || fail "unwritable: the calls did not go on to the plug-in"
[ "$(wc -l <railcab-recorder.log)" -eq 1 ] || fail "unwritable: the log is not one line: $(cat railcab-recorder.log)"
grep -q "cannot make a recording in .*; the calls go on to the plug-in unrecorded" railcab-recorder.log ||
    fail "unwritable: the log says $(cat railcab-recorder.log)"

# A long session at one speed: the recording is written out every second of host time, while the
# replay host prints two million frames (a few seconds under wine).
printf 'spec 8 5 2 4 6\ninit 1\nreverser 1\nframes 2000000 30 0 20 at 10\n' >"$work/long.seq"
# The wine server outlives each program, and is kept outside the limits set below.
WINEPREFIX=$(realpath -m "$prefix") wineserver -p 30 >/dev/null 2>&1 || true
win ./railcab-replay.exe ../session.seq >/dev/null

echo "== a recording the system refuses to write (a full disk; here a limit on file size)"
setup full
direct=$(win ./railcab-replay.exe ../long.seq | md5sum)
limited=$(
    trap '' XFSZ
    ulimit -f 16
    win ./railcab-replay.exe ../long.seq --plugin railcab-recorder.dll | md5sum
)
[ "$direct" = "$limited" ] || fail "full: the calls did not go on to the plug-in as before"
[ "$(wc -l <railcab-recorder.log)" -eq 1 ] || fail "full: the log is not one line: $(cat railcab-recorder.log)"
grep -q "the recording stopped: cannot write .*\.seq: " railcab-recorder.log || fail "full: the log says $(cat railcab-recorder.log)"

echo "== a recording that vanishes while the session runs"
setup vanish
win ./railcab-replay.exe ../long.seq --plugin railcab-recorder.dll | md5sum >vanish.md5 &
host=$!
for _ in $(seq 500); do
    ls recordings/*.seq >/dev/null 2>&1 && break
    sleep 0.01
done
rm recordings/*.seq || fail "vanish: no recording appeared to delete"
wait $host
[ "$(cat vanish.md5)" = "$direct" ] || fail "vanish: the calls did not go on to the plug-in as before"
[ "$(wc -l <railcab-recorder.log)" -eq 1 ] || fail "vanish: the log is not one line: $(cat railcab-recorder.log 2>&1)"
grep -q "the recording stopped: .*\.seq is gone (deleted or moved while the session ran)" railcab-recorder.log ||
    fail "vanish: the log says $(cat railcab-recorder.log)"

if [ -e "$bin/railcab.exe" ]; then
    echo "== railcab.exe sim through the recorder runs as without it; its recording replays and reports"
    setup sim
    cp "$bin/railcab.exe" "$example" .
    name=$(basename "$example")
    win ./railcab.exe sim "$name" --out direct --record direct.seq >/dev/null
    win ./railcab.exe sim "$name" --plugin railcab-recorder.dll --out via --record via.seq >/dev/null
    cmp direct/trace.csv via/trace.csv || fail "sim: another trace through the recorder"
    cmp direct.seq via.seq || fail "sim: other host calls through the recorder"
    recording=$(ls recordings/*.seq)
    grep -q ' at [0-9]' "$recording" || fail "sim: the frames carry no location"
    win ./railcab.exe replay direct.seq >direct-frames.txt
    win ./railcab.exe replay "$recording" >recorded-frames.txt
    cmp direct-frames.txt recorded-frames.txt || fail "sim: the recording does not replay to the run's frames"
    win ./railcab.exe report "$recording" --out report >/dev/null
    for f in trace.csv summary.json report.html; do
        [ -s "report/$f" ] || fail "sim: railcab report wrote no $f"
    done
fi
echo "recorder: every case held"
