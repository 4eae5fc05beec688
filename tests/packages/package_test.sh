#!/usr/bin/env bash
# Builds a tree's release package with CPack, unpacks it into a new empty folder outside the build
# tree (under $TMPDIR or /tmp), and uses it there as its user would: from the unpacked folder, runs
# `railcab sim` on the example (railcab.exe under wine for a Windows package), then checks that
# the run loaded the plug-in of the package, wrote its outputs with the report's charts, and that
# the programs (and the DLL's version resource) name the same railcab. Nothing of the build tree
# is used after packing, so a package that reaches back into the build fails here.
# usage: package_test.sh TREE PACKDIR WINEPREFIX [ARCHIVE]
#   with ARCHIVE, that archive (made from TREE) is tested as it is, and nothing is packed anew
set -uo pipefail
tree=$(cd "$1" && pwd) packdir=$2 prefix=$3 archive=${4:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
winerun=$here/../../cmake/wine-run.sh
example=ato_two_stations

fail() {
    echo "FAIL $*"
    exit 1
}

# A release holds the report's chart library, so a tree built before `npm ci` is not packed: the
# test is skipped then, saying so (under CI, where nothing may be missing, cpack's refusal fails it).
if [ -z "$archive" ] && [ "${CI:-}" != true ] && [ ! -f "$here/../../tools/report/node_modules/uplot/dist/uPlot.iife.min.js" ]; then
    echo "SKIPPED: a release package needs the report's chart library: run \`npm ci --no-audit --no-fund\` in tools/report, then build again"
    exit 77
fi

rm -rf "$packdir"
mkdir -p "$packdir"
if [ -z "$archive" ]; then
    [ -f "$tree/CPackConfig.cmake" ] || fail "$tree has no CPackConfig.cmake: configure and build it first"
    cpack --config "$tree/CPackConfig.cmake" -B "$packdir" >"$packdir/cpack.log" 2>&1 ||
        { cat "$packdir/cpack.log"; fail "cpack could not build the package of $tree"; }
    shopt -s nullglob
    archives=("$packdir"/railcab-*.zip "$packdir"/railcab-*.tar.gz)
    ((${#archives[@]} == 1)) || fail "cpack made ${#archives[@]} archives in $packdir; expected one"
    archive=${archives[0]}
fi
archive=$(realpath "$archive")
name=$(basename "$archive")
name=${name%.zip}
name=${name%.tar.gz}
echo "package $(basename "$archive"): $(stat -c %s "$archive") bytes"

unpack=$(mktemp -d "${TMPDIR:-/tmp}/railcab-package.XXXXXX") || fail "cannot make a folder to unpack into"
trap 'rm -rf "$unpack"' EXIT
case "$unpack/" in "$tree"/*) fail "the folder to unpack into, $unpack, is inside the build tree" ;; esac
(cd "$unpack" && cmake -E tar xf "$archive") || fail "cannot unpack $archive"
top=$unpack/$name
[ "$(ls -A "$unpack")" = "$name" ] || fail "the archive does not hold just one folder $name: $(ls -A "$unpack")"

common=(README-first.txt LICENSE CHANGELOG.md docs/authors-guide.md docs/using-railcab.md docs/reference.md
    docs/scenario-reference.md docs/examples/two-station-line.toml examples/$example.toml)
case $name in
*-win32 | *-win64)
    windows=1
    expected=(railcab.dll railcab.exe railcab-recorder.dll railcab-recorder.txt "${common[@]}")
    ;;
*)
    windows=0
    expected=(librailcab.so railcab railcab-replay "${common[@]}")
    ;;
esac
for file in "${expected[@]}"; do
    [ -f "$top/$file" ] || fail "$name has no $file"
done

# run PROGRAM ARGS...: from the unpacked folder, under wine for a Windows program.
run() {
    if ((windows)); then
        (cd "$top" && "$winerun" "$prefix" "$@")
    else
        (cd "$top" && "./$@")
    fi
}

if ((windows)); then
    program=railcab.exe
    scenario="examples\\$example.toml"
else
    program=railcab
    scenario=examples/$example.toml
fi
version=$(run "$program" --version) || fail "$program --version exited with $?"
version=${version%$'\r'}
[[ $version == "railcab "[0-9]* ]] || fail "$program --version printed: $version"
version=${version#railcab }

# README-first.txt names every document of the package and every command of the program.
readme=$(tr -d '\r' <"$top/README-first.txt")
while IFS= read -r doc; do
    if ((windows)); then doc=${doc//\//\\}; fi
    [[ $readme == *"$doc"* ]] || fail "README-first.txt does not name $doc"
done < <(cd "$top" && find docs -type f | sort)
help=$(run "$program" --help) || fail "$program --help exited with $?"
commands=$(tr -d '\r' <<<"$help" | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "$program --help lists no commands: $help"
for command in $commands; do
    [[ $readme == *"$program $command"* ]] || fail "README-first.txt does not name $program $command"
done

out=$(run "$program" sim "$scenario" 2>"$packdir/sim.err") ||
    fail "$program sim $scenario exited with $?: $(cat "$packdir/sim.err")"
echo "$top\$ $program sim $scenario"
echo "$out"
[[ $out == *"stop Benten at 1800.0 m: stopped"* ]] || fail "$program sim did not report the stop at Benten"
outputs=$top/out/$example
for file in trace.csv summary.json report.html; do
    [ -f "$outputs/$file" ] || fail "$program sim did not write out/$example/$file in the unpacked folder"
done
[ -s "$packdir/sim.err" ] && fail "$program sim warned: $(cat "$packdir/sim.err")"

# The plug-in of the package, the one beside the program.
plugin=$(sed -nE 's/^  "plugin": "(.*)",$/\1/p' "$outputs/summary.json")
if ((windows)); then
    want="$(basename "$unpack")\\\\$name\\\\railcab.dll"
else
    want=$top/librailcab.so
fi
[[ $plugin == *"$want" ]] || fail "the run loaded $plugin, not the $want of the package"
grep -qF "\"railcab_version\": \"$version\"," "$outputs/summary.json" ||
    fail "summary.json does not name railcab $version"
grep -qF "<span id=\"railcab-version\">$version</span>" "$outputs/report.html" ||
    fail "the report's footer does not name railcab $version"
# The chart library is built into the program: the report carries it, and no warning of its absence.
grep -q "without its chart library" "$outputs/report.html" && fail "the report has no charts: $program was built without the chart library"
grep -q "uPlot" "$outputs/report.html" || fail "the report does not carry the chart library"

if ((windows)); then
    # The version resource of the packed DLL and program, which Explorer shows.
    windres=$(sed -n 's/^CMAKE_RC_COMPILER:FILEPATH=//p' "$tree/CMakeCache.txt")
    for file in railcab.dll railcab.exe railcab-recorder.dll; do
        rc=$("$windres" --input "$top/$file" --input-format=coff --output-format=rc 2>&1) ||
            fail "cannot read the resources of $file: $rc"
        for want in "VALUE \"ProductName\", \"railcab\"" "VALUE \"ProductVersion\", \"$version\"" \
            "VALUE \"OriginalFilename\", \"$file\""; do
            [[ $rc == *"$want"* ]] || fail "the version resource of the packed $file lacks $want"
        done
    done
    # The recorder of the package, between railcab.exe sim and the railcab.dll beside it: the same
    # run, its session in recordings\, and railcab.exe report drawing it.
    run railcab.exe sim "$scenario" --plugin railcab-recorder.dll --out recorded >/dev/null 2>&1 ||
        fail "railcab.exe sim through railcab-recorder.dll failed"
    cmp "$outputs/trace.csv" "$top/recorded/trace.csv" || fail "the run through the recorder differs"
    recording=$(cd "$top" && ls recordings/*.seq) || fail "the recorder left no recording in recordings\\"
    run railcab.exe report "$recording" --out session >/dev/null 2>&1 || fail "railcab.exe report $recording failed"
    [ -s "$top/session/report.html" ] || fail "railcab.exe report wrote no report.html"
    echo "ok   $name: railcab.exe ran the example from the unpacked folder with its railcab.dll (railcab $version), and through its recorder, whose recording it reported"
else
    # railcab-replay beside the same library, and a bin/ and lib/ layout.
    run railcab sim "$scenario" --out "$unpack/calls" --record "$unpack/calls.seq" >/dev/null 2>&1 ||
        fail "railcab sim --record failed"
    frames=$(run railcab-replay "$unpack/calls.seq" 2>&1 | grep -c '^frame ') || fail "railcab-replay played no frame"
    mkdir -p "$unpack/moved/bin" "$unpack/moved/lib"
    cp "$top/railcab" "$unpack/moved/bin/"
    cp "$top/librailcab.so" "$unpack/moved/lib/"
    "$unpack/moved/bin/railcab" sim "$top/$scenario" --out "$unpack/moved/out" >/dev/null 2>&1 ||
        fail "railcab in bin/ with librailcab.so in lib/ did not run"
    grep -qF "\"plugin\": \"$unpack/moved/lib/librailcab.so\"" "$unpack/moved/out/summary.json" ||
        fail "railcab in bin/ did not load the librailcab.so in ../lib"
    echo "ok   $name: railcab ran the example from the unpacked folder with its librailcab.so, railcab-replay" \
        "played its $frames frames, and railcab in bin/ found lib/librailcab.so (railcab $version)"
fi
