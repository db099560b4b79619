#!/bin/bash
# A scripted headless run recorded with --record and played back with
# --replay is the same run: every screenshot, the sound capture, the printer
# output and the files the game saved are the same bytes.  The played-back
# run gets no script; the journal alone drives it.  A journal that is not
# one is refused with a message naming its line and status 2.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"
# Through the logo and the title into a game: turning, thrust, fire, the
# mouse and the stick, and the Hall Of Fame on F2 and its printout.
cat > "$WORK/script.txt" <<'SCRIPT'
wait 4s
key space
wait 1s
shot title.png
key enter
wait 1s
key k
wait 1s
down left
down ctrl
wait 700ms
up ctrl
mouse 40 -12
click left
joy 80 20
joybutton 1 down
wait 300ms
joybutton 1 up
up left
down up
wait 2s
shot play.png
up up
key p
wait 500ms
shot paused.png
key space
wait 1s
shot again.png
SCRIPT

copy_game "$GAME_DIR" "$WORK/rec"
(cd "$WORK/rec" && timeout 60 "$KESTRION" --headless --script "$WORK/script.txt" --out "$WORK/out-rec" \
    --audio sound.wav --record "$WORK/run.journal" > "$WORK/rec.out" 2>&1) || {
    echo "FAIL: the recorded run ended with status $?"; cat "$WORK/rec.out"; exit 1; }
test -s "$WORK/run.journal" || { echo "FAIL: no journal written"; exit 1; }
head -1 "$WORK/run.journal" | grep -qx "kestrion journal 1" || { echo "FAIL: the journal has no header"; exit 1; }
grep -q " key " "$WORK/run.journal" && grep -q " joy " "$WORK/run.journal" && grep -q " mouse " "$WORK/run.journal" \
    && grep -q " close$" "$WORK/run.journal" || { echo "FAIL: the journal lacks keys, stick, mouse or the close"; exit 1; }

copy_game "$GAME_DIR" "$WORK/play"
(cd "$WORK/play" && timeout 60 "$KESTRION" --headless --replay "$WORK/run.journal" --out "$WORK/out-play" \
    --audio sound.wav > "$WORK/play.out" 2>&1) || {
    echo "FAIL: the replayed run ended with status $?"; cat "$WORK/play.out"; exit 1; }

fail=0
for f in title.png play.png paused.png again.png sound.wav; do
    if [ ! -s "$WORK/out-play/$f" ]; then echo "FAIL: the replay wrote no $f"; fail=1
    elif ! cmp -s "$WORK/out-rec/$f" "$WORK/out-play/$f"; then echo "FAIL: the replay's $f differs"; fail=1; fi
done
cmp -s "$WORK/out-rec/title.png" "$WORK/out-rec/play.png" && { echo "FAIL: the run did not get into the game"; fail=1; }
for f in $(cd "$WORK/rec" && find . -type f | sort); do
    cmp -s "$WORK/rec/$f" "$WORK/play/$f" || { echo "FAIL: the replay saved a different $f"; fail=1; }
done
for f in $(cd "$WORK/out-rec" && ls); do
    [ -e "$WORK/out-play/$f" ] || { echo "FAIL: the replay lacks $f"; fail=1; }
done

# Bad journals: the message names the file and the line.
printf 'kestrion journal 1\ncalendar 2000-01-01T12:00:00\nrun\n10 key zz\n' > "$WORK/bad.journal"
printf 'kestrion journal 1\ncalendar 2000-01-01T12:00:00\nrun\n10 shot ../evil.png\n' > "$WORK/path.journal"
for j in bad path; do
    status=0
    (cd "$WORK/play" && "$KESTRION" --headless --replay "$WORK/$j.journal" > "$WORK/$j.out" 2>&1) || status=$?
    if [ "$status" != 2 ] || ! grep -q "$j.journal:4:" "$WORK/$j.out"; then
        echo "FAIL ($j journal): status $status"; cat "$WORK/$j.out"; fail=1
    fi
done
[ "$fail" = 0 ] && echo ok
exit "$fail"
