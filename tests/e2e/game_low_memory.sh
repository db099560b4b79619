#!/bin/bash
# A machine without the memory for the two 38400-byte buffers of the game
# screen: start-up ends with the memory message and status 10.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
rm -f "$WORK/kestrion.cfg" "$WORK/kestrion.dat"
printf 'wait 8s\nkey esc\n' > "$WORK/script.txt"
cd "$WORK"
for kb in 20 60; do
    timeout 60 "$KESTRION" --headless --heap-kb $kb --script script.txt --out "$WORK/out" \
        > "$WORK/stdout.txt" 2>&1
    status=$?
    if [ $status -ne 10 ]; then
        echo "heap $kb KB: exit status $status, expected 10"
        cat "$WORK/stdout.txt"
        exit 1
    fi
    if ! grep -qF "insufficient conventional ram available" "$WORK/stdout.txt"; then
        echo "heap $kb KB: no memory message"
        cat "$WORK/stdout.txt"
        exit 1
    fi
done
echo "ok"
