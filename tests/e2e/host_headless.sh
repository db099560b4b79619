#!/bin/bash
# The headless host's run lengths and captures: a run without a script lasts
# ten seconds of machine time and ends as a closed window does; --seconds
# sets the length; `exit` ends a run early; screenshots of the 320 x 200 and
# 640 x 480 screens have the mode's own size; a name that would leave the
# output folder is refused.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
fail=0

fresh() {  # a fresh copy of the game's directory, made current
    rm -rf "$WORK/game"
    copy_game "$GAME_DIR" "$WORK/game"
    cd "$WORK/game"
}

size() {  # size FILE.png -> "WxH"
    python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}

# No script: ten seconds, then the end of a confirmed exit (status 0, the
# settings file written by the exit handlers).
fresh
status=0
timeout 60 "$KESTRION" --headless --out "$WORK/o1" > "$WORK/stdout" 2>&1 || status=$?
[ "$status" = 0 ] || { echo "FAIL: a run without a script ended with $status"; fail=1; }
[ -s kestrion.cfg ] || { echo "FAIL: no settings file after a run without a script"; fail=1; }

# The logo is a 320 x 200 screen; after it the game is 640 x 480.  `exit`
# ends the run before --seconds would.
fresh
printf 'wait 1s\nshot logo.png\nwait 3s\nkey space\nwait 2s\nkey space\nwait 1ticks\nkey k\nwait 2s\nshot game.png\nexit\nshot never.png\n' > "$WORK/s.txt"
status=0
timeout 60 "$KESTRION" --headless --script "$WORK/s.txt" --seconds 3000 --out "$WORK/o2" > "$WORK/stdout" 2>&1 || status=$?
[ "$status" = 0 ] || { echo "FAIL: a script ending in exit ended with $status"; fail=1; }
[ "$(size "$WORK/o2/logo.png" 2>/dev/null)" = 320x200 ] || { echo "FAIL: logo shot is not 320x200"; fail=1; }
[ "$(size "$WORK/o2/game.png" 2>/dev/null)" = 640x480 ] || { echo "FAIL: game shot is not 640x480"; fail=1; }
[ ! -e "$WORK/o2/never.png" ] || { echo "FAIL: a command after exit ran"; fail=1; }

# --seconds shorter than the script ends the run at the time given: a shot
# due later is never taken.
fresh
printf 'wait 11s\nshot late.png\n' > "$WORK/s3.txt"
status=0
timeout 60 "$KESTRION" --headless --script "$WORK/s3.txt" --seconds 5 --out "$WORK/o3" > "$WORK/stdout" 2>&1 || status=$?
[ "$status" = 0 ] || { echo "FAIL: --seconds 5 ended with $status"; fail=1; }
[ ! -e "$WORK/o3/late.png" ] || { echo "FAIL: the run went on past --seconds"; fail=1; }

# A screenshot name may not leave the output folder.
fresh
printf 'shot ../escape.png\n' > "$WORK/s4.txt"
status=0
timeout 60 "$KESTRION" --headless --script "$WORK/s4.txt" --out "$WORK/o4" > "$WORK/stdout" 2>&1 || status=$?
[ "$status" = 2 ] || { echo "FAIL: shot ../escape.png gave status $status, not 2"; fail=1; }
[ ! -e "$WORK/escape.png" ] || { echo "FAIL: a shot was written outside the output folder"; fail=1; }

[ "$fail" = 0 ] && echo "ok"
exit "$fail"
