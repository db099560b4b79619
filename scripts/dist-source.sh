#!/bin/bash
# The source tarball dist/kestrion-VERSION.tar.gz: `git archive` of HEAD in
# the folder kestrion-VERSION, with a VERSION file that gives a build of it
# (which has no git) the same version.
#   scripts/dist-source.sh [--check] [OUTDIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/dist-common.sh"
dist_args "$@"

need git git "the source tarball"
[ "$(git -C "$root" rev-parse --show-toplevel 2> /dev/null)" = "$root" ] ||
    { echo "missing: a git checkout of the source, needed for the source tarball (git archive)" >&2; exit 1; }
[ -z "$check_only" ] || exit 0
version=$(dist_version)
name="kestrion-$version"
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
    echo "note: the source tarball is HEAD; the changes not committed are not in it"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '%s\n%s\n' "$version" "$(sh "$root/scripts/dist-version.sh" --date)" > "$scratch/VERSION"
mkdir -p "$out"
git -C "$root" archive --format=tar --prefix="$name/" --add-file="$scratch/VERSION" HEAD | gzip -9n > "$out/$name.tar.gz.tmp"
mv "$out/$name.tar.gz.tmp" "$out/$name.tar.gz"
echo "$out/$name.tar.gz"
