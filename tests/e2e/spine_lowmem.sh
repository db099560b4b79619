#!/bin/bash
# A machine without the memory for the two 38400-byte buffers of the game
# screen: start-up ends with the memory message and status 10.
set -u
exe=$(realpath "$1")
game=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/game_copy.bash"
copy_game "$game" "$work"
rm -f "$work/kestrion.cfg" "$work/kestrion.dat"
printf 'wait 8s\nkey esc\n' > "$work/script.txt"
cd "$work"
for kb in 20 60; do
    timeout 60 "$exe" --headless --heap-kb $kb --script script.txt --out "$work/out" \
        > "$work/stdout.txt" 2>&1
    status=$?
    if [ $status -ne 10 ]; then
        echo "heap $kb KB: exit status $status, expected 10"
        cat "$work/stdout.txt"
        exit 1
    fi
    if ! grep -qF "insufficient conventional ram available" "$work/stdout.txt"; then
        echo "heap $kb KB: no memory message"
        cat "$work/stdout.txt"
        exit 1
    fi
done
echo "ok"
