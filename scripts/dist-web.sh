#!/bin/bash
# The browser version's zip dist/kestrion-web-VERSION.zip: the page that
# `make web` wrote (index.html, its script and style, kestrion.js,
# kestrion.wasm and kestrion.data) in the folder kestrion-web-VERSION, to be
# served by any web server as it stands.
#   scripts/dist-web.sh [--check] WEBDIR [OUTDIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# --check: only whether the tools are there.
check_only=""
if [ "${1:-}" = --check ]; then check_only=1; shift; fi
web=${1:-}
out=${2:-$root/dist}
. "$root/scripts/dist-common.sh"

need zip zip "the web zip"
need emcc emscripten "the web zip (make web)"
[ -z "$check_only" ] || exit 0
for f in index.html kestrion.js kestrion.wasm kestrion.data; do
    [ -s "$web/$f" ] || { echo "dist-web.sh: no $web/$f: \`make web\` builds the browser version" >&2; exit 1; }
done
version=$(dist_version)
name="kestrion-web-$version"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/$name"
cp -R "$web"/. "$scratch/$name/"
# The same page gives the same zip: the files dated by the version's commit,
# in a sorted order, without the extra attributes of the system.
find "$scratch/$name" -exec touch -d "$(sh "$root/scripts/dist-version.sh" --date) 00:00:00 UTC" {} +
mkdir -p "$out"
rm -f "$out/$name.zip"
(cd "$scratch" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$out/$name.zip")
echo "$out/$name.zip"
