#!/usr/bin/env bash
# Every test: the layout of every C++ file against .clang-format, the lint and layout of every
# JavaScript file (ESLint, Prettier), the unit tests (linux, and the same preset in Release:
# linux-release), the same under AddressSanitizer and UndefinedBehaviorSanitizer (linux-asan), the
# 32- and 64-bit Windows DLLs with the Windows test host under wine (win32, win64), the cross-build
# comparison of every call sequence, of `railcab sim` on every example and of every other
# subcommand (railcab.exe under wine against the Linux tool), the release packages of the three
# trees (built with CPack, unpacked outside the build tree and run from there), railcab.html (web:
# emscripten) against the native tool in headless Chromium, and a short run of each fuzz target.
# Every build treats warnings as errors.
# Run as root it first installs what the machine lacks. Prints ctest's summary of each tree; exits
# non-zero on any failure.
# usage: scripts/test.sh
set -uo pipefail
source "$(dirname "$0")/common.sh"
jobs=$(nproc)
failed=()

# run NAME COMMAND...: one step; its full output goes to $build/NAME.log.
run() {
    local name=$1
    shift
    if "$@" >"$build/$name.log" 2>&1; then
        echo "ok   $name"
    else
        echo "FAIL $name (log: $build/$name.log)"
        tail -40 "$build/$name.log"
        failed+=("$name")
    fi
}

# tests PRESET: ctest in the preset's tree, with its summary lines.
tests() {
    local preset=$1 log=$build/$1.ctest.log
    ctest --test-dir "$build/$preset" -j "$jobs" --output-on-failure --no-tests=error >"$log" 2>&1
    local rc=$?
    grep -E 'tests passed|tests failed|Total Test time' "$log"
    if ((rc != 0)); then
        sed -n '/The following tests FAILED/,$p' "$log"
        failed+=("$preset tests")
        echo "(full ctest output: $log)"
    fi
}

step "dependencies"
"$root/scripts/install-deps.sh" || failed+=("dependencies")
# The report's chart library and the browser driver of its test, from the committed lockfile.
run report-npm bash -c 'cd "$1" && npm ci --no-audit --no-fund' _ "$root/tools/report"

step "lint: every JavaScript file through ESLint, and laid out as Prettier lays it out"
run js-lint bash -c 'cd "$1" && npm run --silent lint' _ "$root/tools/report"

step "format: every C++ file as the committed .clang-format lays it out"
run format bash -c 'cd "$1" && find plugin tools tests bench fuzz -name node_modules -prune -o \( -name "*.cpp" -o -name "*.h" \) -print0 |
    xargs -0 clang-format --dry-run -Werror' _ "$root"

step "win32: railcab.dll, the Windows test host under wine"
run win32-configure configure win32 && run win32-build cmake --build "$build/win32" && tests win32

step "win64: the 64-bit DLL under wine"
run win64-configure configure win64 && run win64-build cmake --build "$build/win64" && tests win64

step "web: railcab.html (emscripten), tested against the native tool by the linux tree"
# Without emscripten the linux tree's browser tests skip; under CI a missing emscripten fails.
# The preset takes Debian's emscripten, from /usr/share/emscripten.
if [[ -d /usr/share/emscripten || ${CI:-} == true ]]; then
    run web-configure configure web && run web-build env NODE_PATH=/usr/share/nodejs cmake --build "$build/web" &&
        echo "railcab.html: $(stat -c %s "$build/web/tools/web/railcab.html") bytes"
else
    echo "skip web: emscripten is not installed (apt-get install emscripten); the linux tree's Web.* tests skip"
fi

step "linux: unit tests, export checks, cross-build comparison with win32 and win64, the release packages, the web page"
run linux-configure configure linux "-DRAILCAB_CROSSBUILD_DIRS=$build/win32;$build/win64" "-DRAILCAB_WEB_DIR=$build/web" &&
    run linux-build cmake --build "$build/linux" && tests linux
# The archives the package tests built and ran (tests/packages).
for archive in "$build"/linux/tests/packages/*/railcab-*.{zip,tar.gz}; do
    [[ -f $archive ]] && echo "package $(basename "$archive"): $(stat -c %s "$archive") bytes"
done

step "linux-release: the linux preset in Release, with its tests (warnings that only full optimisation shows)"
run linux-release-configure cmake --preset linux -B "$build/linux-release" -DCMAKE_BUILD_TYPE=Release \
    -DRAILCAB_WINEPREFIX="$wineprefix" "-DRAILCAB_WEB_DIR=$build/web" &&
    run linux-release-build cmake --build "$build/linux-release" &&
    tests linux-release

step "linux-asan: the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run linux-asan-configure configure linux-asan && run linux-asan-build cmake --build "$build/linux-asan" &&
    tests linux-asan

step "fuzz: every fuzz target for a short while (clang, AddressSanitizer and UndefinedBehaviorSanitizer)"
# The whole tree, not only the targets: clang's warnings (-Wdouble-promotion among them) then cover
# every tool as GCC's cover them in the other trees.
run fuzz-configure configure fuzz && run fuzz-build cmake --build "$build/fuzz" && tests fuzz

step "summary"
if ((${#failed[@]} > 0)); then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all tests passed"
