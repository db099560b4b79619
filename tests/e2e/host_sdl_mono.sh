#!/bin/bash
# The second monitor's window, on a virtual X server with a window manager:
# with "_DEBUG=1" a window "Kestrion - monochrome monitor" of 640 x 400
# opens beside the game's and shows the debug log's banner in green on
# black; closing it (Alt+F4) closes it alone and the game plays on.
# Without the variable no such window opens.  F12 in the game's window
# names the screenshot's whole path on standard error.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
if [ "${3:-}" != session ]; then
    for tool in xvfb-run xdotool xwd xwininfo openbox; do
        command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
    done
    unset SDL_AUDIODRIVER SDL_VIDEODRIVER
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    rm -rf "$WORK"  # exec ends this shell without its EXIT trap; the session makes its own
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$1" "$2" session
fi

fail=0
bad() { echo "FAIL: $*"; fail=1; }
openbox > "$WORK/openbox.log" 2>&1 &
wm_pid=$!
sleep 1
# wait_for NAME: the first window of that exact title within 10 s, in $win.
wait_for() {
    win=$(timeout 10 xdotool search --sync --name "^$1\$" 2> /dev/null | head -1)
    [ -n "$win" ]
}
MONO='Kestrion - monochrome monitor'

copy_game "$GAME_DIR" "$WORK/plain"
(cd "$WORK/plain" && unset _DEBUG && exec "$KESTRION" --no-sound --seconds 30 > "$WORK/plain.err" 2>&1) &
pid=$!
if wait_for Kestrion; then
    sleep 4  # past the start-up, where the debug log would begin
    [ -z "$(xdotool search --name "^$MONO\$" 2> /dev/null)" ] || bad "without _DEBUG a monochrome monitor's window opened"
    echo "ok: without _DEBUG no second window"
else
    bad "no window called Kestrion"
fi
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null

copy_game "$GAME_DIR" "$WORK/debug"
(cd "$WORK/debug" && _DEBUG=1 exec "$KESTRION" --no-sound --seconds 30 > "$WORK/debug.err" 2>&1) &
pid=$!
if ! wait_for "$MONO"; then
    bad "with _DEBUG=1 no window called '$MONO'"; cat "$WORK/debug.err"
    kill "$pid"; wait "$pid"; kill "$wm_pid"; exit 1
fi
mono=$win
wait_for Kestrion || bad "no game window beside the monochrome monitor's"
game=$win
size=$(xwininfo -id "$mono" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$size" = 640x400 ] || bad "the monochrome monitor's window is $size, not 640x400"
xdotool windowactivate --sync "$mono" 2> /dev/null  # above the game's window
sleep 1  # the banner is written at the start; the window shows it at the next refresh
xwd -id "$mono" -silent > "$WORK/mono.xwd"
python3 - "$WORK/mono.xwd" <<'PY' || fail=1
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from xdisplay import read_xwd
w, h, pixel = read_xwd(sys.argv[1])
colours, lit_lines = set(), set()
for y in range(h):
    for x in range(0, w):
        p = pixel(x, y)
        colours.add(p)
        if p != (0, 0, 0):
            lit_lines.add(y // 16)
if not colours <= {(0, 0, 0), (0, 0xAA, 0), (0x55, 0xFF, 0x55)}:
    print("FAIL: the window shows colours other than the monitor's:", sorted(colours)[:8])
    sys.exit(1)
if 0 not in lit_lines or 2 not in lit_lines:
    print("FAIL: the window does not show the debug log's banner (lit lines %s)" % sorted(lit_lines))
    sys.exit(1)
print("ok: the monochrome monitor shows the banner in green on black")
PY
xdotool windowactivate --sync "$mono" 2> /dev/null
sleep 0.3
xdotool key alt+F4
for _ in $(seq 50); do
    [ -z "$(xdotool search --name "^$MONO\$" 2> /dev/null)" ] && break
    sleep 0.1
done
if [ -n "$(xdotool search --name "^$MONO\$" 2> /dev/null)" ]; then
    bad "Alt+F4 left the monochrome monitor's window open"
elif ! kill -0 "$pid" 2> /dev/null || [ -z "$(xdotool search --name '^Kestrion$' 2> /dev/null)" ]; then
    bad "closing the monochrome monitor's window ended the game"
else
    echo "ok: closing the monochrome monitor's window leaves the game running"
fi
sleep 2
[ -z "$(xdotool search --name "^$MONO\$" 2> /dev/null)" ] || bad "the monochrome monitor's window came back"
kill -0 "$pid" 2> /dev/null || bad "the game ended after the monochrome monitor's window closed"
# F12 in the game's window names the screenshot's whole path.
xdotool windowactivate --sync "$game" 2> /dev/null
sleep 0.3
xdotool key F12
sleep 1
grep -q "^kestrion: screenshot $(realpath "$WORK/debug")/kestrion-[0-9]\{8\}-[0-9]\{6\}\.png " "$WORK/debug.err" \
    && echo "ok: F12 names the screenshot's whole path" \
    || { bad "F12 did not name the screenshot's whole path"; cat "$WORK/debug.err"; }
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
kill "$wm_pid" 2> /dev/null
wait "$wm_pid" 2> /dev/null
exit $fail
