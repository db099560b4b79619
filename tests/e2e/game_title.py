"""Checks of game_title.sh: OUT (screenshots, the capture) and GAME (the
game's files)."""
import math
import os
import sys
import wave

sys.path.insert(0, os.environ["E2E_DIR"])
from screenshot import read_rgb

OUT, GAME = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def shot(name):
    w, h, rows = read_rgb(os.path.join(OUT, name))
    return w, h, [[tuple(r[3 * x:3 * x + 3]) for x in range(w)] for r in rows]


def lzss(data):
    """The game's line coder: a 4096-byte ring of blanks, a flag byte for
    every eight items, copies of 3 to 18 bytes."""
    ring = bytearray(b" " * 4078 + b"\0" * 18)
    r, out, i, flags = 4078, bytearray(), 0, 0
    while i < len(data):
        flags >>= 1
        if not flags & 0x100:
            flags = data[i] | 0xFF00
            i += 1
        if flags & 1:
            if i >= len(data):
                break
            c = data[i]
            i += 1
            out.append(c)
            ring[r] = c
            r = (r + 1) & 4095
        else:
            if i + 1 >= len(data):
                break
            pos = data[i] | ((data[i + 1] & 0xF0) << 4)
            n = (data[i + 1] & 0x0F) + 3
            i += 2
            for k in range(n):
                c = ring[(pos + k) & 4095]
                out.append(c)
                ring[r] = c
                r = (r + 1) & 4095
    return bytes(out)


def picture(path):
    """The title picture as RGB rows, read from the LCR file."""
    d = open(path, "rb").read()
    assert d[:3] == b"LCR", "the title picture is not line-compressed"
    w, h = d[4] | d[5] << 8, d[6] | d[7] << 8
    pal = d[10:778]
    table = [int.from_bytes(d[778 + 4 * y:782 + 4 * y], "little") for y in range(h + 1)]
    e = lambda v: (v << 2) | (v >> 4)
    rgb = [(e(pal[3 * i]), e(pal[3 * i + 1]), e(pal[3 * i + 2])) for i in range(256)]
    rows = [[rgb[b] for b in lzss(d[table[y]:table[y + 1]])[:w]] for y in range(h)]
    return rows, rgb


pic, rgb = picture(os.path.join(GAME, "ksnttl.lcr"))
NOTICE = (78, 184, 257, 192)  # column 14 of row 24 on, with the shadow
LAST = (258, 176, 319, 192)   # columns 44..54 of rows 23..24
CORNERS = {(15, 142), (49, 142), (15, 153), (49, 153)}
CYAN, WHITE = (85, 255, 255), (255, 255, 255)
EGA = set(rgb[:16])


def inside(x, y, box):
    return box[0] <= x <= box[2] and box[1] <= y <= box[3]


def same_picture(name, pointer=None):
    """The screen shows the stored picture except where text, the cycling
    corners and the pointer (8 x 9 at `pointer`, or anywhere when None) go."""
    w, h, s = shot(name)
    if (w, h) != (320, 200):
        return "%s is %d x %d, not the title screen" % (name, w, h)
    bad = [(x, y) for y in range(200) for x in range(320)
           if s[y][x] != pic[y][x] and not inside(x, y, NOTICE) and not inside(x, y, LAST)
           and (x, y) not in CORNERS]
    if pointer is None and bad:
        pointer = (min(x for x, _ in bad), min(y for _, y in bad))
    if pointer is not None:
        px, py = pointer
        bad = [(x, y) for x, y in bad if not (px <= x < px + 8 and py <= y < py + 9)]
    return "%s differs from the picture at %d pixels, first %s" % (name, len(bad), bad[:3]) if bad else None


def colours_in(s, box):
    return {s[y][x] for y in range(box[1], box[3] + 1) for x in range(box[0], min(box[2], 319) + 1)}


# The first start: picture, notice line, no last score.
err = same_picture("title1.png", (32, 147))
check(err is None, err)
_, _, t1 = shot("title1.png")
check(WHITE in colours_in(t1, NOTICE), "no notice line in white at column 14 of row 24")
check(colours_in(t1, LAST) == colours_in(pic, LAST), "something is drawn where the last score goes")

# The corners: one of the 16 standard colours, all four alike, moving on.
_, _, t2 = shot("title2.png")
c1 = {t1[y][x] for x, y in CORNERS}
c2 = {t2[y][x] for x, y in CORNERS}
check(len(c1) == 1 and len(c2) == 1, "the start button's corners differ: %s %s" % (c1, c2))
check(c1 <= EGA and c2 <= EGA, "the corners are not standard colours: %s %s" % (c1, c2))
check(c1 != c2, "the corners did not change colour in a tick")

