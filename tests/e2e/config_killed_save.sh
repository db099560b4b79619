#!/bin/bash
# Killing the real program while it writes the score table and the settings
# in its first run: each file is afterwards either absent (the state before)
# or complete, never damaged or empty.  The kill is timed from the moment
# the file (or its temporary neighbour) first appears, so that it lands
# inside the write on any machine.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
printf 'wait 7s\nkey esc\nwait 500ms\nkey y\nwait 2s\n' > "$WORK/script.txt"
cd "$WORK"
unset _DEBUG

# A complete first run gives the reference files.
rm -f kestrion.cfg kestrion.dat
timeout 60 "$KESTRION" --headless --script script.txt --seconds 600 --out "$WORK/out" > /dev/null 2>&1
cp kestrion.cfg ref.cfg
cp kestrion.dat ref.dat

check() {
    local name=$1 what=$2
    if [ -e "$name" ] && ! cmp -s "$name" "ref.${name##*.}"; then
        echo "killed $what: $name is damaged ($(stat -c %s "$name") bytes)"
        exit 1
    fi
}

for name in kestrion.dat kestrion.cfg; do
    for extra in 0 0 0.001 0.002 0.004 0.008 0.016; do
        rm -f kestrion.cfg kestrion.dat kestrion.cfg.* kestrion.dat.*
        "$KESTRION" --headless --script script.txt --seconds 600 --out "$WORK/out" > /dev/null 2>&1 &
        pid=$!
        for ((i = 0; i < 20000; ++i)); do
            compgen -G "$name*" > /dev/null && break
            kill -0 "$pid" 2> /dev/null || break
        done
        [ "$extra" != 0 ] && sleep "$extra"
        kill -KILL "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
        check kestrion.dat "${extra}s into the write of $name"
        check kestrion.cfg "${extra}s into the write of $name"
    done
done
echo "ok"
