#!/bin/bash
# A game steered by the mouse, headless: M answers the device question; then
# mickeys to the right turn the ship, and go on turning it after the driver's
# position has reached the screen's right edge; the left button fires and
# the right one thrusts.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
{
    echo "# past the logo (at most 100 ticks), Enter on the title screen, M"
    echo "wait 6500ms"
    echo "key enter"
    echo "wait 1ticks"
    echo "key m"
    echo "wait 1s"
    echo "shot start.png"
    # 8 mickeys a tick (4 a frame) turn the ship a step a frame.
    for _ in $(seq 10); do echo "mouse 8 0"; echo "wait 1ticks"; done
    echo "shot turned.png"
    echo "mouse 3000 0"
    echo "wait 1ticks"
    echo "shot at_edge.png"
    for _ in $(seq 10); do echo "mouse 8 0"; echo "wait 1ticks"; done
    echo "shot past_edge.png"
    echo "click left"
    echo "wait 150ms"
    echo "shot fired.png"
    echo "button right down"
    echo "wait 600ms"
    echo "button right up"
    echo "wait 200ms"
    echo "shot moved.png"
    echo "exit"
} > "$WORK/script.txt"
cd "$WORK/game"
timeout 60 "$KESTRION" --headless --script "$WORK/script.txt" --out "$WORK/out" > "$WORK/stdout" 2>&1 || {
    echo "kestrion ended with status $?"; cat "$WORK/stdout"; exit 1; }
python3 "$E2E_DIR/game_mouse_steering.py" "$WORK/out"
