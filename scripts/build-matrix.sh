#!/usr/bin/env bash
# Builds what a user may try: every configure preset in Debug, RelWithDebInfo and Release, with
# warnings as errors, each in a tree of its own (build/matrix-PRESET-TYPE), every target. Builds
# only; the tests run in scripts/test.sh. Prints one line per build with its time; exits non-zero
# if any build failed (the log of each is build/matrix-PRESET-TYPE.log).
# usage: scripts/build-matrix.sh [PRESET...]    (default: every preset)
#        RAILCAB_MATRIX_TYPES="Debug Release" scripts/build-matrix.sh linux
set -uo pipefail
source "$(dirname "$0")/common.sh"
presets=("$@")
((${#presets[@]} > 0)) || presets=(linux linux-asan win32 win64 fuzz bench)
read -r -a types <<<"${RAILCAB_MATRIX_TYPES:-Debug RelWithDebInfo Release}"
jobs=${RAILCAB_JOBS:-6}
failed=()

# The report's chart library: without it the tools build all the same, with a warning.
if [[ ! -d $root/tools/report/node_modules ]]; then
    (cd "$root/tools/report" && npm ci --no-audit --no-fund --loglevel=error) >/dev/null 2>&1 || true
fi

start=$SECONDS
for preset in "${presets[@]}"; do
    for type in "${types[@]}"; do
        name=matrix-$preset-$type
        tree=$build/$name
        log=$build/$name.log
        t0=$SECONDS
        # -k 0: every failing file of the build, not just the first.
        if cmake --preset "$preset" -B "$tree" -DCMAKE_BUILD_TYPE="$type" -DRAILCAB_WERROR=ON >"$log" 2>&1 &&
            cmake --build "$tree" -j "$jobs" -- -k 0 >>"$log" 2>&1; then
            printf 'ok   %-12s %-15s %4ds\n' "$preset" "$type" $((SECONDS - t0))
        else
            printf 'FAIL %-12s %-15s %4ds  (log: %s)\n' "$preset" "$type" $((SECONDS - t0)) "$log"
            grep -E 'error:|FAILED:' "$log" | head -20
            failed+=("$preset/$type")
        fi
    done
done
echo "matrix: $((SECONDS - start))s"
if ((${#failed[@]} > 0)); then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "every build passed"
