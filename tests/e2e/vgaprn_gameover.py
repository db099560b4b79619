import os
import sys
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
