#!/bin/bash
# The Windows build, cross-compiled with mingw-w64:
#   scripts/windows-build.sh WINDOWS_BUILD JOBS 'CMAKE_ARGS' [LINUX_BUILD]
# builds SDL2 and zlib into WINDOWS_BUILD/deps once (windows-deps.sh), then
# the programs and their data (the data builder runs under wine) in
# WINDOWS_BUILD/build.  With LINUX_BUILD (a built Linux build folder) the
# tests that run under wine and compare with it are built too.
set -euo pipefail
wbuild=$1
jobs=$2
cmake_args=$3
linux_build=${4:-}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$wbuild"
wbuild=$(cd "$wbuild" && pwd)

"$here/scripts/windows-deps.sh" "$wbuild/deps" "$jobs"

tests=()
if [ -n "$linux_build" ]; then
    tests=(-DKESTRION_LINUX_GAME_DIR="$(cd "$linux_build" && pwd)/game")
fi
# shellcheck disable=SC2086
cmake -S "$here" -B "$wbuild/build" --log-level=NOTICE \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$wbuild/deps" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tests[@]}" $cmake_args
env -u MAKELEVEL cmake --build "$wbuild/build" -j "$jobs"
