#!/bin/bash
# The joystick headless.  Run 1: Ctrl+Enter on the title screen runs the
# quick calibration on the text screen: its texts, the three points taken
# with the stick's buttons at the corners and the centre, Enter to finish.
# Then the joystick is chosen in the device question: the stick turns the
# ship, button 1 fires and pushed forward it thrusts.  "joystick.ksn" is
# written at the end with the lines of the format and the counts of those
# points.  Run 2 reads it back: the joystick is on, a stick button on the
# title starts the game at once, and the file is written again unchanged.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
cd "$WORK/game"

press() { printf 'joybutton %s down\nwait 100ms\njoybutton %s up\nwait 300ms\n' "$1" "$1"; }
# Run 1: calibrate, choose the joystick in the device question, play.
{
    printf 'joy 50 50\nwait 6500ms\ndown ctrl\nkey enter\nup ctrl\nwait 1000ms\nshot first.png\n'
    printf 'joy 0 0\nwait 300ms\n'; press 1
    printf 'joy 100 100\nwait 300ms\n'; press 1
    printf 'joy 50 50\nwait 300ms\n'; press 2
    printf 'shot done.png\nkey enter\nwait 1000ms\nshot title.png\n'
    printf 'key enter\nwait 300ms\nkey j\nwait 300ms\nshot notice.png\n'
    printf 'wait 2000ms\nshot rest.png\nwait 500ms\nshot still.png\n'
    printf 'joy 0 50\nwait 1000ms\njoy 50 50\nwait 100ms\nshot turned.png\n'
    printf 'joybutton 1 down\nwait 60ms\njoybutton 1 up\nwait 150ms\nshot fired.png\n'
    printf 'joy 50 0\nwait 700ms\nshot moved.png\njoy 50 50\nwait 100ms\n'
} > play.txt
if ! timeout 60 "$KESTRION" --headless --script play.txt --out "$WORK/out1" > "$WORK/run1.log" 2>&1; then
    echo "FAIL: run 1 status $?"; cat "$WORK/run1.log"; exit 1
fi
cp joystick.ksn "$WORK/after1.ksn" 2> /dev/null

# Run 2: the file read back; the joystick is on, so a stick button on the
# title starts a game at once; at the end the file is written unchanged.
{
    printf 'joy 50 50\nwait 6500ms\n'; press 1
    printf 'wait 1000ms\nshot play.png\n'
} > again.txt
if ! timeout 60 "$KESTRION" --headless --script again.txt --out "$WORK/out2" > "$WORK/run2.log" 2>&1; then
    echo "FAIL: run 2 status $?"; cat "$WORK/run2.log"; exit 1
fi

python3 - "$WORK" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from screenshot import read_rgb
work = sys.argv[1]
fail = []

def text_rows(path):
    """The text screen as 25 lines of 80 characters is not in the picture;
    its 640 x 400 size is what a screenshot of text mode has."""
    return read_rgb(path)[:2]

if text_rows(os.path.join(work, "out1", "first.png")) != (640, 400):
    fail.append("Ctrl+Enter did not show the calibration on the text screen")
if read_rgb(os.path.join(work, "out1", "title.png"))[:2] != (320, 200):
    fail.append("the title screen did not come back after the calibration")
log = open(os.path.join(work, "run1.log"), encoding="latin-1").read()
for t in ("Joystick Quick Calibration.\n\n\n",
          "NOTE! If the numbers are not changing then you must set the environment\n",
          "variable ZAM_JOYSTICK=pxxx, where xxx is the port address of your\n",
          "joystick (in hexadecimal; most commonly 0x201 or 0x200).\n\n",
          "Calibration information is in the 'joystick.ksn' file.\n\n",
          "Move joystick to UPPER LEFT corner, press any key or button...\n",
          "\n\nMove joystick to LOWER RIGHT corner, Press any key or button...\n",
          "\n\nMove joystick to CENTER, Press any key or button...\n",
          "\nCalibration complete... Press <Enter>..."):
    if t not in log:
        fail.append("calibration text missing: %r" % t)

try:
    ksn = open(os.path.join(work, "after1.ksn")).read()
