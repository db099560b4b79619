#!/bin/bash
# Without the logo file the program prints the hint, waits for a key and
# ends with status 1 before reading any other data file.  The game's folder
# is given with --dir and the binary is a copy in a folder of its own, so
# that no installed data stands in for the missing logo.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
mkdir -p "$WORK/bin"
cp "$KESTRION" "$WORK/bin/kestrion"
KESTRION="$WORK/bin/kestrion"
rm -f "$WORK/lumo.lcr" "$WORK/kestrion.cfg"
printf 'wait 500ms\nkey space\nwait 1s\n' > "$WORK/script.txt"
cd "$WORK"
timeout 60 "$KESTRION" --headless --dir "$WORK" --script script.txt --out "$WORK/out" > "$WORK/stdout.txt" 2>&1
status=$?
if [ $status -ne 1 ]; then
    echo "exit status $status, expected 1"
    cat "$WORK/stdout.txt"
    exit 1
fi
for text in "Problem!  Unable to access file 'lumo.lcr'." "Thank you!! (Press Any Key)"; do
    if ! grep -qF "$text" "$WORK/stdout.txt"; then
        echo "missing: $text"
        cat "$WORK/stdout.txt"
        exit 1
    fi
done
if [ -e "$WORK/kestrion.cfg" ]; then
    echo "the settings were read or written before the logo check"
    exit 1
fi
echo "ok"
