#!/bin/bash
# The whole game with a game pad and nothing else, headless: script lines of
# `pad` only, once with the pad as the keyboard and once as the PC's stick.
# From the title the pad opens and leaves the help, the Hall Of Fame and
# the sound settings, starts a game (with the stick: Joystick chosen in the
# device question with the right stick as the pointer, the calibration
# answered with the pad), turns and fires, pauses, opens the help and the
# Hall Of Fame from the pause, plays on, ends the game, spells a name with
# the D-pad and confirms it, and at last answers Yes to the exit question;
# the name is in "kestrion.dat" at rank 1.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"

# n taps of a button, `gap` apart.
taps() { for _ in $(seq "$2"); do printf 'pad %s\nwait %s\n' "$1" "${3:-100ms}"; done; }

# What both mappings share: from the title, the help (Y), the Hall Of Fame
# (X) and the sound settings (LB), each left with Back.
title_menus() {
    printf 'wait 7000ms\nshot title.png\n'
    printf 'pad y\nwait 1500ms\nshot title-help.png\npad back\nwait 800ms\nshot title-again.png\n'
    printf 'pad x\nwait 1500ms\nshot title-hof.png\npad back\nwait 800ms\n'
    printf 'pad lb\nwait 1500ms\nshot title-sound.png\npad back\nwait 800ms\nshot title-after.png\n'
}
# Turning left while firing volleys (fire: A with the keys, the stick's
# button 1, which is A too, with the stick), then the pause with its help
# and Hall Of Fame, play on, and RB ends the game.
play_and_pause() {
    printf 'pad leftx -1\nshot play.png\n'
    for _ in $(seq 12); do printf 'pad a\nwait 70ms\npad a\nwait 70ms\npad a\nwait 110ms\n'; done
    printf 'pad leftx 0\nwait 300ms\npad start\nwait 600ms\nshot paused.png\n'
    printf 'pad y\nwait 1500ms\nshot pause-help.png\npad back\nwait 800ms\nshot pause-again.png\n'
    printf 'pad x\nwait 1500ms\nshot pause-hof.png\npad back\nwait 800ms\nshot pause-after.png\n'
    printf 'pad start\nwait 600ms\nshot resumed.png\npad rb\nwait 4500ms\nshot name.png\n'
}
# "PAD!": P is 16 steps up from A, A one, D four; '!' two down from the end.
# $1 moves on once: A with the keys (with the stick A is the stick's).
name_and_table() {
    taps dpup 16; printf 'pad dpright\nwait 100ms\n'
    taps dpup 1; printf 'pad %s\nwait 100ms\n' "$1"
    taps dpup 4; printf 'pad dpright\nwait 100ms\n'
    taps dpdown 3; printf 'pad dpleft\nwait 100ms\n'  # "?!'" then deleted ...
    taps dpdown 2                                     # ... and "?!" again
    printf 'shot typed.png\npad start\nwait 1500ms\nshot table.png\npad b\nwait 1500ms\nshot end.png\n'
}
# Back asks whether to leave; the right stick takes the pointer from No
# onto Yes and pressing it in answers: the game ends there, and the last
# screenshot is never taken.
leave() {
    printf 'pad back\nwait 500ms\npad rightx -0.5\nwait 250ms\npad rightx 0\nwait 100ms\nshot exit.png\n'
    printf 'pad rs\nwait 3000ms\nshot still-there.png\n'
}

fail=0
for mapping in keys stick; do
    copy_game "$GAME_DIR" "$WORK/$mapping"
    # A table of 100 records that scored nothing: any score enters it.
    python3 - "$WORK/$mapping/kestrion.dat" <<'PY'
import struct, sys
rec = struct.pack("<IIH", 0, 946728000, 1) + b"\0" * 82
open(sys.argv[1], "wb").write(b"ZAMHISC\x1a" + rec * 100 + struct.pack("<II", 1, 1))
PY
    copy_game "$GAME_DIR" "$WORK/$mapping-replay"
    cp "$WORK/$mapping/kestrion.dat" "$WORK/$mapping-replay/"
    {
        title_menus
        if [ $mapping = keys ]; then
            # Start is Enter on the title; the device question takes A as Enter.
            printf 'pad start\nwait 300ms\nshot ask.png\npad a\nwait 1200ms\n'
        else
            # Start, then the right stick takes the pointer onto Joystick
            # in the device question and Start answers; the calibration
            # takes the corners and the centre with A, then Start as Enter.
            printf 'pad start\nwait 300ms\npad rightx 1\nwait 400ms\npad rightx 0\nwait 100ms\nshot ask.png\n'
            printf 'pad start\nwait 800ms\nshot calibration.png\n'
            # (It looks at the stick once a tick: A is held a little longer.)
            hold_a='pad a down\nwait 150ms\npad a up\nwait 300ms\n'
            printf "pad leftx -1\npad lefty -1\nwait 300ms\n$hold_a"
            printf "pad leftx 1\npad lefty 1\nwait 300ms\n$hold_a"
            printf "pad leftx 0\npad lefty 0\nwait 300ms\n${hold_a}pad start\nwait 2000ms\n"
        fi
        play_and_pause
        if [ $mapping = keys ]; then name_and_table a; else name_and_table dpright; fi
        leave
    } > "$WORK/$mapping.txt"
    if grep -Ev '^(pad |wait |shot |$)' "$WORK/$mapping.txt"; then
        echo "FAIL: the $mapping script has lines other than pad, wait and shot"; fail=1
    fi
    (cd "$WORK/$mapping" && timeout 60 "$KESTRION" --headless --pad $mapping --script "$WORK/$mapping.txt" \
        --out "$WORK/$mapping/out" --record "$WORK/$mapping.journal" > "$WORK/$mapping.log" 2>&1) \
        || { echo "FAIL: $mapping: status $?"; cat "$WORK/$mapping.log"; fail=1; }
    # The journal keeps what reached the PC: its replay, without a pad and
    # with the keys mapping, makes the same score file.
    (cd "$WORK/$mapping-replay" && timeout 60 "$KESTRION" --headless --replay "$WORK/$mapping.journal" \
        --out "$WORK/$mapping-replay/out" > "$WORK/$mapping-replay.log" 2>&1) \
        || { echo "FAIL: $mapping replay: status $?"; cat "$WORK/$mapping-replay.log"; fail=1; }
    cmp -s "$WORK/$mapping/kestrion.dat" "$WORK/$mapping-replay/kestrion.dat" \
        || { echo "FAIL: $mapping: the replay's kestrion.dat differs"; fail=1; }
done
[ $fail = 0 ] || exit 1
python3 "$E2E_DIR/game_pad_whole_game.py" "$WORK"
