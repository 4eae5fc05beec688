# Shared by the scripts: where the source and the build trees are, and how a step is shown.
# RAILCAB_BUILD_ROOT moves every build tree (default: build/ in the checkout).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RAILCAB_BUILD_ROOT:-$root/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
# One wine prefix for every Windows tree: it is made once (the slow part of the first run).
wineprefix=$build/wineprefix

step() { printf '\n== %s\n' "$*"; }

# configure PRESET [cmake args...]: the preset's settings, in $build/PRESET.
configure() {
    local preset=$1
    shift
    cmake --preset "$preset" -B "$build/$preset" -DRAILCAB_WINEPREFIX="$wineprefix" "$@" >"$build/$preset.configure.log" 2>&1 ||
        { cat "$build/$preset.configure.log"; return 1; }
}
