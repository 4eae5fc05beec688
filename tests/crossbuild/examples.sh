#!/usr/bin/env bash
# Records every example scenario of `railcab sim` as a call sequence and holds the Linux library
# and the Windows builds to byte-identical output on each, as compare.sh does for tests/sequences.
# The recordings are made when the test runs, so they follow the examples as they change.
# usage: examples.sh EXAMPLEDIR OUTDIR RAILCAB WINEPREFIX LINUX_REPLAY LINUX_PLUGIN [WINDOWS_BUILD_DIR...]
set -uo pipefail
exdir=$1 outdir=$2 railcab=$3
shift 3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

shopt -s nullglob
examples=("$exdir"/*.toml)
if ((${#examples[@]} == 0)); then
    echo "FAIL no example scenarios in $exdir"
    exit 1
fi
rm -rf "$outdir"
mkdir -p "$outdir/seq" "$outdir/sim"
for ex in "${examples[@]}"; do
    name=$(basename "$ex" .toml)
    if ! "$railcab" sim "$ex" --out "$outdir/sim/$name" --record "$outdir/seq/$name.seq" \
        >"$outdir/sim/$name.log" 2>&1; then
        echo "FAIL $name: railcab sim stopped:"
        tail -5 "$outdir/sim/$name.log"
        exit 1
    fi
done
exec "$here/compare.sh" "$outdir/seq" "$outdir/compare" "$@"
