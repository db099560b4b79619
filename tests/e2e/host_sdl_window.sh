#!/bin/bash
# The window as players expect it, on a virtual X server with a window
# manager (openbox) and without one: the title and icon, F12's screenshot,
# F11 and Alt+Enter to fullscreen and back with the picture whole, integer
# and fit scaling at several window sizes (the X screen compared with the
# PC's screen scaled), SIGINT and SIGTERM ending like a closed window, a
# journal recorded in the window that replays headless, and --pause-inactive.
# Then: without a display the game says so and ends with status 1; SIGHUP
# ends a run under SDL's dummy drivers like a closed window.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
fail=0
for tool in xvfb-run xdotool xwd xwininfo xprop xclock openbox bc; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done
export SDL_AUDIODRIVER= ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset SDL_AUDIODRIVER SDL_VIDEODRIVER
for mode in bare openbox; do
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$E2E_DIR/window_session.bash" "$KESTRION" "$GAME_DIR" "$mode" \
        || fail=1
done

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

for sig in HUP TERM INT; do
    copy_game "$GAME_DIR" "$WORK/sig$sig"
    (cd "$WORK/sig$sig" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$KESTRION" --seconds 60 \
        > "$WORK/sig$sig.out" 2>&1) &
    pid=$!
    sleep 2
    kill -"$sig" "$pid"
    status=0
    wait "$pid" || status=$?
    if [ "$status" != 0 ] || [ ! -s "$WORK/sig$sig/kestrion.cfg" ]; then
        echo "FAIL: SIG$sig: status $status, settings saved: $([ -s "$WORK/sig$sig/kestrion.cfg" ] && echo yes || echo no)"
        fail=1
    else
        echo "ok: SIG$sig ends the run like a closed window"
    fi
done
exit "$fail"
