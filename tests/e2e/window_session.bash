# The window tests' session on one virtual X server (1024 x 768), run by
# host_sdl_window.sh with and without a window manager:
#   bash window_session.bash KESTRION GAME_DIR MODE
# MODE is "bare" or "openbox" (which it starts first).  It prints a line for
# each check and ends with status 1 when one failed.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/prologue.bash"
MODE=$3
fail=0
bad() { echo "FAIL ($MODE): $*"; fail=1; }

wm_pid=""
if [ "$MODE" = openbox ]; then
    openbox > "$WORK/openbox.log" 2>&1 &
    wm_pid=$!
    sleep 1
fi
focus() {  # raised by the window manager, when there is one, and given the focus
    [ -n "$wm_pid" ] && xdotool windowactivate "$1" 2> /dev/null
    xdotool windowfocus --sync "$1" 2> /dev/null
    sleep 0.3
}
find_window() {
    for _ in $(seq 100); do
        win=$(xdotool search --name '^Kestrion$' 2> /dev/null | head -1)
        [ -n "$win" ] && return 0
        sleep 0.1
    done
    return 1
}
# Where the window's inside is on the screen: "X Y W H".
inside() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }
# compare NAME X Y W H WX WY WW WH: the X screen shows the newest screenshot
# at X Y W H, black round it up to the window's inside WX WY WW WH.
compare() {
    local name=$1
    shift
    xdotool key F12
    sleep 1
    xwd -root -silent > "$WORK/$MODE-$name.xwd"
    local shot
    shot=$(ls -t "$GAME"/kestrion-*.png 2> /dev/null | head -1)
    if [ -z "$shot" ]; then bad "$name: no screenshot to compare with"; return; fi
    if python3 "$E2E_DIR/xdisplay.py" "$WORK/$MODE-$name.xwd" "$shot" "$@" > "$WORK/$MODE-$name.txt"; then
        echo "ok ($MODE): $name shows the picture whole at ${*:1:4}"
    else
        bad "$name: the screen is not the picture at ${*:1:4} in ${*:5:4}"; cat "$WORK/$MODE-$name.txt"
    fi
}

# --- a session: keys of the window, scaling, fullscreen, screenshot, journal
GAME="$WORK/$MODE-game"
copy_game "$GAME_DIR" "$GAME"
(cd "$GAME" && exec "$KESTRION" --seconds 60 --record "$WORK/$MODE.journal" > "$WORK/$MODE.err" 2>&1) &
pid=$!
if ! find_window; then
    bad "no window called Kestrion"; kill "$pid"; wait "$pid"; exit 1
fi
xprop -id "$win" _NET_WM_ICON 2> /dev/null | grep -q "Icon (128 x 128)" || bad "the window has no 128 x 128 icon"
focus "$win"
sleep 5
xdotool key space  # the logo goes; the title screen stays as it is
sleep 3
xdotool key F12
sleep 1
grep -q "^kestrion: screenshot $(realpath "$GAME")/kestrion-[0-9]\{8\}-[0-9]\{6\}\.png (320 x 200)$" "$WORK/$MODE.err" \
    || bad "F12 said nothing on standard error"
ls "$GAME"/kestrion-*.png > /dev/null 2>&1 || bad "F12 wrote no kestrion-YYYYMMDD-HHMMSS.png"
read -r x y w h < <(inside "$win")
[ "$w $h" = "640 480" ] || bad "the window is $w x $h on a 1024 x 768 screen, not 640 x 480"
compare window "$x" "$y" 640 480 "$x" "$y" 640 480
xdotool key F11
sleep 1.5
compare fullscreen-F11 192 144 640 480 0 0 1024 768
xdotool key alt+Return
sleep 1.5
read -r x y w h < <(inside "$win")
compare windowed-again "$x" "$y" 640 480 "$x" "$y" "$w" "$h"
xdotool key alt+Return
sleep 1.5
compare fullscreen-alt-enter 192 144 640 480 0 0 1024 768
xdotool key F11
sleep 1.5
# Larger windows, all on the screen: still one whole multiple, centred.
for size in "900 700" "1000 650"; do
    xdotool windowmove --sync "$win" 0 0 2> /dev/null || xdotool windowmove "$win" 0 0
    xdotool windowsize --sync "$win" $size 2> /dev/null || xdotool windowsize "$win" $size
    sleep 1.5
    read -r x y w h < <(inside "$win")
    compare "integer-${w}x${h}" $((x + (w - 640) / 2)) $((y + (h - 480) / 2)) 640 480 "$x" "$y" "$w" "$h"
