#!/bin/bash
# A whole game, headless, flown from the keyboard: the ship turns and edges
# until a heading points at the core, then fires until the fortress falls.
# Hunters leave the fortress meanwhile; the fortress collapses and explodes,
# the bonus text follows and the next wave comes with a double inner ring.
# There the ship opens a way through the rings, the cannon's shells come out
# along it and the ship is lost; the rest of the ships go the same way and
# the game ends.  The screenshots must show each of these.
#
# The game is deterministic for a given start time, so the script below has
# fixed times.  Any change in the course of a game (another random draw
# somewhere, a title screen that waits for a key) makes it miss.  Run with
# REPLAN=1 set and the test then flies the game itself: it replays the
# game from the start with the moves so far, looks at screenshots to find the
# ship and where it points, and adds turns, thrust and fire until each event
# has happened (a few minutes).  The script it finds is printed, to be put
# here in place of the old one.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"

copy_game "$GAME_DIR" "$WORK/game"

# n taps of fire, 70 ms apart.
fire() { for _ in $(seq "$1"); do echo "key space"; echo "wait 70ms"; done; }
# n volleys of three taps, a quarter of a second each.
volley() {
    for _ in $(seq "$1"); do
        echo "key space"; echo "wait 70ms"; echo "key space"; echo "wait 70ms"
        echo "key space"; echo "wait 110ms"
    done
}

# The flight, as REPLAN=1 found it.
{
    echo "wait 7000ms"
    echo "down k"
    echo "wait 455ms"
    echo "up k"
    echo "wait 60ms"
    echo "down semicolon"
    echo "wait 98ms"
    echo "up semicolon"
    echo "wait 1648ms"
    echo "down k"
    echo "wait 15ms"
    echo "up k"
    echo "wait 60ms"
    echo "down semicolon"
    echo "wait 15ms"
    echo "up semicolon"
    echo "wait 1648ms"
    echo "down l"
    echo "wait 70ms"
    echo "up l"
    echo "wait 60ms"
    echo "down l"
    echo "wait 15ms"
    echo "up l"
    echo "wait 60ms"
    echo "down l"
    echo "wait 15ms"
    echo "up l"
    echo "wait 60ms"
    volley 2
    echo "key space"
    echo "shot hunters.png"
    echo "wait 70ms"
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 110ms"
    volley 17
    echo "key space"
    echo "shot shell.png"
    echo "wait 70ms"
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 110ms"
    volley 5
    echo "key space"
    echo "shot ship_lost.png"
    echo "wait 70ms"
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 110ms"
    echo "key space"
    echo "shot ship_explodes.png"
    echo "wait 70ms"
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 110ms"
    volley 3
    echo "key space"
    echo "shot new_ship.png"
    echo "wait 70ms"
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 110ms"
    echo "down l"
    echo "wait 15ms"
    echo "up l"
    echo "wait 60ms"
    echo "down semicolon"
    echo "wait 43ms"
    echo "up semicolon"
    echo "wait 1648ms"
    echo "down l"
    echo "wait 98ms"
    echo "up l"
    echo "wait 60ms"
    echo "down l"
    echo "wait 15ms"
    echo "up l"
    echo "wait 60ms"
    volley 15
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 1110ms"
    echo "down k"
    echo "wait 180ms"
    echo "up k"
    echo "wait 60ms"
    volley 13
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 12ms"
    echo "shot fortress_falls.png"
    echo "wait 58ms"
    echo "key space"
    echo "wait 110ms"
    volley 2
    echo "down k"
    echo "wait 132ms"
    echo "shot fortress_explodes.png"
    echo "wait 186ms"
    echo "up k"
    echo "wait 60ms"
    echo "down k"
    echo "wait 15ms"
    echo "up k"
    echo "wait 60ms"
    echo "down semicolon"
    echo "wait 43ms"
    echo "up semicolon"
    echo "wait 1648ms"
    echo "down k"
    echo "wait 153ms"
    echo "up k"
    echo "wait 60ms"
    echo "down k"
    echo "wait 15ms"
    echo "up k"
    echo "wait 60ms"
    volley 2
    echo "key space"
    echo "shot bonus.png"
    echo "wait 70ms"
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 110ms"
    volley 5
    echo "down l"
    echo "wait 345ms"
    echo "up l"
    echo "wait 60ms"
    echo "down semicolon"
    echo "wait 98ms"
    echo "up semicolon"
    echo "wait 297ms"
    echo "shot wave2.png"
    echo "wait 1351ms"
    echo "down k"
    echo "wait 15ms"
    echo "up k"
    echo "wait 60ms"
    volley 7
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 70ms"
    echo "key space"
    echo "wait 12110ms"
    echo "shot game_over.png"
    echo "exit"
} > "$WORK/script.txt"

cd "$WORK/game"
python3 "$E2E_DIR/game_whole_game.py" "$KESTRION" "$WORK/game" "$WORK" "$WORK/script.txt"
