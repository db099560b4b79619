#!/bin/bash
# The portable Linux build (`make linux-tarball`): unpacked in a new folder,
# its one folder holds the stripped programs, their data and a README; the
# game started from another folder, from inside its own and after the folder
# has moved plays headless on the data beside it, the drum-loop player plays
# its library, and under a virtual X server the game opens its window.
set -uo pipefail
. "$(dirname "$0")/common.bash"
name="kestrion-$VERSION-linux-$(uname -m)"
tarball="$DIST/$name.tar.gz"
[ -f "$tarball" ] || skip "no $tarball: \`make linux-tarball\` builds it (\`make test-package\` builds and tests it)"

mkdir -p "$WORK/new"
tar -xzf "$tarball" -C "$WORK/new" || { bad "the tarball does not unpack"; exit 1; }
[ "$(ls -A "$WORK/new")" = "$name" ] || bad "the tarball holds more than the folder $name: $(ls -A "$WORK/new")"
folder="$WORK/new/$name"
for f in kestrion ksnloops README.txt lumo.lcr ksnsfx.dbo ksnttl.lcr readme.ksn demo.drl kick.22k; do
    [ -s "$folder/$f" ] || bad "not in the tarball: $f"
done
for f in kestrion.cfg kestrion.dat joystick.ksn debug.out .data-stamp; do
    [ -e "$folder/$f" ] && bad "the tarball holds $f"
done
for p in kestrion ksnloops; do
    [ -x "$folder/$p" ] || bad "$p is not a program"
    if command -v readelf > /dev/null; then
        readelf -S "$folder/$p" | grep -Eq '\.symtab|\.debug_' && bad "$p is not stripped"
    fi
    v=$("$folder/$p" --version 2>&1 | head -n 1)
    [ "$v" = "$p $VERSION" ] || bad "$p --version says '$v', not '$p $VERSION'"
done
grep -Eq "SDL2 [0-9]+\.[0-9]+\.[0-9]+ or newer" "$folder/README.txt" || bad "the README names no SDL2 version"

play_title elsewhere "$folder/kestrion"
mkdir -p "$WORK/elsewhere/further"
mv "$folder" "$WORK/elsewhere/further/"
folder="$WORK/elsewhere/further/$name"
play_title moved "$folder/kestrion"
(cd "$folder" && ./kestrion --headless --seconds 2 > "$WORK/inside.out" 2>&1) || bad "started in its own folder: status $?"
grep -q "Unable to access file" "$WORK/inside.out" && bad "started in its own folder, the game did not find its data"
play_loops loops "$folder/ksnloops"
[ -e "$XDG_DATA_HOME/kestrion/lumo.lcr" ] && bad "the data files were copied into the per-user folder"

# The window, on a virtual X server of its own: it shows up by its title
# while the game runs, and the game ends with status 0 at --seconds.
if command -v xvfb-run > /dev/null && command -v xwininfo > /dev/null; then
    cat > "$WORK/window.sh" <<'SCRIPT'
"$1" --seconds 5 > "$2" 2>&1 &
game=$!
for _ in $(seq 1 100); do
    if xwininfo -root -tree 2> /dev/null | grep -q '"Kestrion"'; then
        echo shown > "$3"
        break
    fi
    kill -0 "$game" 2> /dev/null || break
    sleep 0.1
done
wait "$game"
SCRIPT
    status=0
    SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$WORK/window.sh" "$folder/kestrion" "$WORK/window.out" "$WORK/window.shown" || status=$?
    [ "$status" = 0 ] || { bad "the window: status $status"; cat "$WORK/window.out"; }
    [ -f "$WORK/window.shown" ] || { bad "no window titled Kestrion showed up on the virtual X server"; cat "$WORK/window.out"; }
else
    bad "xvfb-run or xwininfo is missing (scripts/install-deps.sh package installs them): the window is not tested"
fi
[ "$fail" = 0 ] && echo "ok: $(basename "$tarball") unpacked, played headless and in a window"
exit "$fail"
