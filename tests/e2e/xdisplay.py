"""The virtual X server's screen in the window tests: read a dump of it
(`xwd -root`) and check that it shows the PC's screen (a PNG screenshot of
it) scaled into a given area, nearest pixel, with black around it inside
the window (the window's inside on the screen: WX WY WW WH).

    python3 xdisplay.py DUMP.xwd SHOT.png X Y W H WX WY WW WH
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import read_rgb  # noqa: E402


def read_xwd(path):
    """(width, height, pixel) of a 24- or 32-bit TrueColor dump; pixel(x, y)
    gives (r, g, b)."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _fmt, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    assert bits_per_pixel in (24, 32), "%s: %d bits a pixel" % (path, bits_per_pixel)
    pixels = data[header_size + 12 * ncolors:]
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)

    def pixel(x, y):
        at = y * bytes_per_line + x * step
        v = int.from_bytes(pixels[at:at + step], order)
        return ((v & red_mask) >> rs, (v & green_mask) >> gs, (v & blue_mask) >> bs)

    return width, height, pixel


def check(dump, shot, x0, y0, w, h, wx, wy, ww, wh):
    """Problems found (an empty list when the screen is right)."""
    sw, sh, spixel = read_xwd(dump)
    pw, ph, rows = read_rgb(shot)
    problems = []
    counts = {"picture": [0, 0], "bar": [0, 0]}

    def expect(x, y, want, what):
        got = spixel(x, y)
        counts[what][0] += 1
        if got != want:
            counts[what][1] += 1
            if len(problems) < 5:
                problems.append("%s at %d,%d: %r, not %r" % (what, x, y, got, want))

    # Every fourth row and column of the view, and its edges.
    xs = sorted(set(list(range(0, w, 4)) + [w - 1]))
    ys = sorted(set(list(range(0, h, 4)) + [h - 1]))
    for vy in ys:
        row = rows[vy * ph // h]
        for vx in xs:
            px = vx * pw // w
            expect(x0 + vx, y0 + vy, tuple(row[3 * px:3 * px + 3]), "picture")
    assert 0 <= wx and wx + ww <= sw and 0 <= wy and wy + wh <= sh, "the window is not all on the screen"
    # Black all round it, up to the window's edges.
    for y in list(range(wy, wy + wh, 8)) + [wy + wh - 1]:
        for x in list(range(wx, wx + ww, 8)) + [wx + ww - 1]:
            if not (x0 <= x < x0 + w and y0 <= y < y0 + h):
                expect(x, y, (0, 0, 0), "bar")
    # The screenshot and the dump are a moment apart, and the title screen
    # has a few pixels that change on their own: a handful may differ.  A
    # picture out of place or out of scale differs nearly everywhere.
    n, wrong = counts["picture"]
    bars, wrong_bars = counts["bar"]
    if wrong * 200 <= n and wrong_bars == 0:
        return []
    return ["%d of %d picture pixels and %d of %d bar pixels wrong" % (wrong, n, wrong_bars, bars)] + problems


if __name__ == "__main__":
    found = check(sys.argv[1], sys.argv[2], *map(int, sys.argv[3:11]))
    for p in found:
        print(p)
    sys.exit(1 if found else 0)
