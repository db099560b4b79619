#!/bin/bash
# Captures that cannot be written fail the run: the sound capture on a disk
# that takes nothing (/dev/full) or fills during the run, and a screenshot into a folder the run may
# not write give a message on standard error and a non-zero exit status.
# The folder's permission is honoured by the user the run is made as: as
# root (whose rights pass over it) the run is made as "nobody".
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
# The read-only folder made below must be writable again to be removed.
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
fail=0
copy_game "$GAME_DIR" "$WORK/game"
cd "$WORK/game"
printf 'wait 1s\nshot logo.png\nwait 1s\n' > "$WORK/s.txt"

# The sound capture on a full disk: /dev/full must be the device that takes
# nothing (character device 1,7, where every write fails for want of space).
if [ "$(stat -c '%F %t:%T' /dev/full 2> /dev/null)" != "character special file 1:7" ] ||
    (printf x > /dev/full) 2> /dev/null; then
    echo "FAIL: /dev/full is not the full-disk device (character device 1,7 that refuses writes):" \
        "$(ls -l /dev/full 2>&1)"
    exit 1
fi
status=0
timeout 60 "$KESTRION" --headless --seconds 2 --audio /dev/full --out "$WORK/o1" > /dev/null 2> "$WORK/err1" || status=$?
[ "$status" != 0 ] || { echo "FAIL: a sound capture on a full disk ended with status 0"; fail=1; }
grep -q "/dev/full: cannot write the sound capture" "$WORK/err1" ||
    { echo "FAIL: no word of the failed sound capture: $(cat "$WORK/err1")"; fail=1; }

# A disk that fills during the run: the capture may grow to 8 KB only.
status=0
(ulimit -f 8; trap '' XFSZ; exec timeout 60 "$KESTRION" --headless --seconds 3 --audio cut.wav --out "$WORK/o3") \
    > /dev/null 2> "$WORK/err4" || status=$?
[ "$status" = 4 ] || { echo "FAIL: a sound capture cut short ended with status $status"; fail=1; }
grep -q "cut.wav: cannot write the sound capture" "$WORK/err4" ||
    { echo "FAIL: no word of the capture cut short: $(cat "$WORK/err4")"; fail=1; }

# The same run with a capture that can be written succeeds.
status=0
timeout 60 "$KESTRION" --headless --seconds 2 --audio sound.wav --out "$WORK/o2" > /dev/null 2> "$WORK/err2" || status=$?
[ "$status" = 0 ] || { echo "FAIL: a good capture ended with status $status: $(cat "$WORK/err2")"; fail=1; }
[ "$(stat -c %s "$WORK/o2/sound.wav" 2> /dev/null || echo 0)" -gt 44 ] || { echo "FAIL: no sound captured"; fail=1; }

# A screenshot into a folder that may not be written.
mkdir "$WORK/ro"
chmod 555 "$WORK/ro"
chmod 777 "$WORK/game" "$WORK"
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
status=0
timeout 60 "${as_user[@]}" "$KESTRION" --headless --script "$WORK/s.txt" --out "$WORK/ro" > /dev/null 2> "$WORK/err3" ||
    status=$?
[ "$status" != 0 ] || { echo "FAIL: a screenshot that could not be written ended with status 0"; fail=1; }
grep -q "ro/logo.png" "$WORK/err3" || { echo "FAIL: no word of the failed screenshot: $(cat "$WORK/err3")"; fail=1; }
[ -z "$(ls -A "$WORK/ro")" ] || { echo "FAIL: the read-only folder holds $(ls -A "$WORK/ro")"; fail=1; }

[ "$fail" = 0 ] && echo "ok"
exit "$fail"
