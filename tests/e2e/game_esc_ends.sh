#!/bin/bash
# Esc in play asks the exit question; y ends the run the way a confirmed
# exit does: status 0.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
cd "$WORK/game"

# Esc in the game, once the logo has gone, and y to the question; --seconds
# keeps the run going well past the keys, so only they can end it in time.
printf 'wait 4s\nkey space\nwait 3s\nkey esc\nwait 500ms\nkey y\n' > "$WORK/script.txt"
status=0
timeout 60 "$KESTRION" --headless --script "$WORK/script.txt" --seconds 3000 --out "$WORK/out" \
    > "$WORK/stdout" 2> "$WORK/stderr" || status=$?
if [ "$status" != 0 ]; then
    echo "key esc, y ended with status $status"; cat "$WORK/stderr"; exit 1
fi
echo "ok"
