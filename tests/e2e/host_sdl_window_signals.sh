#!/bin/bash
# The window host without a window to show: without a display the game says
# so and ends with status 1; a --scale the desktop cannot show is cut down
# with a warning; SIGHUP, SIGTERM and SIGINT end a run under SDL's dummy
# drivers like a closed window (status 0, the settings saved).  Each signal
# is sent once the game has read its settings.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
fail=0
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset SDL_AUDIODRIVER SDL_VIDEODRIVER

copy_game "$GAME_DIR" "$WORK/nodisplay"
status=0
(cd "$WORK/nodisplay" && env -u DISPLAY -u WAYLAND_DISPLAY "$KESTRION" --seconds 1 > "$WORK/nodisplay.out" 2>&1) || status=$?
if [ "$status" != 1 ] || [ "$(cat "$WORK/nodisplay.out")" != "kestrion: no display; use --headless" ]; then
    echo "FAIL: without a display: status $status"; cat "$WORK/nodisplay.out"; fail=1
else
    echo "ok: without a display the game says so"
fi

# A scale the desktop cannot show is cut down, with a warning (SDL's dummy
# display is 1024 x 768).
copy_game "$GAME_DIR" "$WORK/scale"
(cd "$WORK/scale" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$KESTRION" --scale 5 --seconds 1 > "$WORK/scale.out" 2>&1) \
    || { echo "FAIL: --scale 5: status $?"; fail=1; }
if grep -qx "kestrion: --scale 5 does not fit on this 1024 x 768 desktop; using 1" "$WORK/scale.out"; then
    echo "ok: --scale is capped to the desktop with a warning"
else
    echo "FAIL: --scale 5 on a 1024 x 768 desktop gave no warning"; cat "$WORK/scale.out"; fail=1
fi

# Each run keeps a debug log (_DEBUG 5): its line from the program's start,
# written once the settings are read, tells that a signal now ends a run
# that has settings to save.
started() { grep -q "^\[initonce(" "$1/debug.out" 2> /dev/null; }
for sig in HUP TERM INT; do
    copy_game "$GAME_DIR" "$WORK/sig$sig"
    (cd "$WORK/sig$sig" && exec env _DEBUG=5 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$KESTRION" --seconds 120 \
        > "$WORK/sig$sig.out" 2>&1) &
    pid=$!
    for _ in $(seq 600); do
        started "$WORK/sig$sig" && break
        sleep 0.1
    done
    kill -"$sig" "$pid"
    status=0
    wait "$pid" || status=$?
    if [ "$status" != 0 ] || [ ! -s "$WORK/sig$sig/kestrion.cfg" ]; then
        echo "FAIL: SIG$sig: status $status, settings saved: $([ -s "$WORK/sig$sig/kestrion.cfg" ] && echo yes || echo no)"
        cat "$WORK/sig$sig.out"
        fail=1
    else
        echo "ok: SIG$sig ends the run like a closed window"
    fi
done
exit "$fail"
