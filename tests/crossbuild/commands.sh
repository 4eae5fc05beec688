#!/usr/bin/env bash
# Every subcommand of railcab.exe (under wine) against the Linux railcab: the same standard
# output, the same messages and the same exit status, byte for byte, for the help of each command,
# beacon encode and decode (and a refused argument), the reference and the version's form. The
# one line meant to differ, where --plugin looks by default, is set aside.
# usage: commands.sh OUTDIR WINEPREFIX LINUX_RAILCAB WINDOWS_BUILD_DIR...
set -uo pipefail
outdir=$1 prefix=$2 railcab=$3
shift 3
windirs=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
winerun=$here/../../cmake/wine-run.sh

# One command per line, its arguments split at spaces.
commands=(
    "--help"
    "sim --help"
    "check --help"
    "help check"
    "replay --help"
    "report --help"
    "beacon --help"
    "beacon encode --help"
    "beacon encode stopping-point --help"
    "beacon encode stopping-point --distance 120 --max-cars 6"
    "beacon encode atc-section --length 400 --start 70 --end 45 --advance 70"
    "beacon encode cctv"
    "beacon decode --help"
    "beacon decode 7 400704545"
    "beacon decode 6 abc"
    "reference --help"
    "reference"
    "sim"
)

for dir in "${windirs[@]}"; do
    [ -f "$dir/railcab.exe" ] || { echo "FAIL $dir has no railcab.exe: build it first"; exit 1; }
done
rm -rf "$outdir"
mkdir -p "$outdir"
"$winerun" "$prefix" cmd /c exit >/dev/null 2>&1 || true
WINEPREFIX=$(realpath -m "$prefix") wineserver -p 30 >/dev/null 2>&1 || true

# run TAG PROGRAM...: every command, each into OUTDIR/TAG.N (standard output, then the messages
# after a marker, then the exit status).
run() {
    local tag=$1
    shift
    local i=0
    for command in "${commands[@]}"; do
        read -r -a args <<<"$command"
        {
            "$@" "${args[@]}" 2>"$outdir/$tag.$i.err"
            echo "-- exit $?; messages:"
            cat "$outdir/$tag.$i.err"
        } | grep -v -- '^  --plugin TEXT' >"$outdir/$tag.$i"
        i=$((i + 1))
    done
}

run linux "$railcab"
for dir in "${windirs[@]}"; do
    run "$(basename "$dir")" "$winerun" "$prefix" "$dir/railcab.exe" &
done
wait

failed=0
for dir in "${windirs[@]}"; do
    tag=$(basename "$dir")
    for i in "${!commands[@]}"; do
        if ! cmp -s "$outdir/linux.$i" "$outdir/$tag.$i"; then
            echo "FAIL railcab ${commands[$i]}: $tag prints otherwise than linux (files in $outdir):"
            diff "$outdir/linux.$i" "$outdir/$tag.$i" | head -6 | cut -c1-200 | cat -A | sed 's/\$$//'
            failed=1
        fi
    done
    ((failed)) || echo "ok   ${#commands[@]} commands print the same on linux and $tag"
done
exit $failed
