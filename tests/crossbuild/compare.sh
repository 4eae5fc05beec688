#!/usr/bin/env bash
# Plays every call sequence through the Linux library and through each Windows build (under
# wine) and requires byte-identical output. Sequences are picked up when the test runs, so a new
# tests/sequences/*.seq needs no build change.
# usage: compare.sh SEQDIR OUTDIR WINEPREFIX LINUX_REPLAY LINUX_PLUGIN [WINDOWS_BUILD_DIR...]
#   each WINDOWS_BUILD_DIR holds railcab-replay.exe beside its railcab.dll
set -uo pipefail
seqdir=$1 outdir=$2 prefix=$3 replay=$4 plugin=$5
shift 5
windirs=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
winerun=$here/../../cmake/wine-run.sh

shopt -s nullglob
seqs=("$seqdir"/*.seq)
if ((${#seqs[@]} == 0)); then
    echo "FAIL no sequences in $seqdir"
    exit 1
fi
rm -rf "$outdir"
mkdir -p "$outdir"
for dir in "${windirs[@]}"; do
    if [ ! -f "$dir/railcab-replay.exe" ] || [ ! -f "$dir/railcab.dll" ]; then
        echo "FAIL $dir has no railcab-replay.exe and railcab.dll: build it first"
        exit 1
    fi
done

# One warm wine server for all the runs below instead of a start-up per program.
if ((${#windirs[@]} > 0)); then
    "$winerun" "$prefix" cmd /c exit >/dev/null 2>&1 || true
    WINEPREFIX=$(realpath -m "$prefix") wineserver -p 30 >/dev/null 2>&1 || true
fi

run_windows() {  # seq dir out
    "$winerun" "$prefix" "$2/railcab-replay.exe" "$1" >"$3" 2>"$3.err"
    local rc=$?
    # The replay never stops without saying why; a silent failure is wine itself, which under a
    # heavily loaded machine now and then fails to start a program. That gets one more try.
    if [ "$rc" != 0 ] && [ ! -s "$3.err" ]; then
        echo "wine stopped silently with status $rc; tried again" >"$3.retried"
        "$winerun" "$prefix" "$2/railcab-replay.exe" "$1" >"$3" 2>"$3.err"
        rc=$?
    fi
    echo $rc >"$3.rc"
}

failed=0
for seq in "${seqs[@]}"; do
    name=$(basename "$seq" .seq)
    if ! "$replay" "$seq" --plugin "$plugin" >"$outdir/$name.linux.txt" 2>"$outdir/$name.linux.err"; then
        echo "FAIL $name: the Linux replay stopped: $(head -3 "$outdir/$name.linux.err")"
        failed=1
        continue
    fi
    for dir in "${windirs[@]}"; do
        run_windows "$seq" "$dir" "$outdir/$name.$(basename "$dir").txt" &
    done
    wait
    for dir in "${windirs[@]}"; do
        tag=$(basename "$dir")
        out=$outdir/$name.$tag.txt
        [ -f "$out.retried" ] && echo "note $name: $tag: $(cat "$out.retried")"
        if [ "$(cat "$out.rc")" != 0 ]; then
            echo "FAIL $name: the $tag replay stopped with status $(cat "$out.rc"): $(head -3 "$out.err")"
            failed=1
        elif ! cmp -s "$outdir/$name.linux.txt" "$out"; then
            echo "FAIL $name: $tag output differs from Linux (first differences below; files in $outdir)"
            diff "$outdir/$name.linux.txt" "$out" | head -6 | cut -c1-200
            failed=1
        fi
    done
    if ((failed == 0)); then
        if ((${#windirs[@]} == 0)); then
            echo "ok   $name: $(wc -l <"$outdir/$name.linux.txt") frames played on linux (no Windows build to compare)"
        else
            echo "ok   $name: $(wc -l <"$outdir/$name.linux.txt") frames identical on linux and $(for d in "${windirs[@]}"; do printf '%s ' "$(basename "$d")"; done)"
        fi
    fi
done
exit $failed
