#!/bin/bash
# The second monitor in a headless run: with "_DEBUG=1" the debug log writes
# to the monochrome page, and `shot mono NAME` takes it as a 640 x 400 PNG in
# the monitor's greens, the log's banner on its first lines.  Without the
# variable the page stays blank.  A recorded run's replay takes the same
# mono shot again.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"
printf 'wait 8s\nshot mono m.png\nshot screen.png\nexit\n' > "$WORK/script.txt"

play() {  # folder, then the arguments
    local dir=$1
    shift
    copy_game "$GAME_DIR" "$WORK/$dir"
    (cd "$WORK/$dir" && timeout 60 "$KESTRION" --headless "$@" > "$WORK/$dir.out" 2>&1) || {
        echo "FAIL: the run in $dir ended with status $?"; cat "$WORK/$dir.out"; exit 1; }
}

_DEBUG=1 play debug --script "$WORK/script.txt" --out "$WORK/out-debug" --record "$WORK/run.journal"
(unset _DEBUG; play plain --script "$WORK/script.txt" --out "$WORK/out-plain")
(unset _DEBUG; play replay --replay "$WORK/run.journal" --out "$WORK/out-replay")

python3 - "$WORK/out-debug/m.png" "$WORK/out-plain/m.png" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from screenshot import read_rgb
BLACK, GREEN, BRIGHT = (0, 0, 0), (0, 0xAA, 0), (0x55, 0xFF, 0x55)

def pixels(path):
    w, h, rows = read_rgb(path)
    assert (w, h) == (640, 400), "%s is %dx%d, not 640x400" % (path, w, h)
    return [[tuple(r[3 * x:3 * x + 3]) for x in range(w)] for r in rows]

debug = pixels(sys.argv[1])
colours = {p for row in debug for p in row}
assert colours <= {BLACK, GREEN, BRIGHT}, "colours other than the monitor's: %s" % sorted(colours - {BLACK, GREEN, BRIGHT})
lit_rows = [y // 16 for y, row in enumerate(debug) if any(p != BLACK for p in row)]
# The banner: the program's path on the first line, the memory lines after
# a blank one; the bottom half of the page is still empty.
assert 0 in lit_rows, "the mono page's first line is blank"
assert 2 in lit_rows and 3 in lit_rows, "no memory lines on the mono page"
assert 1 not in lit_rows, "the banner's blank line is not blank"
assert max(lit_rows) < 12, "the mono page is written below line 12"
plain = pixels(sys.argv[2])
assert all(p == BLACK for row in plain for p in row), "without _DEBUG the mono page is not blank"
PY

cmp -s "$WORK/out-debug/m.png" "$WORK/out-replay/m.png" || { echo "FAIL: the replay's mono shot differs"; exit 1; }
cmp -s "$WORK/out-debug/screen.png" "$WORK/out-replay/screen.png" || { echo "FAIL: the replay's screen shot differs"; exit 1; }
if cmp -s "$WORK/out-debug/m.png" "$WORK/out-debug/screen.png"; then
    echo "FAIL: the mono shot is the colour screen"; exit 1
fi
echo "ok"
