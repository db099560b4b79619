#!/bin/bash
# The window host's drawing choice: --version --verbose names it, --verbose
# names it at start, --renderer picks one, and a renderer that is not there
# (or a name that cannot be one) ends the run with a message.  Without a
# graphics card (SDL's dummy display, or a virtual X server on a system
# without one) the window's own pixels are used.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
fail=0
export SDL_AUDIODRIVER=dummy
check() {  # check NAME EXPECTED-STATUS PATTERN command...
    local name=$1 want=$2 pattern=$3
    shift 3
    local status=0
    (cd "$WORK/game" && timeout 60 "$@" > "$WORK/$name.out" 2>&1) || status=$?
    if [ "$status" != "$want" ]; then
        echo "FAIL ($name): status $status, wanted $want"; cat "$WORK/$name.out"; fail=1
    elif ! grep -q -- "$pattern" "$WORK/$name.out"; then
        echo "FAIL ($name): no '$pattern' in:"; cat "$WORK/$name.out"; fail=1
    else
        echo "ok ($name)"
    fi
}
copy_game "$GAME_DIR" "$WORK/game"
check version-dummy 0 "renderer: software (the window's own pixels" \
    env SDL_VIDEODRIVER=dummy "$KESTRION" --version --verbose
check run-verbose 0 "kestrion: renderer: software" \
    env SDL_VIDEODRIVER=dummy "$KESTRION" --seconds 1 --verbose
check run-sound 0 "kestrion: sound: dummy, " env SDL_VIDEODRIVER=dummy "$KESTRION" --seconds 1 --verbose
check asked-software 0 "asked for" env SDL_VIDEODRIVER=dummy "$KESTRION" --version --verbose --renderer software
check missing 1 "no renderer called nosuch" env SDL_VIDEODRIVER=dummy "$KESTRION" --seconds 1 --renderer nosuch
check bad-name 2 "renderer" "$KESTRION" --renderer "../x"
if command -v xvfb-run > /dev/null; then
    if [ ! -e /dev/dri ] && ! ls /dev/nvidia* > /dev/null 2>&1; then
        check version-xvfb 0 "no graphics device" env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
            xvfb-run -a -s "-screen 0 1024x768x24" "$KESTRION" --version --verbose
    fi
    check run-xvfb 0 "kestrion: renderer: " env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        xvfb-run -a -s "-screen 0 1024x768x24" "$KESTRION" --seconds 2 --verbose --renderer software
else
    # The set-up installs xvfb-run; without it this part fails, never passes unseen.
    echo "FAIL (xvfb): xvfb-run is not installed"
    fail=1
fi
exit "$fail"
