#!/bin/bash
# The installed game: `cmake --install` (what `make install PREFIX=...` runs)
# puts the programs in bin/, the data in share/kestrion/ and the desktop
# entry, icon, metainfo and manual page in their places; the installed game
# started from an empty folder plays with the installed data and keeps its
# files in the per-user folder (or the one --dir names); the build's own
# binary does the same from a folder without the data; the desktop entry
# and the metainfo pass their validators; the window's settings file is
# written with its defaults on the first run.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
fail=0
bad() { echo "FAIL: $*"; fail=1; }
BUILD_DIR=$(dirname "$GAME_DIR")
PREFIX="$WORK/prefix"
cmake --install "$BUILD_DIR" --prefix "$PREFIX" > "$WORK/install.out" 2>&1 || { cat "$WORK/install.out"; exit 1; }
for f in bin/kestrion bin/ksnloops share/kestrion/lumo.lcr share/kestrion/ksnsfx.dbo share/kestrion/kestrion-icon.bmp \
    share/applications/org.kestrion.Kestrion.desktop share/metainfo/org.kestrion.Kestrion.metainfo.xml \
    share/icons/hicolor/128x128/apps/org.kestrion.Kestrion.png share/man/man6/kestrion.6; do
    [ -s "$PREFIX/$f" ] || bad "not installed: $f"
done
[ -x "$PREFIX/bin/kestrion" ] || bad "bin/kestrion is not a program"
for f in kestrion ksnloops kestrion.cfg kestrion.dat; do
    [ -e "$PREFIX/share/kestrion/$f" ] && bad "share/kestrion holds $f"
done
desktop-file-validate "$PREFIX/share/applications/org.kestrion.Kestrion.desktop" || bad "desktop-file-validate"
appstreamcli validate --no-net "$PREFIX/share/metainfo/org.kestrion.Kestrion.metainfo.xml" > "$WORK/as.out" 2>&1 \
    || { bad "appstreamcli validate"; cat "$WORK/as.out"; }

# The same script in a copy of the build's game folder and with the
# installed game from an empty folder: the same screens.
printf 'wait 4s\nkey space\nwait 2s\nshot title.png\n' > "$WORK/script.txt"
copy_game "$GAME_DIR" "$WORK/built"
(cd "$WORK/built" && "$KESTRION" --headless --script "$WORK/script.txt" --out "$WORK/built-out" > /dev/null 2>&1) \
    || bad "the build's game did not play the script"
run_from_empty() {  # NAME PROGRAM OPTIONS...: the run's status
    local name=$1
    shift
    mkdir -p "$WORK/$name"
    (cd "$WORK/$name" && timeout 60 "$@" > "$WORK/$name.out" 2>&1)
}
export XDG_DATA_HOME="$WORK/user-data"
run_from_empty empty "$PREFIX/bin/kestrion" --headless --seconds 5 || { bad "installed, from an empty folder: status $?"; cat "$WORK/empty.out"; }
grep -q "Unable to access file" "$WORK/empty.out" && bad "the installed game did not find its logo"
[ -z "$(ls -A "$WORK/empty")" ] || bad "the installed game wrote into the folder it was started in: $(ls -A "$WORK/empty")"
[ -s "$XDG_DATA_HOME/kestrion/kestrion.cfg" ] || bad "no kestrion.cfg in \$XDG_DATA_HOME/kestrion"
[ -e "$XDG_DATA_HOME/kestrion/lumo.lcr" ] && bad "the data files were copied into the per-user folder"
run_from_empty script "$PREFIX/bin/kestrion" --headless --script "$WORK/script.txt" --out shots \
    || bad "installed, with a script: status $?"
cmp -s "$WORK/built-out/title.png" "$WORK/script/shots/title.png" \
    || bad "the installed game's title screen differs from the build's (--out is under the folder it started in)"
run_from_empty dir "$PREFIX/bin/kestrion" --headless --seconds 2 --dir "$WORK/saves" || bad "--dir: status $?"
[ -s "$WORK/saves/kestrion.cfg" ] || bad "--dir: no kestrion.cfg in the folder it names"
# The build's own binary started elsewhere plays on the data beside it.
export XDG_DATA_HOME="$WORK/user-data-2"
run_from_empty repo "$KESTRION" --headless --seconds 3 || bad "the build's game from another folder: status $?"
grep -q "Unable to access file" "$WORK/repo.out" && bad "the build's game from another folder showed the hint"
[ -s "$XDG_DATA_HOME/kestrion/kestrion.cfg" ] || bad "the build's game from another folder kept no settings"

# The installed drum-loop player from another folder: the library named
# without a folder and its thumps come from the installed data.  A run that
# fails (a library that is nowhere, a loop it does not hold) says why on
# standard error only and leaves no capture.
mkdir -p "$WORK/loops"
(cd "$WORK/loops" && timeout 120 "$PREFIX/bin/ksnloops" --headless --seconds 2 --audio demo.wav demo.drl \
    > "$WORK/loops.out" 2>&1) || { bad "installed ksnloops demo.drl from another folder: status $?"; cat "$WORK/loops.out"; }
[ "$(stat -c %s "$WORK/loops/demo.wav" 2> /dev/null || echo 0)" -gt 44 ] || bad "installed ksnloops captured no sound"
for run in "nosuch.drl" "demo.drl nothing"; do
    status=0
    # shellcheck disable=SC2086
    (cd "$WORK/loops" && timeout 60 "$PREFIX/bin/ksnloops" --headless --audio failed.wav $run \
        > "$WORK/failed.out" 2> "$WORK/failed.err") || status=$?
    [ "$status" != 0 ] || bad "installed ksnloops $run: status 0"
    [ -s "$WORK/failed.out" ] && bad "installed ksnloops $run printed on standard output: $(cat "$WORK/failed.out")"
    [ -s "$WORK/failed.err" ] || bad "installed ksnloops $run said nothing on standard error"
    [ -e "$WORK/loops/failed.wav" ] && bad "installed ksnloops $run left failed.wav behind"
done

# The window's settings file: its defaults on the first run; a bad line is
# named in one line and the run goes on.
# (A build without the window host has no settings file to write.)
if ! SDL_VIDEODRIVER=dummy "$KESTRION" --seconds 1 2>&1 | grep -q "built without a window"; then
    conf="$XDG_CONFIG_HOME/kestrion/kestrion.conf"
    run_from_empty window env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$PREFIX/bin/kestrion" --seconds 1 \
        || bad "the window under dummy drivers: status $?"
    grep -qx "scaling = auto" "$conf" && grep -qx "pause-inactive = no" "$conf" \
        || bad "the window's settings file was not written with its defaults"
    printf 'scaling = fit\nzoom = 3\n' > "$conf"
    run_from_empty window2 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$PREFIX/bin/kestrion" --seconds 1 \
        || bad "the window with a bad setting: status $?"
    grep -qx "kestrion: $conf:2: unknown setting 'zoom'" "$WORK/window2.out" || { bad "the bad setting was not named"; cat "$WORK/window2.out"; }
    [ "$(cat "$conf")" = "$(printf 'scaling = fit\nzoom = 3')" ] || bad "the settings file was rewritten"
fi
[ "$fail" = 0 ] && echo "ok (window settings: $(ls "$XDG_CONFIG_HOME/kestrion"))"
exit "$fail"
