#!/usr/bin/env bash
# Installs what this Debian machine lacks to build and test railcab. Run as root it installs the
# missing packages quietly; run as a user it only names what is missing. A tool's packages are
# one `need` line each below.
set -euo pipefail

missing=()
# need PACKAGE [COMMAND]: PACKAGE is missing unless COMMAND is on the PATH (when given; a tool
# installed some other way serves as well) or dpkg has PACKAGE installed.
need() {
    if [[ $# -ge 2 ]] && command -v "$2" >/dev/null 2>&1; then return; fi
    [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true) == "install ok installed" ]] || missing+=("$1")
}

need cmake cmake                                     # the build
need ninja-build ninja
need g++ g++
need clang-format clang-format                       # the formatting check
need g++-mingw-w64-i686 i686-w64-mingw32-g++         # railcab.dll, 32-bit
need g++-mingw-w64-x86-64 x86_64-w64-mingw32-g++     # railcab.dll, 64-bit
need wine wine                                       # the Windows builds' tests
need wine32:i386
need wine64
need libgtest-dev                                    # tests and benchmarks
need libbenchmark-dev
need libcli11-dev                                    # the railcab command line
need libtomlplusplus-dev
need clang clang                                     # fuzzing
need libclang-rt-dev                                 # libFuzzer and clang's sanitizer runtimes
need nodejs node                                     # the browser tools
need npm npm
need python3 python3                                 # reads the JUnit files back in a test
need chromium chromium
need qemu-user qemu-x86_64                         # the plug-in under emulated CPUs (tests/crossbuild)
need emscripten                                      # railcab.html: the web preset takes Debian's emscripten

((${#missing[@]} == 0)) && exit 0
if [[ $(id -u) != 0 ]]; then
    echo "missing packages (run as root to install them): ${missing[*]}" >&2
    exit 0
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package on an amd64 machine.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
