#!/bin/sh
# Prints the project's version, the one that the programs' --version, the
# package, the downloads' file names, the metainfo and the page carry:
#   - in a git checkout with a tag vX.Y.Z among HEAD's ancestors: X.Y.Z on
#     the tagged commit itself, X.Y.Z.N for the Nth commit after it;
#   - in a source tarball (no git): the version in its VERSION file;
#   - otherwise the fallback set in CMakeLists.txt (KESTRION_FALLBACK_VERSION).
# Every form is numbers and dots only, so that it is a CMake project version
# and a Debian version as it stands, and orders the way the releases do.
#   scripts/dist-version.sh          the version
#   scripts/dist-version.sh --date   the date of the commit it names (YYYY-MM-DD)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

in_git() {
    command -v git >/dev/null 2>&1 &&
        [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]
}

fallback_version() {
    sed -n 's/^set(KESTRION_FALLBACK_VERSION \([0-9][0-9.]*\)).*/\1/p' "$root/CMakeLists.txt"
}

version() {
    if in_git; then
        # vX.Y.Z-N-gHASH: the newest tag of that form (v2.0 or v1.3.0-rc1
        # is not a release).
        described=$(git -C "$root" describe --tags --long --match 'v[0-9]*.[0-9]*.[0-9]*' \
            --exclude 'v*[!0-9.]*' 2>/dev/null || true)
        v=$(printf '%s\n' "$described" | sed -n 's/^v\([0-9]\{1,\}\.[0-9]\{1,\}\.[0-9]\{1,\}\)-\([0-9]\{1,\}\)-g[0-9a-f]\{1,\}$/\1.\2/p')
        if [ -n "$v" ]; then
            echo "${v%.0}"
            return
        fi
    elif [ -f "$root/VERSION" ]; then
        sed -n '1s/^\([0-9][0-9.]*\).*/\1/p' "$root/VERSION"
        return
    fi
    fallback_version
}

date_of() {
    if in_git; then
        git -C "$root" log -1 --format=%cs HEAD
    elif [ -f "$root/VERSION" ]; then
        sed -n '2s/^\([0-9-]\{10\}\).*/\1/p' "$root/VERSION"
    else
        date -u +%Y-%m-%d
    fi
}

case "${1:-}" in
    "") v=$(version) ;;
    --date) v=$(date_of) ;;
    *) echo "usage: dist-version.sh [--date]" >&2; exit 2 ;;
esac
[ -n "$v" ] || { echo "dist-version.sh: no version found" >&2; exit 1; }
echo "$v"
