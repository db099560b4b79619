#!/bin/bash
# Without the sound-effect data file the program ends with status 30 and
# names both files of the database in its clue.
set -u
exe=$(realpath "$1")
game=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$game" -maxdepth 1 -type f ! -name kestrion ! -name kestrion.cfg ! -name kestrion.dat \
    ! -name debug.out ! -name kestrion.prn -exec cp {} "$work/" \;
rm -f "$work/ksnsfx.dbo"
printf 'wait 10s\n' > "$work/script.txt"
cd "$work"
timeout 60 "$exe" --headless --script script.txt --out "$work/out" > "$work/stdout.txt" 2>&1
status=$?
if [ $status -ne 30 ]; then
    echo "exit status $status, expected 30"
    cat "$work/stdout.txt"
    exit 1
fi
for text in "file not found" "clue:'db_load: missing file(s): 'ksnsfx.dbo' or 'ksnsfx.dbk''"; do
    if ! grep -qF "$text" "$work/stdout.txt"; then
        echo "missing: $text"
        cat "$work/stdout.txt"
        exit 1
    fi
done
echo "ok"
