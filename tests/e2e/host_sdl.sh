#!/bin/bash
# The window host under SDL's dummy drivers and under a virtual X server:
# it opens, plays, and a closed window (here: the end of --seconds) ends the
# program the way a confirmed exit does, with the exit handlers run (the
# settings file is written at every exit) and status 0.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
fail=0

# Registered only for a build with the window host (CMake leaves this script
# out otherwise), so a binary without one is a failure here.
if "$KESTRION" --seconds 1 2>&1 | grep -q "built without a window"; then
    echo "FAIL: the binary was built without the SDL host"
    exit 1
fi

run() {  # run NAME command-prefix...
    local name=$1
    shift
    copy_game "$GAME_DIR" "$WORK/$name"
    local status=0
    (cd "$WORK/$name" && timeout 60 "$@" "$KESTRION" --seconds 3 > "$WORK/$name.out" 2>&1) || status=$?
    if [ "$status" != 0 ]; then
        echo "FAIL ($name): status $status"; cat "$WORK/$name.out"; fail=1
    elif [ ! -s "$WORK/$name/kestrion.cfg" ]; then
        echo "FAIL ($name): no settings file written at the end"; fail=1
    else
        echo "ok ($name)"
    fi
}

run dummy env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# The set-up (scripts/install-deps.sh) installs xvfb-run; without it this
# part fails rather than passing unseen.
if command -v xvfb-run > /dev/null; then
    # The desktop libraries SDL loads under X keep a few allocations to the
    # end of the process; a sanitizer build does not count leaks in this run
    # (the dummy run above still does).
    run xvfb env SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        xvfb-run -a -s "-screen 0 1024x768x24"
else
    echo "FAIL (xvfb): xvfb-run is not installed"
    fail=1
fi
exit "$fail"
