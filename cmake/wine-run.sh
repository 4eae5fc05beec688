#!/usr/bin/env bash
# Runs a Windows program under wine, headless, in a prefix of its own.
# usage: wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# The prefix is made on first use (wineboot, 10-60 s); later runs start in about a second.
# Several tests may start at once: the first makes the prefix under a lock, the others wait.
set -euo pipefail
prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko installer prompts: the programs run here need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$prefix"
if [ ! -f "$prefix/.railcab-ready" ]; then
    (
        flock 9
        if [ ! -f "$prefix/.railcab-ready" ]; then
            wineboot -i >/dev/null 2>&1 || true
            wineserver -w || true
            touch "$prefix/.railcab-ready"
        fi
    ) 9>"$prefix.lock"
fi
exec wine "$@"
