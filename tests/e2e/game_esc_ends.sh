#!/bin/bash
# Esc ends the run the way a confirmed exit does: status 0.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
cd "$WORK/game"

# Esc in the game, once the logo has gone; --seconds keeps the run going
# well past the key, so only the key can end it in time.
printf 'wait 4s\nkey space\nwait 3s\nkey esc\n' > "$WORK/script.txt"
status=0
timeout 60 "$KESTRION" --headless --script "$WORK/script.txt" --seconds 3000 --out "$WORK/out" \
    > "$WORK/stdout" 2> "$WORK/stderr" || status=$?
if [ "$status" != 0 ]; then
    echo "key esc ended with status $status"; cat "$WORK/stderr"; exit 1
fi
echo "ok"
