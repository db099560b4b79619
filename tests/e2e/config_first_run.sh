#!/bin/bash
# The real program, headless, in a directory without settings or scores: the
# first run leaves the default settings file and the default score table, and
# a second run reads both back and leaves them as they were.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
rm -f "$WORK"/kestrion.cfg "$WORK"/kestrion.dat "$WORK"/debug.out
printf 'wait 7s\nkey esc\nwait 500ms\nkey y\nwait 2s\n' > "$WORK/script.txt"
cd "$WORK"

zeros() { head -c "$1" /dev/zero; }
# The default settings record, block by block.
expected_cfg() {
    printf 'KCFG\xba\x02'
    printf 'VDEO\x0c\x00'; zeros 6
    printf 'SOUN\x10\x00\x01\x00'; zeros 8
    printf 'KEY1\x12\x00\x4b\x00\x4d\x00\x48\x00\x50\x00\x38\x00\x1d\x00'
    printf 'KEY2\x12\x00'; zeros 12
    printf 'MOUS\x16\x00'; zeros 16
    printf 'DIRS\x96\x01'; zeros 400
    printf 'FLAG\x86\x00'; zeros 120; printf '\x01\x00'; zeros 6
    printf 'JOYS\x42\x00'; zeros 60
}
hex() { od -An -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }

run() {
    unset _DEBUG
    timeout 60 "$KESTRION" --headless --script script.txt --seconds 600 --out "$WORK/out" > "$WORK/stdout.txt" 2>&1
    local status=$?
    if [ $status -ne 0 ]; then
        echo "run $1: exit status $status, expected 0"
        cat "$WORK/stdout.txt"
        exit 1
    fi
}

run 1
expected_cfg > expected.cfg
if ! cmp -s kestrion.cfg expected.cfg; then
    echo "kestrion.cfg differs from the defaults ($(stat -c %s kestrion.cfg 2>/dev/null) bytes)"
    cmp kestrion.cfg expected.cfg
    exit 1
fi
size=$(stat -c %s kestrion.dat 2>/dev/null)
if [ "$size" != 20016 ]; then
    echo "kestrion.dat is ${size:-missing} bytes, expected 20016"
    exit 1
fi
if [ "$(head -c 8 kestrion.dat | od -An -c | tr -s ' ')" != " E N C H I S C 032" ]; then
    echo "kestrion.dat does not start with the ENCHISC signature"
    exit 1
fi
# Rank 1 scores 5000, ranks 6 to 100 score 500, every wave is 1 (each record
# scrambled with the file's key); the games-played counters are 0.
checks=("8 4 2fd729bc" "16 2 c82e" "$((8 + 5 * 200)) 4 53c529bc" "$((8 + 99 * 200)) 4 53c529bc" "20008 8 0000000000000000")
for c in "${checks[@]}"; do
    set -- $c
    got=$(hex kestrion.dat "$1" "$2")
    if [ "$got" != "$3" ]; then
        echo "kestrion.dat at $1: $got, expected $3"
        exit 1
    fi
done
# The lock files beside the saved files stay: they are never removed.
leftovers=$(ls -A | grep -E '^kestrion\.(cfg|dat)\.' | grep -v '\.lock$' || true)
if [ -n "$leftovers" ]; then
    echo "temporary files left behind: $leftovers"
    exit 1
fi

cp kestrion.cfg first.cfg
cp kestrion.dat first.dat
run 2
if ! cmp -s kestrion.cfg first.cfg || ! cmp -s kestrion.dat first.dat; then
    echo "the second run changed the settings or the scores"
    exit 1
fi
echo "ok"
