#!/bin/bash
# The real program, headless: a game ended with F10 shows the game over
# screen on the 320 x 200 screen.  Its text must be the built-in 6 x 8 font
# doubled in both directions, white with a black shadow one pixel down and
# right, on the dark red background, pixel for pixel.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
cat > "$WORK/script.txt" <<'SCRIPT'
# the logo takes at most 100 ticks; Enter on the title screen starts a game,
# which F10 ends at once
wait 6500ms
key enter
wait 1ticks
# the device question: keyboard
key k
wait 445ms
key f10
wait 1s
shot over.png
SCRIPT
cd "$WORK"
run_game --script script.txt --out "$WORK/out"
python3 "$E2E_DIR/vgaprn_gameover.py" "$WORK/out/over.png"
