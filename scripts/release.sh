#!/usr/bin/env bash
# The release packages: railcab-VERSION-win32.zip, railcab-VERSION-win64.zip and
# railcab-VERSION-linux-x86_64.tar.gz in build/release/, each from a Release tree of its own
# (the release-* workflow presets: configure, build, package with CPack), with the report's chart
# library built in. Each archive is then unpacked into an empty folder outside the build tree and
# its example run from there (under wine for the Windows ones), as tests/packages does in CI.
# Run as root it first installs what the machine lacks. Prints each archive with its size and
# SHA-256; exits non-zero if any step failed.
# usage: scripts/release.sh          (RAILCAB_JOBS=N: at most N compile jobs; default: every core)
set -euo pipefail
source "$(dirname "$0")/common.sh"
export CMAKE_BUILD_PARALLEL_LEVEL=${RAILCAB_JOBS:-$(nproc)}
platforms=(win32 win64 linux)

step "dependencies"
"$root/scripts/install-deps.sh"

step "the report's chart library (npm ci in tools/report)"
(cd "$root/tools/report" && npm ci --no-audit --no-fund --loglevel=error)

# The workflow presets put their trees in build/ of the checkout and the archives in
# build/release/ (CMakePresets.json), whatever RAILCAB_BUILD_ROOT says.
rm -rf "$root/build/release"
for platform in "${platforms[@]}"; do
    step "release-$platform: configure, build, package"
    log=$build/release-$platform.log
    cmake --workflow --preset "release-$platform" >"$log" 2>&1 || { tail -40 "$log"; exit 1; }
    grep -E 'package: .* generated' "$log"
done

for platform in "${platforms[@]}"; do
    step "release-$platform: the archive unpacked outside the build tree, and its example run"
    archive=$(ls "$root/build/release"/railcab-*-"$platform"*.*)
    "$root/tests/packages/package_test.sh" "$root/build/release-$platform" "$build/release-check/$platform" \
        "$wineprefix" "$archive"
done

step "result"
cd "$root/build/release"
for archive in railcab-*; do
    printf '%-40s %9d bytes  sha256 %s\n' "$archive" "$(stat -c %s "$archive")" "$(sha256sum "$archive" | cut -d' ' -f1)"
done
echo "in $root/build/release"
