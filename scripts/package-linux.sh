#!/bin/bash
# Builds the portable Linux build dist/kestrion-VERSION-linux-ARCH.tar.gz:
# one folder with the two programs (stripped) and the game's data files
# beside them, which runs from wherever it is unpacked, with SDL2 and zlib
# taken from the system, and a short README that names the versions of the
# system's libraries it needs.  It is built in build-linux/ without a
# compiled-in data folder, so that the data beside the programs is the only
# data they find (and never an installed game's of another version).
#   scripts/package-linux.sh [--check] [OUTDIR [JOBS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/dist-common.sh"
dist_args "$@"

what="the portable Linux build"
need cmake cmake "$what"
need c++ g++ "$what"
need pkg-config pkg-config "$what"
need strip binutils "$what"
need dpkg-shlibdeps dpkg-dev "$what (it names the system libraries the build needs)"
pkg-config --exists sdl2 || { echo "missing: SDL2's development files (package libsdl2-dev), needed for $what" >&2; exit 1; }
[ -z "$check_only" ] || exit 0

version=$(dist_version)
arch=$(uname -m)
name="kestrion-$version-linux-$arch"
build="$root/build-linux"
echo "building $name in $build"
mkdir -p "$build"
log="$build/build.log"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKESTRION_PORTABLE=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON --log-level=WARNING > "$log" 2>&1 ||
    { cat "$log"; exit 1; }
env -u MAKELEVEL cmake --build "$build" -j "$jobs" > "$log" 2>&1 ||
    { tail -n 40 "$log"; echo "package-linux.sh: the build failed (the whole log is $log)" >&2; exit 1; }
built=$("$build/game/kestrion" --version | sed -n 's/^kestrion //p')
[ "$built" = "$version" ] || { echo "package-linux.sh: the build says version '$built', not $version" >&2; exit 1; }

# The install rules say which of the game folder's files are data.
prefix="$build/prefix"
folder="$build/$name"
rm -rf "$prefix" "$folder"
cmake --install "$build" --prefix "$prefix" > /dev/null
mkdir -p "$folder"
cp "$prefix"/share/kestrion/* "$folder/"
for p in kestrion ksnloops; do
    strip --strip-all -o "$folder/$p" "$prefix/bin/$p"
done

# What the programs need from the system, as dpkg-shlibdeps reckons it from
# the symbols they use: "libc6 (>= 2.34), libsdl2-2.0-0 (>= 2.0.12), ...".
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/debian"
printf 'Source: kestrion\n\nPackage: kestrion\nArchitecture: any\n' > "$scratch/debian/control"
deps=$(cd "$scratch" && dpkg-shlibdeps -O "$folder/kestrion" "$folder/ksnloops" 2> /dev/null | sed 's/^shlibs:Depends=//')
min_of() {  # PACKAGE: the version after ">=" in its dependency
    printf '%s\n' "$deps" | tr ',' '\n' | sed -n "s/^ *$1 (>= \([^)]*\)).*/\1/p" | sed 's/^[0-9]*://'
}
sdl=$(min_of libsdl2-2.0-0) glibc=$(min_of libc6) cxx=$(min_of 'libstdc++6') zlib=$(min_of zlib1g)
[ -n "$sdl" ] && [ -n "$glibc" ] || { echo "package-linux.sh: dpkg-shlibdeps named no SDL2 or C library: $deps" >&2; exit 1; }

cat > "$folder/README.txt" <<TEXT
Kestrion $version for Linux ($arch)

Unpack this folder anywhere and start the game from it:

    ./kestrion                 the game, in a window with sound
    ./kestrion --help          its options (--fullscreen, --scale N, --headless, ...)
    ./ksnloops demo.drl        the drum-loop player, with the loops that come with it

The programs read their data files from the folder they are in, wherever it
is. The game keeps its settings, the Hall Of Fame and the joystick
calibration in ~/.local/share/kestrion (\$XDG_DATA_HOME/kestrion), and the
window's settings in ~/.config/kestrion/kestrion.conf; removing this folder
leaves those.

It needs from the system (the names of Debian's and Ubuntu's packages):
  - SDL2 $sdl or newer, any later 2.x (libsdl2-2.0-0; elsewhere SDL2 or sdl2)
  - the GNU C library $glibc or newer (libc6)
  - the C++ library of GCC $cxx or newer (libstdc++6)
  - zlib $zlib or newer (zlib1g)
On Debian 12 or Ubuntu 22.04 and later:  sudo apt-get install libsdl2-2.0-0

Keys: arrows or K/L turn, Up, Alt or ; thrust, Ctrl or Space fire, P pause,
F1 help, F2 Hall Of Fame, F5 sound, F11 fullscreen, F12 screenshot, Esc quit.
TEXT

mkdir -p "$out"
tarball="$out/$name.tar.gz"
# The same files give the same tarball: sorted, owned by root, dated by the
# version's commit.
stamp="$(sh "$root/scripts/dist-version.sh" --date) 00:00:00 UTC"
tar -C "$build" --sort=name --owner=0 --group=0 --numeric-owner --mtime="$stamp" -cf - "$name" | gzip -9n > "$tarball.tmp"
mv "$tarball.tmp" "$tarball"
echo "needs: $deps"
echo "$tarball"
