#!/bin/bash
# The in-game keys of the real program, headless: F1 shows the help text on
# the text screen and PgDn scrolls it; P there prints it; Esc goes back to
# play with the picture rebuilt; P pauses and any key goes on; Alt+F3 adds
# ships, and such a game skips the Hall Of Fame; Ctrl+J, F2 and F5 open their
# screens and come back to play; F1 in the pause comes back
# to the pause and a click ends it; F10 in the pause ends the game.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
cat > "$WORK/script.txt" <<'SCRIPT'
wait 6500ms
key enter
# the device question: keyboard
wait 1ticks
key k
wait 945ms
shot play.png
key f1
wait 500ms
shot help1.png
key pgdn
wait 300ms
shot help2.png
key p
wait 300ms
shot prompt.png
key enter
wait 500ms
shot printed.png
key esc
wait 1s
shot back.png
key p
wait 500ms
shot paused.png
wait 1s
shot still.png
key x
wait 1s
shot resumed.png
key p
wait 300ms
key f1
wait 500ms
shot pausehelp.png
key esc
wait 500ms
shot paused2.png
click left
wait 1s
shot resumed2.png
down ctrl
down j
wait 100ms
up j
up ctrl
wait 500ms
shot joycal.png
key esc
wait 300ms
key space
wait 1s
shot afterjoy.png
key f2
wait 500ms
shot hof.png
key space
wait 1s
shot afterhof.png
key f5
wait 500ms
shot audio.png
key esc
wait 1s
shot afteraudio.png
down alt
down f3
wait 100ms
up f3
up alt
wait 500ms
shot cheatbox.png
wait 1400ms
shot cheatbox2.png
wait 500ms
shot cheatgone.png
wait 1s
shot cheat.png
key p
wait 300ms
key f10
wait 1s
shot over.png
wait 3s
shot next.png
SCRIPT
cd "$WORK"
run_game --script script.txt --out "$WORK/out"
python3 "$E2E_DIR/game_keys.py" "$WORK/out" "$WORK"
