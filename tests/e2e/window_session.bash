# The window tests' sessions on a virtual X server (1024 x 768), sourced by
# the host_sdl_window_*.sh scripts after the prologue:
#   window_sessions PART
# runs the session PART (keys, fit or pause) once on a server of its own
# without a window manager ("bare") and once with openbox, prints a line
# for each check and returns 1 when one failed.  Every step waits for what
# it checks (a window, its icon, its size, the focus, a screenshot, the
# screen showing it) up to a deadline, never for a fixed time, so that a
# loaded machine makes it slower, not wrong.

for tool in Xvfb xdotool xwd xwininfo xprop xdpyinfo xclock openbox bc; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset SDL_AUDIODRIVER SDL_VIDEODRIVER

# until_ok SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds (status 0) or SECONDS have passed (status 1).
until_ok() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

bad() { echo "FAIL ($MODE): $*"; fail=1; }
# ends_on SIGNAL: the game ($pid) is sent SIGNAL and ends with status 0.
ends_on() {
    local status=0
    kill -"$1" "$pid"
    wait "$pid" || status=$?
    [ "$status" = 0 ] || bad "SIG$1 ended the window with status $status"
}

has_wm() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; }
found_window() {
    win=$(xdotool search --name '^Kestrion$' 2> /dev/null | head -1)
    [ -n "$win" ]
}
# The game's window, or its end (status 1) when the game is gone first.
window_or_end() { found_window || ! kill -0 "$pid" 2> /dev/null; }
find_window() { until_ok 60 window_or_end && [ -n "$win" ]; }
# Why a game showed no window: what it said, whether it still runs, and
# whether the X server is still there.
no_window() {
    bad "$1: no window called Kestrion (the game $(kill -0 "$pid" 2> /dev/null && echo "still runs" || echo "has ended"),"\
        "the X server $(xdpyinfo > /dev/null 2>&1 && echo "answers" || echo "does not answer"))"
    cat "$err"
    kill "$pid" 2> /dev/null
    wait "$pid"
}
has_icon() { xprop -id "$win" _NET_WM_ICON 2> /dev/null | grep -q "Icon (128 x 128)"; }
has_focus() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]; }
focus() {  # raised by the window manager, when there is one, and given the focus
    [ -n "$wm_pid" ] && xdotool windowactivate "$1" 2> /dev/null
    xdotool windowfocus --sync "$1" 2> /dev/null
    until_ok 10 has_focus "$1" || echo "note ($MODE): window $1 did not get the focus"
}
# Where the window's inside is on the screen: "X Y W H".
inside() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }
inside_is() { [ "$(inside "$win" | cut -d' ' -f"$1")" = "$2" ]; }
# The screenshots said on the game's standard error ($err) so far.
shots_said() { grep -c "^kestrion: screenshot " "$err" 2> /dev/null; }
more_shots_than() { [ "$(shots_said)" -gt "$1" ]; }
# shoot: F12, then wait until the game has said the screenshot is written.
shoot() {
    local before
    before=$(shots_said)
    xdotool key F12
    until_ok 20 more_shots_than "$before"
}
# Where the picture belongs in the window's inside X Y W H, as "X Y W H"
# of the picture followed by the inside: at the inside's corner unscaled
# (twice 320 x 200 in 640 x 480), centred in the whole screen, centred as
# the largest whole multiple, or as large as fits at 4:3.
at_corner() { echo "$1 $2 640 480 $1 $2 $3 $4"; }
on_whole_screen() { echo "192 144 640 480 0 0 1024 768"; }
centred() { echo "$(($1 + ($3 - 640) / 2)) $(($2 + ($4 - 480) / 2)) 640 480 $1 $2 $3 $4"; }
fitted() {
    local m=$(($4 * 4 / 3)) vw vh
    [ "$m" -gt "$3" ] && m=$3
    vw=$((m / 4 * 4)) vh=$((m / 4 * 3))
    echo "$(($1 + ($3 - vw) / 2)) $(($2 + ($4 - vh) / 2)) $vw $vh $1 $2 $3 $4"
}
# compare NAME LAYOUT: the X screen shows the newest screenshot where
# LAYOUT (one of the above) puts it in the window's inside, black round it
# up to the inside's edges.  A screen that is still being drawn, or a window
# still on its way to its place (after a resize or a change to or from
# fullscreen), is looked at again, the window's place read anew, with a new
# screenshot, for a while.
compare() {
    local name=$1 layout=$2 shot deadline=$((SECONDS + 30)) where
    while :; do
        # A window manager may have placed the window anew, partly off the
        # screen: back to the corner.
        if ! on_screen; then
            xdotool windowmove "$win" 0 0 2> /dev/null
            until_ok 5 on_screen
        fi
        # shellcheck disable=SC2046
        where=$("$layout" $(inside "$win"))
        # shellcheck disable=SC2086
        set -- $where
        shoot || { bad "$name: F12 wrote no screenshot"; return; }
        xwd -root -silent > "$WORK/$MODE-$name.xwd"
        shot=$(ls -t "$GAME"/kestrion-*.png 2> /dev/null | head -1)
        if [ -z "$shot" ]; then bad "$name: no screenshot to compare with"; return; fi
        if python3 "$E2E_DIR/xdisplay.py" "$WORK/$MODE-$name.xwd" "$shot" "$@" > "$WORK/$MODE-$name.txt"; then
            echo "ok ($MODE): $name shows the picture whole at ${*:1:4}"
            return
        fi
        [ "$SECONDS" -ge "$deadline" ] && break
        sleep 0.5
    done
    bad "$name: the screen is not the picture at ${*:1:4} in ${*:5:4}"
    cat "$WORK/$MODE-$name.txt"
}
# resize W H: the window with an inside of W x H, all on the screen, once
# the X server says so.  A window manager may place the window anew after
# its size changes: it is moved to the corner again until it stays there
# (the checks read the window's place and size afterwards).
on_screen() {
    local x y w h
    read -r x y w h < <(inside "$win")
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ]
}
resized() {
    local x y w h
    read -r x y w h < <(inside "$win")
    [ "$w $h" = "$1 $2" ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ] && return 0
    xdotool windowsize "$win" "$1" "$2" 2> /dev/null
    xdotool windowmove "$win" 0 0 2> /dev/null
    return 1
}
resize() {
    xdotool windowmove --sync "$win" 0 0 2> /dev/null || xdotool windowmove "$win" 0 0
    xdotool windowsize --sync "$win" "$1" "$2" 2> /dev/null || xdotool windowsize "$win" "$1" "$2"
    until_ok 20 resized "$1" "$2" || echo "note ($MODE): the window is $(inside "$win"), not $1 x $2 inside on the screen"
}
fullscreen() { [ "$(inside "$win")" = "0 0 1024 768" ]; }
windowed() { ! fullscreen; }
# start_game NAME ARGS...: the game in a fresh copy $WORK/$MODE-NAME ($GAME),
# its standard error in $WORK/$MODE-NAME.err ($err), pid in $pid, its
# window in $win (empty when none came).
start_game() {
    local name=$1
    shift
    GAME="$WORK/$MODE-$name"
    err="$WORK/$MODE-$name.err"
    rm -rf "$GAME"
    copy_game "$GAME_DIR" "$GAME"
    (cd "$GAME" && exec "$KESTRION" "$@" > "$err" 2>&1) &
    pid=$!
    find_window || win=""
}
# past_logo: the window has the focus and the title screen, which stays as
# it is, has followed the logo.
past_logo() {
    focus "$win"
    sleep 5
    xdotool key space
    sleep 3
}

