#!/bin/bash
# Esc in play asks "Confirm exit to DOS?" in a box on the 320 x 200 screen:
# n goes back to play with the picture built again, y or a click on "Yes"
# ends the program with status 0, F1 calls the help action and the question
# waits on.  --seconds keeps every run going long after its keys, and a
# screenshot after the answer shows whether the program went on.  Without a
# mouse (--no-mouse) a click does nothing and the keys still answer.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
fail=0

run() {  # run NAME [OPTION...]: plays $WORK/NAME.txt
    local name=$1
    shift
    copy_game "$GAME_DIR" "$WORK/$name"
    local status=0
    (cd "$WORK/$name" && timeout 60 "$KESTRION" --headless --script "$WORK/$name.txt" --seconds 600 \
        --out "$WORK/out-$name" "$@" > "$WORK/$name.log" 2>&1) || status=$?
    if [ "$status" != 0 ]; then
        echo "FAIL ($name): status $status"; cat "$WORK/$name.log"; fail=1
    fi
}

# Into play (the logo takes at most 100 ticks; Enter on the title screen, k
# for the keyboard), Esc, the question; n; back in play; Esc again and y.
cat > "$WORK/keys.txt" <<'SCRIPT'
wait 6500ms
key enter
wait 1ticks
key k
wait 1s
key esc
wait 500ms
shot question.png
key n
wait 1s
shot back.png
key esc
wait 500ms
key y
wait 1s
shot after.png
SCRIPT
run keys

# A click on "Yes": the pointer starts on "No", 54 mickeys to its right.
cat > "$WORK/click.txt" <<'SCRIPT'
wait 6500ms
key enter
wait 1ticks
key k
wait 1s
key esc
wait 500ms
mouse -54 0
wait 100ms
shot pointer.png
click left
wait 1s
shot after.png
SCRIPT
run click

# F1 shows the help in the text viewer; when it is left the question is
# there again, and n answers it.
cat > "$WORK/help.txt" <<'SCRIPT'
wait 6500ms
key enter
wait 1ticks
key k
wait 1s
key esc
wait 500ms
key f1
wait 500ms
shot viewer.png
key esc
wait 500ms
shot helped.png
key n
wait 1s
shot back.png
exit
SCRIPT
run help

# Without a mouse the same click does nothing; the keys still answer.
sed 's/^shot after.png$/shot still.png\nkey y\nwait 1s\nshot after.png/' "$WORK/click.txt" > "$WORK/nomouse.txt"
run nomouse --no-mouse

python3 "$E2E_DIR/vgaprn_exit_question.py" "$WORK" || fail=1
[ "$fail" = 0 ] && echo "ok"
exit "$fail"
