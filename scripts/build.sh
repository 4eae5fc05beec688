#!/usr/bin/env bash
# The main job: builds railcab.dll for the simulator (32-bit Windows) with railcab.exe beside it,
# and librailcab.so for the Linux tools, and shows where the DLL is and that it exports all 32 names.
# usage: scripts/build.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"

step "dependencies"
"$root/scripts/install-deps.sh"

step "the report's chart library (npm ci in tools/report)"
(cd "$root/tools/report" && npm ci --no-audit --no-fund --loglevel=error)

step "railcab.dll and railcab.exe (32-bit Windows)"
configure win32
cmake --build "$build/win32" --target railcab railcab-replay railcab-cli

step "librailcab.so and the tools (Linux)"
configure linux
cmake --build "$build/linux" --target railcab railcab-replay railcab-cli

step "result"
dll=$build/win32/railcab.dll
echo "railcab.dll: $dll"
i686-w64-mingw32-objdump -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && NF==0 {on=0} on {print $NF}' >"$build/win32/exports.txt"
echo "exports ($(wc -l <"$build/win32/exports.txt") names):"
paste -d' ' - - <"$build/win32/exports.txt" | awk '{printf "  %-18s %s\n", $1, $2}'
echo "railcab.exe (the command line for Windows, beside the DLL it loads): $build/win32/railcab.exe"
echo "librailcab.so: $build/linux/plugin/librailcab.so"

step "railcab sim: the ATO example"
"$build/linux/tools/railcab/railcab" sim "$root/examples/ato_two_stations.toml" \
    --out "$build/linux/examples/ato_two_stations"
