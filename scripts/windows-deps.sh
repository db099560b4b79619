#!/bin/bash
# Builds the Windows build's libraries once, from Debian's source packages:
#   scripts/windows-deps.sh PREFIX [JOBS]
# SDL2 (its own CMake build, as SDL2.dll with its import library) and zlib
# (a static library of its C files: the Debian tarball has no Windows build
# files), cross-compiled with mingw-w64 into PREFIX.  The versions are pinned
# and every downloaded file is checked against its SHA-256 below; a PREFIX
# that holds this very set already (PREFIX/.built names it) is left as it is.
# Needs the `windows` set of install-deps.sh (mingw-w64 and a deb-src entry).
set -euo pipefail

prefix=${1:?usage: windows-deps.sh PREFIX [JOBS]}
jobs=${2:-2}
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$here/cmake/mingw-w64-x86_64.cmake"

SDL_VERSION=2.26.5+dfsg-1
ZLIB_VERSION=1:1.2.13.dfsg-1
# The files apt-get source fetches, with their SHA-256.
CHECKSUMS="\
b3f2c822151804125d08db94c65852f711c2e5df2145a59da120748dc32eb9c3  libsdl2_2.26.5+dfsg.orig.tar.gz
45a0454e18b1bea85960d090e691c39216442610e600a6aec7cc99de525f4158  libsdl2_2.26.5+dfsg-1.debian.tar.xz
95b9a18130d98164e7856eca8ac1a2eb65d822ac4872ef8862ceed2cb1662136  libsdl2_2.26.5+dfsg-1.dsc
71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1  zlib_1.2.13.dfsg.orig.tar.bz2
f66cf3d4f2d7defcd4d1fd1fb0a11ee39f1e01b42ec7d059c9dc5c1695133c44  zlib_1.2.13.dfsg-1.debian.tar.xz
3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8  zlib_1.2.13.dfsg-1.dsc"
# What a finished PREFIX was built from: the pinned sources, the tool chain.
stamp="$SDL_VERSION $ZLIB_VERSION $(sha256sum "$toolchain" "$0" | cut -c1-16 | tr '\n' ' ')"

if [ "$(cat "$prefix/.built" 2>/dev/null)" = "$stamp" ]; then
    exit 0
fi
echo "Building SDL2 $SDL_VERSION and zlib $ZLIB_VERSION for Windows into $prefix"
rm -rf "$prefix"
mkdir -p "$prefix/src"
prefix=$(cd "$prefix" && pwd)
work=$prefix/src
log="$work/build.log"
trap 'echo "windows-deps.sh: failed; the last lines of $log:" >&2; tail -n 30 "$log" >&2' ERR

cd "$work"
# apt fetches as its own user where it can; the folder is the caller's.
chmod a+rwx "$work" 2>/dev/null || true
if ! apt-get source --download-only "libsdl2=$SDL_VERSION" "zlib=$ZLIB_VERSION" > "$log" 2>&1; then
    cat "$log" >&2
    echo "windows-deps.sh: apt-get source failed: is there a deb-src entry? (scripts/install-deps.sh windows adds one)" >&2
    exit 1
fi
if ! printf '%s\n' "$CHECKSUMS" | sha256sum --check --strict --quiet; then
    echo "windows-deps.sh: a downloaded source file does not have its pinned SHA-256" >&2
    exit 1
fi
tar -xzf libsdl2_2.26.5+dfsg.orig.tar.gz
tar -xjf zlib_1.2.13.dfsg.orig.tar.bz2
sdl_src=$(ls -d "$work"/SDL2-2.26.5*/ | head -n 1)
zlib_src=$(ls -d "$work"/zlib-1.2.13*/ | head -n 1)

# zlib: its C files into libz.a, and its two headers.
mkdir -p "$work/zlib-build" "$prefix/include" "$prefix/lib"
(
    cd "$work/zlib-build"
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
             trees uncompr zutil; do
        x86_64-w64-mingw32-gcc-posix -O2 -D_LARGEFILE64_SOURCE=1 -c "$zlib_src/$c.c" -o "$c.o"
    done
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libz.a" ./*.o
) >> "$log" 2>&1
cp "$zlib_src/zlib.h" "$zlib_src/zconf.h" "$prefix/include/"

# SDL2: the DLL only (no static library, no test programs).
{
    cmake -S "$sdl_src" -B "$work/sdl-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
    cmake --build "$work/sdl-build" -j "$jobs"
    cmake --install "$work/sdl-build"
} >> "$log" 2>&1

# The sources and the intermediate files are not needed again.
rm -rf "$work/sdl-build" "$work/zlib-build" "$sdl_src" "$zlib_src"
printf '%s\n' "$stamp" > "$prefix/.built"
echo "Built into $prefix"
