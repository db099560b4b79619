#!/bin/bash
# Fullscreen on a 1920 x 1080 virtual X server in the three scalings, the
# title screen dumped from the X server: integer shows 1280 x 960 in the
# middle, fit and sharp the largest 4:3 area, 1440 x 1080; sharp blends
# where fit repeats pixels (more colours than the picture has), and with no
# --scaling fullscreen is sharp.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
for tool in xvfb-run xwd; do
    command -v $tool > /dev/null || { echo "skipped: no $tool"; exit 0; }
done
if SDL_VIDEODRIVER=dummy "$KESTRION" --seconds 1 2>&1 | grep -q "built without a window"; then
    echo "skipped: built without the window"; exit 0
fi
fail=0
# Side by side, each on a server of its own.
for s in integer fit sharp auto; do
    copy_game "$GAME_DIR" "$WORK/$s"
    option="--scaling $s"
    [ $s = auto ] && option=
    (cd "$WORK/$s" && exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash -c \
        "\"\$0\" --fullscreen $option --seconds 10 --no-sound & sleep 8.5; xwd -root -silent > \"\$1\"; wait" \
        "$KESTRION" "$WORK/$s.xwd" > "$WORK/$s.log" 2>&1) &
    eval "pid_$s=$!"
done
for s in integer fit sharp auto; do
    eval "wait \$pid_$s" || { echo "FAIL: $s: status $?"; cat "$WORK/$s.log"; fail=1; }
done
[ $fail = 0 ] || exit 1
python3 - "$WORK" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from xdisplay import read_xwd

work, fail = sys.argv[1], []
want = {"integer": (320, 60, 1280, 960), "fit": (240, 0, 1440, 1080), "sharp": (240, 0, 1440, 1080),
        "auto": (240, 0, 1440, 1080)}
colours = {}
for s, area in want.items():
    w, h, pixel = read_xwd("%s/%s.xwd" % (work, s))
    if (w, h) != (1920, 1080):
        fail.append("%s: the screen is %dx%d" % (s, w, h))
        continue
    xs = [x for x in range(0, w, 2) if any(pixel(x, y) != (0, 0, 0) for y in range(0, h, 8))]
    ys = [y for y in range(0, h, 2) if any(pixel(x, y) != (0, 0, 0) for x in range(0, w, 8))]
    if not xs or not ys:
        fail.append("%s: the screen is black" % s)
        continue
    got = (xs[0], ys[0], xs[-1] - xs[0] + 2, ys[-1] - ys[0] + 2)
    if any(abs(a - b) > 2 for a, b in zip(got, area)):
        fail.append("%s: the picture is at %s, not %s" % (s, got, area))
    x0, y0, aw, ah = area
    colours[s] = len({pixel(x, y) for x in range(x0, x0 + aw, 3) for y in range(y0, y0 + ah, 3)})
if "fit" in colours and "sharp" in colours and colours["sharp"] < 2 * colours["fit"]:
    fail.append("sharp shows %d colours, fit %d: nothing was blended" % (colours["sharp"], colours["fit"]))
if fail:
    print("\n".join("FAIL: " + f for f in fail))
    sys.exit(1)
print("ok: integer, fit and sharp fullscreen at 1920 x 1080 (%s)" % colours)
PY
