#!/bin/bash
# Without the sound-effect data file the program ends with status 30 and
# names both files of the database in its clue.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
rm -f "$WORK/ksnsfx.dbo"
printf 'wait 10s\n' > "$WORK/script.txt"
cd "$WORK"
timeout 60 "$KESTRION" --headless --script script.txt --out "$WORK/out" > "$WORK/stdout.txt" 2>&1
status=$?
if [ $status -ne 30 ]; then
    echo "exit status $status, expected 30"
    cat "$WORK/stdout.txt"
    exit 1
fi
for text in "file not found" "clue:'db_load: missing file(s): 'ksnsfx.dbo' or 'ksnsfx.dbk''"; do
    if ! grep -qF "$text" "$WORK/stdout.txt"; then
        echo "missing: $text"
        cat "$WORK/stdout.txt"
        exit 1
    fi
done
echo "ok"