# --- the keys of the window, integer scaling, fullscreen, screenshot, icon,
# SIGINT, and the journal recorded meanwhile playing back headless.
session_keys() {
    start_game game --seconds 120 --scaling integer --record "$WORK/$MODE.journal"
    if [ -z "$win" ]; then
        no_window "the session"; return
    fi
    until_ok 30 has_icon || bad "the window has no 128 x 128 icon"
    past_logo
    shoot || bad "F12 wrote no screenshot"
    grep -q "^kestrion: screenshot $(realpath "$GAME")/kestrion-[0-9]\{8\}-[0-9]\{6\}\.png (320 x 200)$" "$err" \
        || bad "F12 said nothing on standard error"
    ls "$GAME"/kestrion-*.png > /dev/null 2>&1 || bad "F12 wrote no kestrion-YYYYMMDD-HHMMSS.png"
    read -r x y w h < <(inside "$win")
    [ "$w $h" = "640 480" ] || bad "the window is $w x $h on a 1024 x 768 screen, not 640 x 480"
    compare window at_corner
    xdotool key F11
    until_ok 20 fullscreen || bad "F11: the window is $(inside "$win"), not the whole screen"
    compare fullscreen-F11 on_whole_screen
    xdotool key alt+Return
    until_ok 20 windowed || bad "Alt+Enter: the window stayed fullscreen"
    compare windowed-again at_corner
    xdotool key alt+Return
    until_ok 20 fullscreen || bad "Alt+Enter: the window is $(inside "$win"), not the whole screen"
    compare fullscreen-alt-enter on_whole_screen
    xdotool key F11
    until_ok 20 windowed || bad "F11: the window stayed fullscreen"
    # Larger windows, all on the screen: still one whole multiple, centred.
    for size in "900 700" "1000 650"; do
        # shellcheck disable=SC2086
        resize $size
        compare "integer-${size/ /x}" centred
    done
    ends_on INT
    [ -s "$GAME/kestrion.cfg" ] || bad "SIGINT: the settings were not saved"
    if [ "$(grep -ci 'sound' "$err")" -gt 1 ] || grep -q "ALSA lib" "$err"; then
        bad "more than one line about the sound device"; cat "$err"
    fi

    # The journal has the Alt of Alt+Enter but never its Enter, and plays back.
    local j="$WORK/$MODE.journal" replay="$WORK/$MODE-replay" before=$fail
    grep -q " key 38$" "$j" || bad "the journal lacks the Alt of Alt+Enter"
    grep -q " key 1c$\| key 9c$" "$j" && bad "the Enter of Alt+Enter reached the PC"
    [ "$(grep -c ' shot kestrion-' "$j")" -ge 2 ] || bad "the journal lacks the screenshots"
    copy_game "$GAME_DIR" "$replay"
    (cd "$replay" && timeout 120 "$KESTRION" --headless --replay "$j" --out "$replay/out" > "$WORK/$MODE-replay.err" 2>&1) \
        || { bad "the headless replay ended with status $?"; cat "$WORK/$MODE-replay.err"; }
    for shot in "$GAME"/kestrion-*.png; do
        cmp -s "$shot" "$replay/out/$(basename "$shot")" || bad "the replay's $(basename "$shot") differs from the window's"
    done
    cmp -s "$GAME/kestrion.cfg" "$replay/kestrion.cfg" || bad "the replay saved other settings"
    [ "$fail" = "$before" ] && echo "ok ($MODE): the window's journal replays headless to the same screenshots and settings"
}

