#!/bin/bash
# Builds the Debian package dist/kestrion_VERSION_ARCH.deb with
# dpkg-buildpackage, from a copy of the source tree (the files git does not
# ignore) in build-deb/, so that the build's files and dpkg-buildpackage's
# own (written beside the source folder) stay out of the tree; then checks
# it with lintian, which must find no error.
#   scripts/package-deb.sh [--check] [OUTDIR [JOBS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/dist-common.sh"
dist_args "$@"

need dpkg-buildpackage dpkg-dev "the Debian package"
need dh debhelper "the Debian package"
need cmake cmake "the Debian package"
[ -z "$check_only" ] || exit 0
version=$(dist_version)
arch=$(dpkg --print-architecture)
stage="$root/build-deb"
src="$stage/kestrion-$version"
rm -rf "$stage"
mkdir -p "$src" "$out"
copy_source_tree "$src"

# A build between releases gets a changelog entry of its own, so that the
# package's version is the project's.
changelog="$src/debian/changelog"
if [ "$(dpkg-parsechangelog -l "$changelog" -S Version)" != "$version" ]; then
    maintainer=$(dpkg-parsechangelog -l "$changelog" -S Maintainer)
    when=$(date -u -R -d "$(sh "$root/scripts/dist-version.sh" --date) 12:00")
    { printf 'kestrion (%s) unstable; urgency=medium\n\n  * A build of the development tree between releases.\n\n -- %s  %s\n\n' \
          "$version" "$maintainer" "$when"
      cat "$changelog"; } > "$changelog.new"
    mv "$changelog.new" "$changelog"
fi

echo "dpkg-buildpackage: kestrion $version ($stage/build.log)"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs noddebs" dpkg-buildpackage -b --no-sign) > "$stage/build.log" 2>&1; then
    tail -n 40 "$stage/build.log"
    echo "package-deb.sh: dpkg-buildpackage failed (above; the whole log is $stage/build.log)" >&2
    exit 1
fi
deb="kestrion_${version}_${arch}.deb"
cp "$stage/$deb" "$out/$deb"

if command -v lintian > /dev/null 2>&1; then
    # Errors fail the build; the warnings that remain are listed in README.md.
    # (Its notice that it runs as root is left out.)
    status=0
    lintian --fail-on error --tag-display-limit 0 "$stage/$deb" > "$stage/lintian.out" 2>&1 || status=$?
    grep -v "running with root privileges" "$stage/lintian.out" > "$stage/lintian.txt" || true
    [ "$status" = 0 ] || {
        cat "$stage/lintian.txt"
        echo "package-deb.sh: lintian found errors in $deb" >&2
        rm -f "$out/$deb"
        exit 1
    }
    if [ -s "$stage/lintian.txt" ]; then
        echo "lintian:"
        sed 's/^/  /' "$stage/lintian.txt"
    else
        echo "lintian: no errors, no warnings"
    fi
else
    echo "lintian is not installed: $deb was not checked (scripts/install-deps.sh package installs it)"
fi
echo "$out/$deb"
