#!/bin/bash
# One version for the project: scripts/dist-version.sh derives it from the
# tags (a table of histories in a scratch repository), the programs' --version,
# the installed metainfo and manual pages carry the build's, and the release
# that CMakeLists.txt names as its fallback has its entries in CHANGELOG.md,
# debian/changelog and the metainfo.
#   bash tests/package/version_test.sh VERSION GAME_DIR
set -uo pipefail
. "$(dirname "$0")/common.bash"
[ -n "$GAME_DIR" ] || { echo "usage: version_test.sh VERSION GAME_DIR"; exit 2; }
generated="$(dirname "$GAME_DIR")/generated"

for p in kestrion ksnloops; do
    v=$("$GAME_DIR/$p" --version 2>&1 | head -n 1)
    [ "$v" = "$p $VERSION" ] || bad "$p --version says '$v', not '$p $VERSION'"
    sed -n 1p "$generated/$p.6" | grep -q "\"Kestrion $VERSION\"" || bad "$p.6 does not carry version $VERSION"
done
grep -q "<release version=\"$VERSION\"" "$generated/org.kestrion.Kestrion.metainfo.xml" \
    || bad "the installed metainfo lists no release $VERSION"

release=$(sed -n 's/^set(KESTRION_FALLBACK_VERSION \([0-9.]*\)).*/\1/p' "$ROOT/CMakeLists.txt")
[ -n "$release" ] || bad "CMakeLists.txt sets no KESTRION_FALLBACK_VERSION"
grep -q "^## $release (" "$ROOT/CHANGELOG.md" || bad "CHANGELOG.md has no entry for $release"
head -n 1 "$ROOT/debian/changelog" | grep -q "^kestrion ($release) " || bad "debian/changelog does not start with $release"
metainfo_date=$(sed -n "s/.*<release version=\"$release\" date=\"\([0-9-]*\)\".*/\1/p" \
    "$ROOT/data/desktop/org.kestrion.Kestrion.metainfo.xml")
[ -n "$metainfo_date" ] || bad "the metainfo has no release $release"
grep -q "^## $release ($metainfo_date)" "$ROOT/CHANGELOG.md" || bad "CHANGELOG.md does not date $release $metainfo_date"
[ "$(date -u -d "$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -S Date 2> /dev/null)" +%F 2> /dev/null)" = "$metainfo_date" ] \
    || ! command -v dpkg-parsechangelog > /dev/null || bad "debian/changelog does not date $release $metainfo_date"

# The version of a history: each case is a list of steps (commit, or a
# tag NAME) and the version scripts/dist-version.sh prints after them.
if command -v git > /dev/null; then
    repo="$WORK/repo"
    while IFS='|' read -r steps want; do
        rm -rf "$repo"
        mkdir -p "$repo/scripts"
        cp "$ROOT/scripts/dist-version.sh" "$repo/scripts/"
        printf 'set(KESTRION_FALLBACK_VERSION 3.4.5)\n' > "$repo/CMakeLists.txt"
        git -C "$repo" init -q
        n=0
        for step in $steps; do
            case $step in
                commit) n=$((n + 1)); echo "$n" > "$repo/file"; git -C "$repo" add -A
                        git -C "$repo" -c user.name=t -c user.email=t@t commit -qm "$n" ;;
                *) git -C "$repo" -c user.name=t -c user.email=t@t tag -a -m "$step" "$step" ;;
            esac
        done
        got=$(sh "$repo/scripts/dist-version.sh" 2>&1)
        [ "$got" = "$want" ] || bad "after '$steps': version '$got', expected '$want'"
    done <<'CASES'
commit|3.4.5
commit v1.2.3|1.2.3
commit v1.2.3 commit commit|1.2.3.2
commit v1.2.3 commit v1.3.0|1.3.0
commit v1.2.3 commit v2.0|1.2.3.1
commit v1.2.3 commit v1.3.0-rc1 commit|1.2.3.2
commit release-9|3.4.5
commit v10.20.30 commit commit commit commit commit commit commit commit commit commit|10.20.30.10
CASES
    # A copy without git (a source tarball) takes its VERSION file.
    rm -rf "$repo/.git"
    printf '7.8.9.4\n2027-01-01\n' > "$repo/VERSION"
    [ "$(sh "$repo/scripts/dist-version.sh")" = 7.8.9.4 ] || bad "a tree without git did not take its VERSION file"
    [ "$(sh "$repo/scripts/dist-version.sh" --date)" = 2027-01-01 ] || bad "a tree without git did not take its VERSION file's date"
    rm "$repo/VERSION"
    [ "$(sh "$repo/scripts/dist-version.sh")" = 3.4.5 ] || bad "a tree without git or VERSION did not take the fallback"
fi
[ "$fail" = 0 ] && echo "ok: version $VERSION"
exit "$fail"
