#!/bin/bash
# The title screen of the real program, headless: the picture as stored with
# the notice line and no last score on the first start; the start button's
# corners cycling through the 16 standard colours; the ambient beat; clicks
# one pixel outside the buttons doing nothing and clicks on their edges
# acting as their keys (help shows the help text, start starts a game after
# the device question, exit asks the exit question, scores shows the Hall Of
# Fame, and each puts the picture back); a
# game that scored and ended with F10 brings the title back, after the Hall
# Of Fame table, with its score.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
# The pointer starts at (32, 147); one pixel is 2 mickeys either way.
{
cat <<'SCRIPT'
wait 6500ms
shot title1.png
wait 55ms
shot title2.png
# one pixel left of the start button, then left of the help button
mouse -36 -10
click left
wait 200ms
shot outside1.png
mouse 16 26
click left
wait 200ms
shot outside2.png
# the help button's top-left corner: the help text; Esc goes back
mouse 2 0
click left
wait 500ms
shot help.png
key esc
wait 500ms
shot back.png
# F5: the audio box over the picture; Esc closes it
key f5
wait 500ms
shot audio.png
key esc
wait 500ms
shot afteraudio.png
# one pixel below the start button's bottom-left corner, then the corner
mouse -16 -2
click left
wait 200ms
shot outside3.png
mouse 0 -2
click left
# the device question: keyboard
wait 300ms
shot question.png
# Esc leaves the question without an answer: the title screen again
key esc
wait 500ms
shot cancelled.png
key enter
wait 300ms
key k
wait 700ms
shot play.png
# turn once round, firing, so that shots chip the rings; then end the game
SCRIPT
for _ in $(seq 44); do printf 'key right\nwait 60ms\nkey ctrl\nwait 120ms\n'; done
cat <<'SCRIPT'
wait 1s
shot scored.png
key f10
# the game over screen, then the Hall Of Fame table until a key
wait 5s
key space
wait 1s
shot title3.png
# the exit button's top-left corner: the exit question; n keeps the program
# (the pointer goes to the top-left corner first: the moves stop at the edges)
mouse -1000 -1000
mouse 78 362
click left
wait 500ms
shot exitq.png
# F1 in the question: the help text, then the question again
key f1
wait 500ms
shot exithelp.png
key esc
wait 500ms
shot exitq2.png
key n
wait 500ms
shot afterexit.png
# the scores button's bottom-right corner: the Hall Of Fame; a key goes back
# (the question put the pointer on its own button)
mouse -1000 -1000
mouse 130 358
click left
wait 500ms
shot scores.png
key space
wait 500ms
shot afterscores.png
SCRIPT
} > "$WORK/script.txt"
cd "$WORK"
run_game --script script.txt --out "$WORK/out" --audio title.wav
python3 "$E2E_DIR/game_title.py" "$WORK/out" "$WORK"