# --- fit scaling in a wide and a tall window, and SIGTERM.
session_fit() {
    start_game fit --seconds 120 --scaling fit
    if [ -z "$win" ]; then
        no_window "--scaling fit"; return
    fi
    past_logo
    for size in "1000 600" "700 700"; do
        # shellcheck disable=SC2086
        resize $size
        compare "fit-${size/ /x}" fitted
    done
    ends_on TERM
}

# --- --pause-inactive: while another window has the focus the machine's
# clock stands still, so a run of 4 seconds of machine time lasts longer by
# the time without focus; without the option it does not.  The time is
# counted from the window's coming to its end, so that a slow start does
# not count.
session_pause() {
    xclock > /dev/null 2>&1 &
    local clock_pid=$! other="" before=$fail
    found_clock() {
        other=$(xdotool search --onlyvisible --class xclock 2> /dev/null | head -1)
        [ -n "$other" ]
    }
    until_ok 30 found_clock ||
        bad "xclock showed no window (the X server $(xdpyinfo > /dev/null 2>&1 && echo answers || echo "does not answer"))"
    for option in --pause-inactive ""; do
        # shellcheck disable=SC2086
        start_game pause --seconds 4 $option
        local start
        start=$(date +%s.%N)
        if [ -z "$win" ]; then
            no_window "${option:-without --pause-inactive}"; continue
        fi
        focus "$win"
        sleep 1
        [ -n "$other" ] && focus "$other"
        sleep 5
        # Back to the game, if it is still there.
        found_window && focus "$win"
        wait "$pid"
        took=$(echo "$(date +%s.%N) - $start" | bc)
        if [ -n "$option" ]; then
            [ "$(echo "$took > 8" | bc)" = 1 ] || bad "--pause-inactive: 4 machine seconds with 5 without focus took only $took s"
        else
            [ "$(echo "$took < 8" | bc)" = 1 ] || bad "without --pause-inactive the run stood still ($took s)"
        fi
    done
    kill "$clock_pid" 2> /dev/null
    wait "$clock_pid" 2> /dev/null
    [ "$fail" = "$before" ] && echo "ok ($MODE): --pause-inactive stops the machine while the window lacks focus"
}

