#!/bin/bash
# `make dist`: every download into OUTDIR (emptied first), with SHA256SUMS:
#   kestrion-VERSION.tar.gz                 the source (git archive of HEAD)
#   kestrion-VERSION-linux-x86_64.tar.gz    the portable Linux build
#   kestrion_VERSION_amd64.deb              the Debian package
#   kestrion-VERSION-windows-x64.zip        the Windows build (`make windows`)
#   kestrion-web-VERSION.zip                the browser version
# Every artifact's tools are looked for first; a missing one stops it before
# anything is built, with a message that names it.
#   scripts/dist.sh OUTDIR JOBS BUILD
# (BUILD is the native build whose data the web page takes; BUILD_TYPE and
# CMAKE_ARGS from the environment are its settings, as `make` has them.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
jobs=${2:-$(nproc)}
build=${3:-build}
. "$root/scripts/dist-common.sh"
cd "$root"

missing=0
check() {  # ARTIFACT COMMAND...: the artifact's tools
    local name=$1
    shift
    "$@" 2> "$out.check" || {
        echo "make dist: cannot make $name: $(cat "$out.check")" >&2
        missing=1
    }
}
mkdir -p "$(dirname "$out")"
check "the source tarball" scripts/dist-source.sh --check
check "the Linux tarball" scripts/package-linux.sh --check
check "the Debian package" scripts/package-deb.sh --check
check "the web zip" scripts/dist-web.sh --check
# The Windows zip is `make windows`'s, with its cross toolchain; that target
# says what it lacks when it runs.
# (Looked for in make's database: `make -n` would run its recursive makes.)
rules=$(make -pRrq -f Makefile __nothing__ 2> /dev/null || true)
if ! printf '%s\n' "$rules" | grep -q '^windows:'; then
    echo "make dist: cannot make the Windows zip: this tree has no \`make windows\` target (the MinGW-w64 cross build that writes kestrion-VERSION-windows-x64.zip)" >&2
    missing=1
fi
rm -f "$out.check"
[ "$missing" = 0 ] || { echo "make dist: stopped before building anything (scripts/install-deps.sh names the package sets)" >&2; exit 1; }

version=$(dist_version)
arch=$(dpkg --print-architecture)
rm -rf "$out"
mkdir -p "$out"
step() { echo "== $*"; }
step "the source tarball"
scripts/dist-source.sh "$out"
step "the Linux tarball"
scripts/package-linux.sh "$out" "$jobs"
step "the Debian package"
scripts/package-deb.sh "$out" "$jobs"
step "the Windows zip"
make --no-print-directory windows DIST="$out" JOBS="$jobs" ||
    { echo "make dist: \`make windows\` failed (above): no Windows zip" >&2; exit 1; }
windows="kestrion-$version-windows-x64.zip"
[ -f "$out/$windows" ] || { [ -f "$root/dist/$windows" ] && cp "$root/dist/$windows" "$out/"; } ||
    { echo "make dist: \`make windows\` wrote no $windows" >&2; exit 1; }
step "the web zip"
make --no-print-directory web BUILD="$build" JOBS="$jobs" BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" CMAKE_ARGS="${CMAKE_ARGS:-}"
scripts/dist-web.sh "$build/web" "$out"

artifacts=("kestrion-$version.tar.gz" "kestrion-$version-linux-$(uname -m).tar.gz" "kestrion_${version}_$arch.deb"
           "$windows" "kestrion-web-$version.zip")
for a in "${artifacts[@]}"; do
    [ -s "$out/$a" ] || { echo "make dist: $a was not made" >&2; exit 1; }
done
# Only the five artifacts are kept, and summed.
for f in "$out"/*; do
    case " ${artifacts[*]} " in *" $(basename "$f") "*) ;; *) rm -rf "$f" ;; esac
done
(cd "$out" && sha256sum "${artifacts[@]}" > SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
echo "== $out (version $version):"
(cd "$out" && ls -l "${artifacts[@]}" SHA256SUMS | awk '{ printf "  %10d  %s\n", $5, $9 }')
