#!/bin/sh
# Installs what building, testing and playing Kestrion need, when it is
# missing.  Debian and Ubuntu only; elsewhere it names the packages and stops.
set -e

# Build: the compiler, CMake, SDL2 and zlib (screenshots).  Tests: GoogleTest
# (whose CMake files also need the mock library), Python 3 for the checks of
# the end-to-end scripts and the layer check, Xvfb for the window tests (with
# a light window manager, openbox, and the X tools that drive and photograph
# the virtual screen), the validators of the installed desktop entry and
# metainfo.  Measurements: Google Benchmark, and PulseAudio (the window
# host's sound is measured through a server of the bench's own on a null
# sink).  Fuzz targets: clang with its libFuzzer.
PACKAGES="cmake g++ make pkg-config libsdl2-dev zlib1g-dev libgtest-dev libgmock-dev python3
          xvfb xauth libbenchmark-dev pulseaudio clang libclang-rt-dev
          openbox xdotool x11-apps x11-utils bc desktop-file-utils appstream
          emscripten chromium"
# The browser version: emscripten builds it, chromium runs its tests, npm
# installs their driver (only when no npm is there: a node installed from
# elsewhere brings its own).
command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"

missing=""
if command -v dpkg-query >/dev/null 2>&1; then
    for p in $PACKAGES; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
else
    echo "Kestrion needs: a C++20 compiler, CMake 3.25 or newer, pkg-config, SDL2 and zlib (development"
    echo "files), GoogleTest, Python 3, Google Benchmark; for the window tests Xvfb; for the fuzz targets clang."
    echo "Install them with your system's package manager, then run make again."
    exit 1
fi

[ -z "$missing" ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
    echo "Missing packages:$missing"
    echo "Install them with your system's package manager, then run make again."
    exit 1
fi

SUDO=""
if [ "$(id -u)" != "0" ]; then
    SUDO="sudo"
fi
echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