done
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || bad "SIGINT ended the window with status $status"
[ -s "$GAME/kestrion.cfg" ] || bad "SIGINT: the settings were not saved"
if [ "$(grep -ci 'sound' "$WORK/$MODE.err")" -gt 1 ] || grep -q "ALSA lib" "$WORK/$MODE.err"; then
    bad "more than one line about the sound device"; cat "$WORK/$MODE.err"
fi

# The journal has the Alt of Alt+Enter but never its Enter, and plays back.
j="$WORK/$MODE.journal"
grep -q " key 38$" "$j" || bad "the journal lacks the Alt of Alt+Enter"
grep -q " key 1c$\| key 9c$" "$j" && bad "the Enter of Alt+Enter reached the PC"
[ "$(grep -c ' shot kestrion-' "$j")" -ge 2 ] || bad "the journal lacks the screenshots"
REPLAY="$WORK/$MODE-replay"
copy_game "$GAME_DIR" "$REPLAY"
(cd "$REPLAY" && timeout 60 "$KESTRION" --headless --replay "$j" --out "$REPLAY/out" > "$WORK/$MODE-replay.err" 2>&1) \
    || { bad "the headless replay ended with status $?"; cat "$WORK/$MODE-replay.err"; }
for shot in "$GAME"/kestrion-*.png; do
    cmp -s "$shot" "$REPLAY/out/$(basename "$shot")" || bad "the replay's $(basename "$shot") differs from the window's"
done
cmp -s "$GAME/kestrion.cfg" "$REPLAY/kestrion.cfg" || bad "the replay saved other settings"
[ "$fail" = 0 ] && echo "ok ($MODE): the window's journal replays headless to the same screenshots and settings"

# --- fit scaling in a wide window
GAME="$WORK/$MODE-fit"
copy_game "$GAME_DIR" "$GAME"
(cd "$GAME" && exec "$KESTRION" --seconds 60 --scaling fit > "$WORK/$MODE-fit.err" 2>&1) &
pid=$!
if find_window; then
    focus "$win"
    sleep 5
    xdotool key space
    sleep 3
    xdotool key F12
    for size in "1000 600" "700 700"; do
        xdotool windowmove --sync "$win" 0 0 2> /dev/null || xdotool windowmove "$win" 0 0
        xdotool windowsize --sync "$win" $size 2> /dev/null || xdotool windowsize "$win" $size
        sleep 1.5
        read -r x y w h < <(inside "$win")
        m=$((h * 4 / 3))
        [ "$m" -gt "$w" ] && m=$w
        vw=$((m / 4 * 4)) vh=$((m / 4 * 3))
        compare "fit-${w}x${h}" $((x + (w - vw) / 2)) $((y + (h - vh) / 2)) "$vw" "$vh" "$x" "$y" "$w" "$h"
    done
else
    bad "--scaling fit: no window"
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || bad "SIGTERM ended the window with status $status"

# --- --pause-inactive: while another window has the focus the machine's
# clock stands still, so a run of 4 seconds of machine time lasts longer by
# the time without focus; without the option it does not.
xclock > /dev/null 2>&1 &
clock_pid=$!
sleep 1
other=$(xdotool search --onlyvisible --class xclock 2> /dev/null | head -1)
for option in --pause-inactive ""; do
    GAME="$WORK/$MODE-pause"
    rm -rf "$GAME"
    copy_game "$GAME_DIR" "$GAME"
    (cd "$GAME" && start=$(date +%s.%N) && "$KESTRION" --seconds 4 $option > "$WORK/$MODE-pause.err" 2>&1;
     echo "$(date +%s.%N) - $start" | bc > "$WORK/$MODE-took") &
    pid=$!
    find_window && focus "$win"
    sleep 1
    [ -n "$other" ] && focus "$other"
    sleep 5
    # Back to the game, if it is still there.
    win=$(xdotool search --name '^Kestrion$' 2> /dev/null | head -1)
    [ -n "$win" ] && focus "$win"
    wait "$pid"
    took=$(cat "$WORK/$MODE-took")
    if [ -n "$option" ]; then
        [ "$(echo "$took > 8" | bc)" = 1 ] || bad "--pause-inactive: 4 machine seconds with 5 without focus took only $took s"
    else
        [ "$(echo "$took < 8" | bc)" = 1 ] || bad "without --pause-inactive the run stood still ($took s)"
    fi
done
kill "$clock_pid" 2> /dev/null
wait "$clock_pid" 2> /dev/null
[ "$fail" = 0 ] && echo "ok ($MODE): --pause-inactive stops the machine while the window lacks focus"

if [ -n "$wm_pid" ]; then
    kill "$wm_pid"
    wait "$wm_pid" 2> /dev/null
fi
exit "$fail"
