#!/usr/bin/env bash
# Installs what this Debian machine lacks to build and test railcab. Run as root it installs the
# missing packages quietly; run as a user it only names what is missing. Add a tool's packages
# to the list below.
set -euo pipefail

packages=(
    cmake ninja-build g++                      # the Linux build
    g++-mingw-w64-i686 g++-mingw-w64-x86-64   # the 32- and 64-bit Windows DLLs
    wine wine32:i386 wine64                    # running the Windows builds' tests
    libgtest-dev libbenchmark-dev              # tests and benchmarks
    libcli11-dev libtomlplusplus-dev           # the railcab command line
    clang                                      # fuzzing
    nodejs npm chromium                        # the browser tools
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$p")
done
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