except OSError:
    ksn = ""
lines = ksn.split("\n")
want_start = ["; joystick calib data", "", "C1", "J1 ; on/off", "P0201H ; portno"]
if lines[:5] != want_start:
    fail.append("joystick.ksn starts %r" % lines[:5])
values = {}
for l in lines[5:]:
    if l:
        values[l[0]] = l[1:]
try:
    left, top, right, bottom = (int(values[k]) for k in "LTRB")
    cx, cy = (int(v) for v in values["Z"].split(","))
    # The model's stick: 24.2 us + 11 us per percent, a poll a port access.
    if not (20 <= left <= 40 and 20 <= top <= 40 and 1300 <= right <= 1400 and 1300 <= bottom <= 1400):
        fail.append("stops L%d T%d R%d B%d are not the corners" % (left, top, right, bottom))
    if not (abs(cx - (left + right) / 2) < 20 and abs(cy - (top + bottom) / 2) < 20):
        fail.append("centre %d,%d is not the middle" % (cx, cy))
    if values["X"] != "100" or values["Y"] != "100" or not ksn.endswith("\n"):
        fail.append("ranges %r %r" % (values["X"], values["Y"]))
    if list(values) != list("LTRBXYZ"):
        fail.append("lines in the order %r" % list(values))
except (KeyError, ValueError) as e:
    fail.append("joystick.ksn lines: %r (%s)" % (lines, e))

# Run 2: the ship is the cyan figure in the left part of the playfield.
def ship(name, x_end=240):
    w, h, rows = read_rgb(os.path.join(work, "out1", name))
    if (w, h) != (640, 480):
        fail.append("%s is not the game screen" % name)
        return set()
    pts = set()
    for y in range(20, 480):
        r = rows[y]
        for x in range(0, x_end):
            red, green, blue = r[3 * x:3 * x + 3]
            if (red, green, blue) != (0, 0, 0):
                pts.add((x, y))
    return pts

rest, still, turned, fired, moved = (ship(n + ".png") for n in ("rest", "still", "turned", "fired", "moved"))
if not rest:
    fail.append("no ship in play")
elif len(rest ^ still) > 20:
    fail.append("the ship moved with the stick centred (%d pixels)" % len(rest ^ still))
if len(rest ^ turned) < 60:
    fail.append("the stick to the left did not turn the ship (%d pixels)" % len(rest ^ turned))
# Where the ship is: the middle of what the turn changed.
changed = rest ^ turned or {(40, 240)}
sx = sum(x for x, _ in changed) / len(changed)
sy = sum(y for _, y in changed) / len(changed)
# A shot flies off fast and may wrap round the playfield: look for new
# pixels anywhere but on the ship and the turning fortress, against the
# stars' twinkling while nothing happens.
def away(pts):
    return {(x, y) for x, y in pts if (x - 320) ** 2 + (y - 240) ** 2 > 95 ** 2 and (x - sx) ** 2 + (y - sy) ** 2 > 50 ** 2}
whole = {n: ship(n + ".png", 640) for n in ("rest", "still", "turned", "fired")}
twinkle = len(away(whole["still"] - whole["rest"]))
shot = len(away(whole["fired"] - whole["turned"]))
if shot < twinkle + 4:
    fail.append("button 1 did not fire (%d new pixels, %d from twinkling)" % (shot, twinkle))
near = lambda pts: {p for p in pts if abs(p[0] - sx) < 40 and abs(p[1] - sy) < 40}
if len(near(moved)) > len(near(turned)) // 2:
    fail.append("pushed forward the ship did not move away (%d of %d pixels stayed)" % (len(near(moved)), len(near(turned))))

if read_rgb(os.path.join(work, "out2", "play.png"))[:2] != (640, 480):
    fail.append("run 2: the stick button did not start a game with the joystick switched on")
a2 = open(os.path.join(work, "game", "joystick.ksn")).read()
if a2 != ksn:
    fail.append("joystick.ksn not read back and written unchanged:\n%s\n---\n%s" % (ksn, a2))

if fail:
    print("FAILED:\n  " + "\n  ".join(fail))
    sys.exit(1)
print("ok")
PY