# on_own_server MODE PART: session_PART on a virtual X server of its own
# (at a display number whose lock it holds, so that several scripts at once
# never share one), with openbox first when MODE is "openbox".
on_own_server() {
    MODE=$1
    local part=$2 xvfb_pid="" n
    wm_pid=""
    # A display number of our own: Xvfb takes the number's lock file or ends
    # at once when another server has it, so a number is tried until our
    # server holds the lock and answers.  (Servers that pick their own number
    # keep no lock, and two started at once can end up on one number.)
    ours() { [ "$(tr -d ' ' < "/tmp/.X$n-lock" 2> /dev/null)" = "$xvfb_pid" ] && DISPLAY=":$n" xdpyinfo > /dev/null 2>&1; }
    gone() { ! kill -0 "$xvfb_pid" 2> /dev/null; }
    ours_or_gone() { ours || gone; }
    for _ in $(seq 50); do
        n=$((200 + RANDOM % 800))
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >> "$WORK/$1-$2.xvfb.log" 2>&1 &
        xvfb_pid=$!
        until_ok 30 ours_or_gone && ours && break
        kill "$xvfb_pid" 2> /dev/null
        wait "$xvfb_pid" 2> /dev/null
        xvfb_pid=""
    done
    if [ -z "$xvfb_pid" ]; then
        bad "Xvfb did not start"; cat "$WORK/$1-$2.xvfb.log"; return
    fi
    export DISPLAY=":$n"
    if [ "$MODE" = openbox ]; then
        # Under a heavy load openbox can take long to start, or end early
        # (its log says why): it gets a minute, and one start again.
        local try
        for try in 1 2; do
            openbox >> "$WORK/$1-$2.openbox.log" 2>&1 &
            wm_pid=$!
            wm_or_gone() { has_wm || ! kill -0 "$wm_pid" 2> /dev/null; }
            until_ok 60 wm_or_gone && has_wm && break
            kill "$wm_pid" 2> /dev/null
            wait "$wm_pid" 2> /dev/null
            wm_pid=""
        done
        if [ -z "$wm_pid" ]; then
            bad "openbox did not take the screen (tried twice; its log follows)"
            cat "$WORK/$1-$2.openbox.log"
        fi
    fi
    "session_$part"
    if [ -n "$wm_pid" ]; then
        kill "$wm_pid"
        wait "$wm_pid" 2> /dev/null
    fi
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2> /dev/null
    unset DISPLAY
}

window_sessions() {
    fail=0
    on_own_server bare "$1"
    on_own_server openbox "$1"
    return "$fail"
}
