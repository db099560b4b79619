#!/bin/bash
# Without the logo file the program prints the hint, waits for a key and
# ends with status 1 before reading any other data file.
set -u
exe=$(realpath "$1")
game=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/game_copy.bash"
copy_game "$game" "$work"
rm -f "$work/lumo.lcr" "$work/kestrion.cfg"
printf 'wait 500ms\nkey space\nwait 1s\n' > "$work/script.txt"
cd "$work"
timeout 60 "$exe" --headless --script script.txt --out "$work/out" > "$work/stdout.txt" 2>&1
status=$?
if [ $status -ne 1 ]; then
    echo "exit status $status, expected 1"
    cat "$work/stdout.txt"
    exit 1
fi
for text in "Problem!  Unable to access file 'lumo.lcr'." "Thank you!! (Press Any Key)"; do
    if ! grep -qF "$text" "$work/stdout.txt"; then
        echo "missing: $text"
        cat "$work/stdout.txt"
        exit 1
    fi
done
if [ -e "$work/kestrion.cfg" ]; then
    echo "the settings were read or written before the logo check"
    exit 1
fi
echo "ok"
