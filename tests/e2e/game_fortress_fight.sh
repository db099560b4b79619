#!/bin/bash
# The fortress fight, headless: the ship waits where it was placed, fires,
# then turns through every heading firing as it goes.  The screenshots must
# show the rings in their colour bands at their radii, the ship near the left
# edge where a new ship is placed, shots on their way from it, a score that
# has moved, and the cannon turned toward the ship.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"

copy_game "$GAME_DIR" "$WORK/game"

{
    echo "# past the logo (at most 100 ticks), Enter on the title screen, into play"
    echo "wait 6500ms"
    echo "key enter"
    echo "wait 1ticks"
    echo "key k"  # the device question: keyboard
    echo "wait 445ms"
    echo "shot rest.png"
    echo "key ctrl"
    echo "wait 330ms"
    echo "shot fired.png"
    echo "wait 1500ms"
    # Turn a step or two and fire, most of the way round: six seconds.
    for i in $(seq 30); do
        echo "key left"
        echo "wait 100ms"
        echo "key ctrl"
        echo "wait 100ms"
        if [ "$i" = 20 ]; then echo "shot sweep.png"; fi
    done
    echo "wait 1500ms"
    echo "shot end.png"
    # One more shot shows the heading; then thrust for 300 ms and coast.
    echo "key ctrl"
    echo "wait 330ms"
    echo "shot aim.png"
    echo "down up"
    echo "wait 300ms"
    echo "up up"
    echo "wait 200ms"
    echo "shot flown.png"
    echo "key esc"
    echo "wait 2s"
} > "$WORK/script.txt"

cd "$WORK/game"
timeout 120 "$KESTRION" --headless --script "$WORK/script.txt" --out "$WORK/out" > "$WORK/stdout" 2>&1 || {
    echo "kestrion ended with status $?"; cat "$WORK/stdout"; exit 1; }

python3 "$E2E_DIR/game_fortress_fight.py" "$WORK/out"
