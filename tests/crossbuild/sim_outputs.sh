#!/usr/bin/env bash
# Runs `railcab sim` on every example scenario with the Linux tool and with railcab.exe of each
# Windows build (under wine, loading the railcab.dll beside it), and requires the same trace.csv,
# the same summary.json and the same printed summary from all of them. summary.json differs only
# where it names files (the scenario, the plug-in) and the railcab version, which may come from
# trees built at different commits: those fields are set aside, and the versions are shown.
# The examples are picked up when the test runs: examples/*.toml and docs/examples/*.toml.
# usage: sim_outputs.sh OUTDIR WINEPREFIX LINUX_RAILCAB SOURCE_DIR WINDOWS_BUILD_DIR...
#   each WINDOWS_BUILD_DIR holds railcab.exe beside its railcab.dll
set -uo pipefail
outdir=$1 prefix=$2 railcab=$3 srcdir=$4
shift 4
windirs=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
winerun=$here/../../cmake/wine-run.sh

shopt -s nullglob
examples=("$srcdir"/examples/*.toml "$srcdir"/docs/examples/*.toml)
if ((${#examples[@]} == 0)); then
    echo "FAIL no example scenarios in $srcdir/examples or $srcdir/docs/examples"
    exit 1
fi
if ((${#windirs[@]} == 0)); then
    echo "FAIL no Windows build tree to compare with (RAILCAB_CROSSBUILD_DIRS)"
    exit 1
fi
for dir in "${windirs[@]}"; do
    if [ ! -f "$dir/railcab.exe" ] || [ ! -f "$dir/railcab.dll" ]; then
        echo "FAIL $dir has no railcab.exe and railcab.dll: build it first"
        exit 1
    fi
done

# Every run starts in scenarios/ and names its scenario the same way, so the outputs differ by
# nothing but the platform.
rm -rf "$outdir"
mkdir -p "$outdir/scenarios"
names=()
for ex in "${examples[@]}"; do
    name=$(basename "$ex" .toml)
    if [ -e "$outdir/scenarios/$name.toml" ]; then
        echo "FAIL two examples are named $name.toml"
        exit 1
    fi
    cp "$ex" "$outdir/scenarios/$name.toml"
    names+=("$name")
done
cd "$outdir/scenarios" || exit 1

# One warm wine server for all the runs below instead of a start-up per program.
"$winerun" "$prefix" cmd /c exit >/dev/null 2>&1 || true
WINEPREFIX=$(realpath -m "$prefix") wineserver -p 30 >/dev/null 2>&1 || true

tags=()
for dir in "${windirs[@]}"; do
    tag=$(basename "$dir")
    tags+=("$tag")
    mkdir -p "../$tag"
    for name in "${names[@]}"; do
        (
            "$winerun" "$prefix" "$dir/railcab.exe" sim "$name.toml" --out "..\\$tag\\$name" \
                >"../$tag/$name.txt" 2>"../$tag/$name.err"
            echo $? >"../$tag/$name.rc"
        ) &
    done
done
mkdir -p ../linux
for name in "${names[@]}"; do
    "$railcab" sim "$name.toml" --out "../linux/$name" >"../linux/$name.txt" 2>"../linux/$name.err"
    echo $? >"../linux/$name.rc"
done
wait

# summary.json without the fields that name files or the railcab version; the printed summary
# without the lines after it that name the outputs' paths.
comparable() {  # platform name
    local run=../$1/$2
    sed -E 's/^(  "(scenario|plugin|railcab_version)": ).*,$/\1(set aside),/' "$run/summary.json" >"$run.summary"
    sed '/^$/,$d' "$run.txt" >"$run.printed"
}
version() { sed -nE 's/^  "railcab_version": "(.*)",$/\1/p' "../$1/$2/summary.json"; }

failed=0
for name in "${names[@]}"; do
    ok=1
    for platform in linux "${tags[@]}"; do
        if [ "$(cat "../$platform/$name.rc")" != 0 ] || [ ! -f "../$platform/$name/summary.json" ]; then
            echo "FAIL $name: railcab sim on $platform exited with $(cat "../$platform/$name.rc"):"
            head -5 "../$platform/$name.err"
            ok=0
            continue
        fi
        comparable "$platform" "$name"
    done
    ((ok)) || { failed=1; continue; }
    for tag in "${tags[@]}"; do
        for file in trace.csv .summary .printed; do
            if [ "$file" = trace.csv ]; then
                a=../linux/$name/trace.csv b=../$tag/$name/trace.csv
            else
                a=../linux/$name$file b=../$tag/$name$file
            fi
            if ! cmp -s "$a" "$b"; then
                echo "FAIL $name: $tag's ${file#.} differs from Linux's (first differences below; files in $outdir)"
                diff "$a" "$b" | head -6 | cut -c1-200
                ok=0
            fi
        done
        if [ "$(version linux "$name")" != "$(version "$tag" "$name")" ]; then
            echo "note $name: railcab $(version linux "$name") on linux, $(version "$tag" "$name") on $tag"
        fi
    done
    if ((ok)); then
        echo "ok   $name: trace.csv ($(($(wc -l <"../linux/$name/trace.csv") - 1)) frames), summary.json and the" \
            "printed summary identical on linux and ${tags[*]}"
    else
        failed=1
    fi
done
exit $failed
