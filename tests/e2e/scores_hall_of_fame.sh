#!/bin/bash
# Games that end with a score that enters the Hall Of Fame, headless, one run
# each in the same folder: the 40th game shows the quarters notice first; the
# congratulation screen takes a name typed through the script (together the
# names hold every printable character of a US keyboard, shifted and not);
# Enter shows the table with the new entry at its rank; "kestrion.dat" keeps
# every name exactly as typed from run to run.  Esc in the name field gives a
# fallback name, and with operator mode (ZAM=1) Ctrl-L in the table prints
# the listing to "kestrion.prn".
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
cd "$WORK/game"

# A table of 100 empty records that scored nothing, in the plain layout of
# the older score files, after 39 games.
python3 - <<'PY'
import struct
rec = struct.pack("<IIH", 0, 946728000, 1) + b"\0" * 82
open("kestrion.dat", "wb").write(b"ZAMHISC\x1a" + rec * 100 + struct.pack("<II", 39, 39))
PY

# Into play (k answers the device question when there is one, else it is a
# tap of the turn key), then turn round and round while firing volleys, so
# that shots go every way and some hit the rings; F10 ends the game with
# those points.
flight() {
    printf 'wait 7000ms\nkey enter\nwait 100ms\nkey k\nwait 1000ms\ndown k\n'
    for _ in $(seq 12); do
        printf 'key space\nwait 70ms\nkey space\nwait 70ms\nkey space\nwait 110ms\n'
    done
    printf 'up k\nwait 500ms\nkey f10\nwait 4000ms\n'
}

# type the name in pieces of ten (the BIOS keeps 15 keys waiting).
type_name() {
    local name=$1
    while [ -n "$name" ]; do
        printf 'type %s\nwait 300ms\n' "${name:0:10}"
        name=${name:10}
    done
}

names=(
    'abcdefghijklmnopqrstuvwxyz0123'
    '456789ABCDEFGHIJKLMNOPQRSTUVWX'
    'YZ`~!@#$%^&*()-_=+[{]}\|;:'"'"'",<'
    'end .>/?'
)

fail=0
run() {  # run N SCRIPT [env...]
    local n=$1 script=$2
    shift 2
    printf '%s' "$script" > "run$n.txt"
    if ! env "$@" timeout 60 "$KESTRION" --headless --script "run$n.txt" --out "$WORK/out$n" > "$WORK/run$n.log" 2>&1; then
        echo "FAIL: run $n ended with status $?"; cat "$WORK/run$n.log"; fail=1
    fi
}

for i in 0 1 2 3; do
    n=$((i + 1))
    script=$(flight)
    if [ $n = 1 ]; then
        script+=$'\nshot quarters.png\nwait 1500ms\nkey space\nwait 1000ms'
    fi
    script+=$'\nshot congrats.png\n'"$(type_name "${names[$i]}")"$'\nshot typed.png\nkey enter\nwait 1000ms\nshot table.png\nkey esc\nwait 1000ms\n'
    run $n "$script"
done
# Esc in the name field; operator mode prints the listing from the table.
script=$(flight)$'\nkey esc\nwait 1000ms\nshot fallback.png\ndown ctrl\nkey l\nup ctrl\nwait 2000ms\nkey esc\nwait 1000ms\n'
run 5 "$script" ZAM=1

[ $fail = 0 ] || exit 1
python3 "$E2E_DIR/scores_hall_of_fame.py" "$WORK" "${names[@]}"