# Clicks one pixel outside do nothing; the help button shows the help.
for name, pointer in (("outside1.png", (14, 142)), ("outside2.png", (22, 155)),
                      ("back.png", (23, 155)), ("outside3.png", (15, 154))):
    err = same_picture(name, pointer)
    check(err is None, err)
w, h, hp = shot("help.png")
check((w, h) == (640, 400), "the help button did not show the help text (%d x %d)" % (w, h))
if (w, h) == (640, 400):
    check(hp[392][630] == (0, 170, 0), "no green status line on the help screen")
    check(hp[8][630] == (0, 0, 170), "the help text is not on blue")
w, h, q = shot("question.png")
check((w, h) == (320, 200) and (85, 85, 85) in colours_in(q, (100, 60, 220, 140)),
      "no device question (a grey box) after the start button")
w, h, au = shot("audio.png")
check((w, h) == (320, 200) and (0, 170, 0) in colours_in(au, (100, 70, 220, 130)), "F5 showed no audio box")
err = same_picture("afteraudio.png")
check(err is None, "after the audio box: %s" % err)
err = same_picture("cancelled.png")
check(err is None, "after Esc in the device question: %s" % err)
w, h, _ = shot("play.png")
check((w, h) == (640, 480), "a click on the start button's corner did not start a game")

# After a game that scored: "Last" and the score in colour 11.
_, _, t3 = shot("title3.png")
last = [(x, y) for y in range(176, 184) for x in range(294, 318) if t3[y][x] == CYAN]
digits = [(x, y) for y in range(184, 192) for x in range(258, 318) if t3[y][x] == CYAN]
check(len(last) > 20, "no \"Last\" above the score")
check(len(digits) > 10, "no score on the title screen after a game that scored")

# The exit button asks; n leaves the title as it was.  The scores button
# shows the table, black but for its text; a key puts the title back.
w, h, eq = shot("exitq.png")
check((w, h) == (320, 200) and (170, 0, 0) in colours_in(eq, (100, 60, 220, 140)),
      "no exit question (a red box) after the exit button")
w, h, _ = shot("exithelp.png")
check((w, h) == (640, 400), "F1 in the exit question did not show the help text")
_, _, eq2 = shot("exitq2.png")
check(eq2 == eq, "the exit question did not come back as it was after the help text")
err = same_picture("afterexit.png")
check(err is None, err)
w, h, sc = shot("scores.png")
black = sum(1 for y in range(200) for x in range(320) if sc[y][x] == (0, 0, 0))
check((w, h) == (320, 200) and black > 40000, "the scores button did not show the Hall Of Fame")
err = same_picture("afterscores.png")
check(err is None, err)

# The ambient beat on the title screen: effect 40 every 32 to 37 frames.
index = open(os.path.join(GAME, "ksnsfx.dbk"), "rb").read()
index = index[index.index(b"\x1a") + 1:].decode()
data = open(os.path.join(GAME, "ksnsfx.dbo"), "rb").read()
beat = None
for line in index.splitlines():
    f = line.split(",")
    if len(f) >= 7 and f[1] == "@40":
        off, n, coding = int(f[2]), int(f[3]), int(f[4])
        b = bytearray(data[off:off + n])
        if coding == 1:
            for k in range(1, n):
                b[k] = (b[k] + b[k - 1]) & 255
        beat = [v - 128 for v in b]
check(beat, "no effect 40 in the database")
if beat:
    wv = wave.open(os.path.join(OUT, "title.wav"), "rb")
    rate = wv.getframerate()
    s = [v - 128 for v in wv.readframes(wv.getnframes())]
    L = min(400, len(beat))
    ref = beat[:L]
    eref = math.sqrt(sum(v * v for v in ref))
    # The title screen runs from about 6.2 s to the start click at about 8.2 s.
    onsets, i = [], int(6.2 * rate)
    while i < int(8.2 * rate):
        seg = s[i:i + L]
        es = math.sqrt(sum(v * v for v in seg)) or 1.0
        if sum(a * b for a, b in zip(seg, ref)) / (eref * es) > 0.9:
            onsets.append(i / rate)
            i += rate // 2
        else:
            i += 1
    check(len(onsets) >= 1, "no ambient beat on the title screen")
    for a, b in zip(onsets, onsets[1:]):
        check(0.85 <= b - a <= 1.05, "beats %.3f s apart, not 32 to 37 frames" % (b - a))

if failures:
    print("FAILED:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("ok")
