#!/bin/bash
# With the joystick switched on in its file, a press and release of a stick
# button on the title screen starts a game at once, without the device
# question; the title's keys still work before it (F1 shows the help text).
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
printf '; joystick calib data\n\nC1\nJ1 ; on/off\nP0201H ; portno\nL20\nT20\nR400\nB400\nX100\nY100\nZ210,210\n' \
    > "$WORK/joystick.ksn"
cat > "$WORK/script.txt" <<'SCRIPT'
joy 50 50
wait 6500ms
shot title.png
joybutton 1 down
wait 100ms
shot held.png
joybutton 1 up
wait 500ms
shot play.png
SCRIPT
cd "$WORK"
run_game --script script.txt --out "$WORK/out"
python3 - "$WORK/out" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from screenshot import read_rgb
out = sys.argv[1]
sizes = {n: read_rgb(os.path.join(out, n + ".png"))[:2] for n in ("title", "held", "play")}
fail = []
if sizes["title"] != (320, 200):
    fail.append("no title screen: %s" % (sizes["title"],))
if sizes["held"] != (320, 200):
    fail.append("a held button already started the game")
if sizes["play"] != (640, 480):
    fail.append("a press and release did not start the game at once: %s" % (sizes["play"],))
if fail:
    print("FAILED:\n  " + "\n  ".join(fail))
    sys.exit(1)
print("ok")
PY
