#!/bin/sh
# Installs the packages of the sets named, when they are missing:
#   scripts/install-deps.sh SET...          (no SET: all of them)
#   scripts/install-deps.sh --print SET...  names the sets' packages and stops
# play   building and playing: the compiler, CMake, make, pkg-config, SDL2
#        and zlib (screenshots; the data builder writes PNG files too)
# test   `make test`'s native part: GoogleTest (whose CMake files also need the
#        mock library), Python 3 for the checks of the end-to-end scripts and
#        the layer check, Xvfb for the window tests (with a light window
#        manager, openbox, and the X tools that drive and photograph the
#        virtual screen, bc for their timings), the validators of the
#        installed desktop entry and metainfo
# web    the browser version: emscripten builds it, chromium runs its tests,
#        npm installs their driver (only when no npm is there: a node
#        installed from elsewhere brings its own)
# bench  the measurements: Google Benchmark, and PulseAudio (the window
#        host's sound is measured through a server of the bench's own on a
#        null sink), the X test and shared-memory extensions' libraries (the
#        latency bench sends keys and reads the screen through them)
# fuzz   the fuzz targets: clang with its libFuzzer
# all    every set
# Debian and Ubuntu only; elsewhere it names the packages and stops.
set -e

packages_of() {
    case "$1" in
        play) echo "g++ cmake make pkg-config libsdl2-dev zlib1g-dev" ;;
        test) echo "libgtest-dev libgmock-dev python3 xvfb xauth openbox xdotool x11-apps x11-utils bc
                    desktop-file-utils appstream" ;;
        web) echo "emscripten chromium"
             command -v npm >/dev/null 2>&1 || echo "npm" ;;
        bench) echo "libbenchmark-dev pulseaudio libxtst-dev libxext-dev" ;;
        fuzz) echo "clang libclang-rt-dev" ;;
        all) for s in play test web bench fuzz; do packages_of "$s"; done ;;
        *) return 1 ;;
    esac
}

print=""
if [ "${1:-}" = "--print" ]; then
    print=1
    shift
fi
[ $# -gt 0 ] || set -- all
PACKAGES=""
for set in "$@"; do
    if ! list=$(packages_of "$set"); then
        echo "install-deps.sh: unknown set '$set' (the sets: play test web bench fuzz all)" >&2
        exit 2
    fi
    PACKAGES="$PACKAGES $list"
done
if [ -n "$print" ]; then
    echo $PACKAGES
    exit 0
fi

missing=""
if command -v dpkg-query >/dev/null 2>&1; then
    for p in $PACKAGES; do
        case " $missing " in *" $p "*) continue ;; esac
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
else
    echo "Kestrion needs: a C++20 compiler, CMake 3.25 or newer, make, pkg-config, SDL2 and zlib (development"
    echo "files); for the tests GoogleTest, Python 3 and Xvfb; for the measurements Google Benchmark; for the"
    echo "fuzz targets clang.  Install them with your system's package manager, then run make again."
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
    if ! command -v sudo >/dev/null 2>&1; then
        echo "Missing packages:$missing"
        echo "There is no sudo to install them with: run scripts/install-deps.sh $* as root (e.g. su -c), then make again."
        exit 1
    fi
    SUDO="sudo"
fi
# apt's and dpkg's many lines go to a log, shown only when they fail.
echo "Installing:$missing"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# shellcheck disable=SC2086
if ! { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing; } > "$log" 2>&1; then
    tail -n 30 "$log"
    echo "install-deps.sh: apt-get failed (above)" >&2
    exit 1
fi
