#!/bin/bash
# The Debian package (`make deb`): its fields and files, and the game and
# the drum-loop player unpacked into a scratch root with dpkg -x, started
# from another folder, play with the data of the unpacked tree.
set -uo pipefail
. "$(dirname "$0")/common.bash"
command -v dpkg-deb > /dev/null || skip "dpkg-deb is not installed (package dpkg): the Debian package is not tested"
arch=$(dpkg --print-architecture)
deb="$DIST/kestrion_${VERSION}_${arch}.deb"
[ -f "$deb" ] || skip "no $deb: \`make deb\` builds it (\`make test-package\` builds and tests it)"

for field in "Package kestrion" "Version $VERSION" "Architecture $arch" "Section games"; do
    set -- $field
    [ "$(dpkg-deb -f "$deb" "$1")" = "$2" ] || bad "the package's $1 is '$(dpkg-deb -f "$deb" "$1")', not $2"
done
dpkg-deb -f "$deb" Depends | grep -q "libsdl2-2.0-0" || bad "the package does not depend on SDL2"

scratch="$WORK/root"
dpkg -x "$deb" "$scratch" || { bad "dpkg -x failed"; exit 1; }
for f in usr/games/kestrion usr/games/ksnloops usr/share/kestrion/lumo.lcr usr/share/kestrion/ksnsfx.dbo \
    usr/share/kestrion/demo.drl usr/share/applications/org.kestrion.Kestrion.desktop \
    usr/share/metainfo/org.kestrion.Kestrion.metainfo.xml usr/share/icons/hicolor/128x128/apps/org.kestrion.Kestrion.png \
    usr/share/man/man6/kestrion.6.gz usr/share/man/man6/ksnloops.6.gz \
    usr/share/doc/kestrion/copyright usr/share/doc/kestrion/changelog.gz; do
    [ -s "$scratch/$f" ] || bad "not in the package: $f"
done
[ -e "$scratch/usr/bin" ] && bad "the package has programs in /usr/bin"
for p in kestrion ksnloops; do
    [ "$(zcat "$scratch/usr/share/man/man6/$p.6.gz" 2> /dev/null | sed -n 1p | grep -c "\"Kestrion $VERSION\"")" = 1 ] \
        || bad "$p.6's header does not carry version $VERSION"
    v=$("$scratch/usr/games/$p" --version 2>&1 | head -n 1)
    [ "$v" = "$p $VERSION" ] || bad "$p --version says '$v', not '$p $VERSION'"
done
grep -q "No licence has been chosen" "$scratch/usr/share/doc/kestrion/copyright" \
    || bad "debian/copyright does not say that no licence has been chosen"
grep -q "<release version=\"$VERSION\"" "$scratch/usr/share/metainfo/org.kestrion.Kestrion.metainfo.xml" \
    || bad "the metainfo lists no release $VERSION"
zcat "$scratch/usr/share/doc/kestrion/changelog.gz" | head -n 1 | grep -q "^kestrion ($VERSION)" \
    || bad "the package's changelog does not start with $VERSION"
if command -v desktop-file-validate > /dev/null && command -v appstreamcli > /dev/null; then
    desktop-file-validate "$scratch/usr/share/applications/org.kestrion.Kestrion.desktop" || bad "desktop-file-validate"
    appstreamcli validate --no-net "$scratch/usr/share/metainfo/org.kestrion.Kestrion.metainfo.xml" > "$WORK/as.out" 2>&1 \
        || { bad "appstreamcli validate"; cat "$WORK/as.out"; }
fi

play_title game "$scratch/usr/games/kestrion"
play_loops loops "$scratch/usr/games/ksnloops"
[ -e "$XDG_DATA_HOME/kestrion/lumo.lcr" ] && bad "the data files were copied into the per-user folder"

# The data came from the unpacked tree: without it the game finds none
# (unless a game is installed on this machine, whose data it would find).
if [ -e /usr/share/kestrion/lumo.lcr ] || [ -e /usr/local/share/kestrion/lumo.lcr ]; then
    echo "note: a game is installed on this machine; the run without the unpacked data is left out"
else
    mv "$scratch/usr/share/kestrion" "$scratch/usr/share/kestrion.away"
    mkdir -p "$WORK/nodata"
    (cd "$WORK/nodata" && timeout 60 "$scratch/usr/games/kestrion" --headless --seconds 2 > "$WORK/nodata.out" 2>&1)
    grep -q "Unable to access file" "$WORK/nodata.out" \
        || bad "without the unpacked tree's data the game still found some: it did not use the unpacked tree's"
    mv "$scratch/usr/share/kestrion.away" "$scratch/usr/share/kestrion"
fi
[ "$fail" = 0 ] && echo "ok: $(basename "$deb") unpacked and played"
exit "$fail"
