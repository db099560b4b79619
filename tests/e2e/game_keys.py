import math, os, sys
from screenshot import read_rgb

OUT, GAME = sys.argv[1], sys.argv[2]
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)

def shot(name):
    w, h, rows = read_rgb(os.path.join(OUT, name))
    return w, h, rows

def lit(rows, w):
    return {(x, y) for y, r in enumerate(rows) for x in range(w) if any(r[3 * x:3 * x + 3])}

def rings(points):
    return sum(1 for (x, y) in points if 33 <= math.hypot(x - 320, y - 240) < 70)

def icons(points):
    return sum(1 for i in range(5) if (570 + 15 * i, 8) in points)

def pixel(rows, x, y):
    return tuple(rows[y][3 * x:3 * x + 3])

w, h, play = shot("play.png")
check((w, h) == (640, 480), "no game after Enter on the title screen")
pl = lit(play, w)
check(rings(pl) > 100, "no fortress in play")
check(icons(pl) == 4, "%d spare-ship icons at the start, not 4" % icons(pl))

# The help text on the text screen, yellow on blue, the status line white
# on green; PgDn moves it by 23 lines, so row 24 comes to the top.
w, h, h1 = shot("help1.png")
check((w, h) == (640, 400), "F1 did not show the text screen (%d x %d)" % (w, h))
_, _, h2 = shot("help2.png")
if (w, h) == (640, 400):
    check(pixel(h1, 630, 392) == (0, 170, 0), "no green status line")
    check(pixel(h1, 630, 8) == (0, 0, 170), "the text is not on blue")
    check(set(h1[0:16]) != {h1[0]}, "nothing written in the first row")
    check(h2[0:16] == h1[368:384], "PgDn did not bring row 24 to the top")
    check(h2[384:400] == h1[384:400], "the status line changed with PgDn")
    # The print prompt: white on red, columns 21 to 60, rows 10 to 13.
    _, _, pr = shot("prompt.png")
    check(pixel(pr, 161, 146) == (170, 0, 0) and pixel(pr, 478, 206) == (170, 0, 0),
          "no red print prompt")
    check(pixel(pr, 157, 146) != (170, 0, 0) and pixel(pr, 482, 146) != (170, 0, 0),
          "the print prompt is wider than 40 columns")
    _, _, pd = shot("printed.png")
    check(pd == h2, "the view was not drawn again after printing")

# The printout: header, every line of the file, form feed.
text = open(os.path.join(GAME, "readme.ksn"), "rb").read()
lines = text.split(b"\n")
if lines and lines[-1] == b"":
    lines.pop()
want = b"*** filevue printout ***\n\r" + b"".join(l.rstrip(b"\r") + b"\n\r" for l in lines) + b"\x0c"
got = open(os.path.join(OUT, "kestrion.prn"), "rb").read() if os.path.exists(os.path.join(OUT, "kestrion.prn")) else b""
check(got == want, "the printout is not the help text (%d bytes, %d expected)" % (len(got), len(want)))

# Back in play the fortress is drawn again.
w, h, bk = shot("back.png")
check((w, h) == (640, 480) and rings(lit(bk, w)) > 100, "play did not come back after the help text")

# The pause: the message and the status display only, until a key.
w, h, pa = shot("paused.png")
pp = lit(pa, w)
msg = sum(1 for (x, y) in pp if 130 <= x < 500 and 88 <= y < 112)
check(msg > 100, "no pause message")
check(rings(pp) == 0, "the fortress is still drawn in the pause")
check(icons(pp) == 4, "the status display is not shown in the pause")
_, _, st = shot("still.png")
check(st == pa, "the screen changed during the pause")
w, h, rs = shot("resumed.png")
rp = lit(rs, w)
check(rings(rp) > 100 and sum(1 for (x, y) in rp if 130 <= x < 500 and 88 <= y < 112 and not (33 <= math.hypot(x - 320, y - 240) < 70)) < 60,
      "a key did not end the pause")

# F1 in the pause shows the help and comes back to the pause; a click of the
# left button goes on, with the keyboard as the input device.
w, h, _ = shot("pausehelp.png")
check((w, h) == (640, 400), "F1 in the pause did not show the help text")
w, h, p2 = shot("paused2.png")
check((w, h) == (640, 480) and rings(lit(p2, w)) == 0 and
      sum(1 for (x, y) in lit(p2, w) if 130 <= x < 500 and 88 <= y < 112) > 100,
      "the pause did not come back after the help text")
w, h, r2 = shot("resumed2.png")
check(rings(lit(r2, w)) > 100, "a mouse click did not end the pause")

# Alt+F3: five more ships, so the icons run to the fifth.
# Ctrl+J: the calibration on the text screen (Esc and a key end it); F2:
# the Hall Of Fame table, black but for its text; F5: the green audio box,
# which Esc closes once (its key is cleared); each comes back to play.
w, h, _ = shot("joycal.png")
check((w, h) == (640, 400), "Ctrl+J did not show the joystick calibration")
w, h, hf = shot("hof.png")
check((w, h) == (320, 200) and sum(1 for y in range(200) for x in range(320) if pixel(hf, x, y) == (0, 0, 0)) > 40000,
      "F2 did not show the Hall Of Fame")
w, h, au = shot("audio.png")
check((w, h) == (320, 200) and (0, 170, 0) in {pixel(au, x, y) for y in range(70, 130) for x in range(100, 220)},
      "F5 did not show the audio box")
for name in ("afterjoy.png", "afterhof.png", "afteraudio.png"):
    w, h, rows = shot(name)
    check((w, h) == (640, 480) and rings(lit(rows, w)) > 100, "no play after " + name[5:-4])

# The cheat's message: a blue box on the menu screen for 40 ticks (2.2 s).
w, h, cb = shot("cheatbox.png")
blue = sum(1 for y in range(60, 140) for x in range(60, 260) if pixel(cb, x, y) == (0, 0, 170))
check((w, h) == (320, 200) and blue > 2000, "no blue cheat message after Alt+F3")
_, _, cb2 = shot("cheatbox2.png")
check(cb2 == cb, "the cheat message did not stay for 2 seconds")
w, h, _ = shot("cheatgone.png")
check((w, h) == (640, 480), "the cheat message was still up after 2.5 seconds")
w, h, ch = shot("cheat.png")
check((w, h) == (640, 480) and icons(lit(ch, w)) == 5, "Alt+F3 did not add ships")

# F10 in the pause ends the game: the game over screen on dark red.
w, h, ov = shot("over.png")
check((w, h) == (320, 200) and pixel(ov, 2, 2) == (170, 0, 0), "F10 in the pause did not end the game")
# A game in which the cheat was used goes from the game over screen straight
# back to the title picture (hundreds of colours), not to the Hall Of Fame.
w, h, nx = shot("next.png")
colours = {pixel(nx, x, y) for y in range(0, 200, 2) for x in range(0, 320, 2)}
check((w, h) == (320, 200) and len(colours) > 100,
      "after a game with the cheat the title screen did not come next (%d colours)" % len(colours))

if failures:
    print("FAILED:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("ok")
