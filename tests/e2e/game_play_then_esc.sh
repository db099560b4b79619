#!/bin/bash
# The real program, headless: past the logo into play, a screenshot of the
# game screen, then Esc and y to the exit question end the program normally.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
cat > "$WORK/script.txt" <<'SCRIPT'
# the logo takes at most 100 ticks; Enter on the title screen starts a game
wait 6500ms
key enter
wait 1ticks
# the device question: keyboard
key k
wait 445ms
shot play.png
key esc
wait 500ms
key y
wait 2s
SCRIPT
cd "$WORK"
run_game --script script.txt --seconds 600 --out "$WORK/out"
png="$WORK/out/play.png"
if [ ! -s "$png" ]; then
    echo "no screenshot"
    exit 1
fi
# PNG signature, then the IHDR width and height: 640 x 480 in play.
size=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')
if [ "$size" != "00000280000001e0" ]; then
    echo "screenshot size bytes $size, expected 640 x 480"
    exit 1
fi
echo "ok"
