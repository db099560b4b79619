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
#        null sink)
# fuzz   the fuzz targets: clang with its libFuzzer
# package the downloads (`make deb`, `make linux-tarball`, `make dist`): the
#        Debian package tools (dpkg-dev, debhelper, fakeroot), lintian, zip
#        for the web zip, Xvfb for the portable build's window check
# windows the Windows build and its tests: mingw-w64 (the -posix compilers),
#        wine, Python 3 (the package's zip), and a deb-src entry for the
#        archive the system's packages come from (SDL2 and zlib are built
#        from its source packages)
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
        bench) echo "libbenchmark-dev pulseaudio" ;;
        fuzz) echo "clang libclang-rt-dev" ;;
        package) echo "dpkg-dev debhelper fakeroot lintian zip xvfb xauth" ;;
        windows) echo "g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 python3" ;;
        all) for s in play test web bench fuzz package windows; do packages_of "$s"; done ;;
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
        echo "install-deps.sh: unknown set '$set' (the sets: play test web bench fuzz package windows all)" >&2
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

# The windows set's source packages come through deb-src entries for the
# archives of the system's own Debian or Ubuntu entries, in a file of their
# own; added once, when apt knows no source package of SDL2 yet.
DEB_SRC=/etc/apt/sources.list.d/kestrion-deb-src.sources
need_deb_src=""
case " $* " in *" windows "*|*" all "*)
    if command -v apt-cache >/dev/null 2>&1 && ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package: libsdl2'; then
        need_deb_src=1
    fi ;;
esac
deb_src_entries() {
    # One-line entries ("deb URI SUITE COMPONENTS...") and deb822 stanzas
    # ("Types: deb" ... ), each as a deb822 stanza of type deb-src.
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]*\)\{0,1\}\([^[:space:]]*\)[[:space:]]\{1,\}\([^[:space:]]*\)[[:space:]]\{1,\}\(.*\)$/Types: deb-src\nURIs: \2\nSuites: \3\nComponents: \4\n/p' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$DEB_SRC" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/(^|\n)Enabled: *no/ {
                 out = ""
                 n = split($0, lines, "\n")
                 for (i = 1; i <= n; i++) {
                     if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                     if (lines[i] !~ /^#/) out = out lines[i] "\n"
                 }
                 printf "%s\n", out
             }' "$f"
    done
}

[ -z "$missing" ] && [ -z "$need_deb_src" ] && exit 0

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
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ -n "$need_deb_src" ]; then
    echo "Adding the source packages' entries: $DEB_SRC"
    entries=$(deb_src_entries | awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)URIs:[^\n]*(debian|ubuntu)/')
    if [ -z "$entries" ]; then
        echo "install-deps.sh: no Debian or Ubuntu archive in /etc/apt to take the source packages from" >&2
        exit 1
    fi
    printf '%s\n' "$entries" | $SUDO tee "$DEB_SRC" > /dev/null
    [ -n "$missing" ] || { $SUDO apt-get update -qq > "$log" 2>&1 || { tail -n 30 "$log"; exit 1; }; exit 0; }
fi
echo "Installing:$missing"
# shellcheck disable=SC2086
if ! { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing; } > "$log" 2>&1; then
    tail -n 30 "$log"
    echo "install-deps.sh: apt-get failed (above)" >&2
    exit 1
fi
