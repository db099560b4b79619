#!/bin/bash
# A script that lets the logo go, waits two seconds in the game and takes a
# shot gives a 640 x 480 PNG of the game screen, and two runs of it give
# identical files.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"
# The logo stays up for 50 ticks at least; a key after that ends it.
printf 'wait 4s\nkey space\nwait 2s\nkey space\nwait 1ticks\nkey k\nwait 2s\nshot game.png\n' > "$WORK/script.txt"
for run in 1 2; do
    # Each run plays in a fresh copy of the game's directory, so that the
    # files it writes (settings, scores, log) are its own.
    copy_game "$GAME_DIR" "$WORK/game$run"
    cd "$WORK/game$run"
    timeout 60 "$KESTRION" --headless --script "$WORK/script.txt" --out "$WORK/out$run" > "$WORK/stdout$run" || {
        echo "run $run ended with status $?"; exit 1; }
    test -s "$WORK/out$run/game.png" || { echo "run $run wrote no screenshot"; exit 1; }
done

python3 - "$WORK/out1/game.png" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from screenshot import read_rgb
w, h, rows = read_rgb(sys.argv[1])
assert (w, h) == (640, 480), "screenshot is %dx%d, not 640x480" % (w, h)
PY

cmp "$WORK/out1/game.png" "$WORK/out2/game.png" || { echo "two runs gave different screenshots"; exit 1; }
# Everything else the two runs wrote is the same too.
(cd "$WORK/game1" && find . -type f | sort) > "$WORK/files1"
(cd "$WORK/game2" && find . -type f | sort) > "$WORK/files2"
cmp "$WORK/files1" "$WORK/files2" || { echo "two runs wrote different files"; exit 1; }
while read -r f; do
    cmp "$WORK/game1/$f" "$WORK/game2/$f" || { echo "two runs wrote different $f"; exit 1; }
done < "$WORK/files1"
for f in $(cd "$WORK/out1" && ls); do
    cmp "$WORK/out1/$f" "$WORK/out2/$f" || { echo "two runs wrote different $f"; exit 1; }
done
echo "ok"
