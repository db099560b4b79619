#!/bin/bash
# Without the stroke font the program ends at start-up with abort code 30 and
# names the missing file.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
rm "$WORK/game/ksnf4.f"
printf 'wait 10s\n' > "$WORK/script.txt"
cd "$WORK/game"
timeout 60 "$KESTRION" --headless --script "$WORK/script.txt" --out "$WORK/out" > "$WORK/stdout" 2>&1
status=$?
if [ $status -ne 30 ]; then
    echo "exit status $status, expected 30"
    cat "$WORK/stdout"
    exit 1
fi
if ! grep -q "font file 'ksnf4.f' missing" "$WORK/stdout"; then
    echo "no clue naming the font file:"
    cat "$WORK/stdout"
    exit 1
fi
echo "ok"
