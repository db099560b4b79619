#!/bin/bash
# The real program, headless: a game ended with F10 shows the game over
# screen on the 320 x 200 screen.  Its text must be the built-in 6 x 8 font
# doubled in both directions, white with a black shadow one pixel down and
# right, on the dark red background, pixel for pixel.
set -u
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK"
cat > "$WORK/script.txt" <<'SCRIPT'
# the logo takes at most 100 ticks; Enter on the title screen starts a game,
# which F10 ends at once
wait 6500ms
key enter
wait 1ticks
# the device question: keyboard
key k
wait 445ms
key f10
wait 1s
shot over.png
SCRIPT
cd "$WORK"
timeout 60 "$KESTRION" --headless --script script.txt --out "$WORK/out" > "$WORK/stdout.txt" 2>&1
status=$?
if [ $status -ne 0 ]; then
    echo "exit status $status, expected 0"
    cat "$WORK/stdout.txt"
    exit 1
fi
python3 - "$WORK/out/over.png" <<'PY'
import os
import sys
sys.path.insert(0, os.environ["E2E_DIR"])
from screenshot import read_rgb

# Rows of the glyphs that the text uses, one byte a row, bit 5 leftmost.
GLYPHS = {
    " ": [0] * 8,
    "!": [0x08, 0x08, 0x08, 0x08, 0x00, 0x00, 0x08, 0x00],
    "A": [0x08, 0x14, 0x22, 0x22, 0x3E, 0x22, 0x22, 0x00],
    "E": [0x3E, 0x20, 0x20, 0x3C, 0x20, 0x20, 0x3E, 0x00],
    "G": [0x1C, 0x22, 0x20, 0x2E, 0x22, 0x22, 0x1C, 0x00],
    "M": [0x22, 0x36, 0x2A, 0x2A, 0x22, 0x22, 0x22, 0x00],
    "O": [0x1C, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1C, 0x00],
    "R": [0x3C, 0x22, 0x22, 0x3C, 0x28, 0x24, 0x22, 0x00],
    "V": [0x22, 0x22, 0x22, 0x22, 0x14, 0x14, 0x08, 0x00],
}
TEXT = "G A M E   O V E R  ! !"
X0, Y0 = 24, 88  # column 5, row 12 of 6 x 8 cells

w, h, rows = read_rgb(sys.argv[1])
assert (w, h) == (320, 200), "screenshot is %d x %d" % (w, h)
white = set()
for i, ch in enumerate(TEXT):
    for r, bits in enumerate(GLYPHS[ch]):
        for c in range(6):
            if bits >> (5 - c) & 1:
                for k in range(2):
                    for l in range(2):
                        white.add((X0 + 12 * i + 2 * c + l, Y0 + 2 * r + k))
shadow = {(x + 1, y + 1) for (x, y) in white} - white
want = {"white": (255, 255, 255), "black": (0, 0, 0), "red": (170, 0, 0)}
bad = 0
for y in range(h):
    for x in range(w):
        kind = "white" if (x, y) in white else "black" if (x, y) in shadow else "red"
        got = tuple(rows[y][3 * x:3 * x + 3])
        if got != want[kind]:
            if bad < 5:
                print("pixel (%d, %d) is %s, expected %s" % (x, y, got, kind))
            bad += 1
if bad:
    print("%d pixels differ" % bad)
    sys.exit(1)
print("ok")
PY
