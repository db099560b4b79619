"""Checks of game_pad_whole_game.sh: each screen the pad reached, and the
name spelled with the D-pad in the score file.
Arguments: WORK"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import read_rgb  # noqa: E402
from score_file import read_scores  # noqa: E402

work = sys.argv[1]
fail = []
MENU, PLAY, TEXT = (320, 200), (640, 480), (640, 400)

# Each screenshot: the screen's size, and whether it must differ from
# (`!=`) or equal (`==`) another one.
EXPECT = [
    ("title", MENU, None),
    ("title-help", TEXT, None),
    ("title-again", MENU, "== title"),
    ("title-hof", MENU, "!= title"),
    ("title-sound", MENU, "!= title"),
    ("title-after", MENU, "!= title-sound"),  # the settings leave the pointer elsewhere
    ("play", PLAY, None),
    ("paused", PLAY, "!= play"),
    ("pause-help", TEXT, None),
    ("pause-again", PLAY, "== paused"),
    ("pause-hof", MENU, None),
    ("pause-after", PLAY, "== paused"),
    ("resumed", PLAY, "!= paused"),
    ("name", MENU, None),
    ("typed", MENU, "!= name"),
    ("table", MENU, "!= typed"),
    ("end", MENU, None),
    ("exit", MENU, "!= end"),
]

def same(a, b):
    """One screen again: the title's start button cycles the colour of its
    four corner pixels, so a few pixels may differ."""
    if len(a) != len(b) or len(a[0]) != len(b[0]):
        return False
    differ = sum(1 for ra, rb in zip(a, b) if ra != rb for i in range(0, len(ra), 3) if ra[i:i + 3] != rb[i:i + 3])
    return differ <= 4


for mapping in ("keys", "stick"):
    out = os.path.join(work, mapping, "out")
    pictures = {}
    extra = [("ask", MENU, "!= title")] + ([("calibration", TEXT, None)] if mapping == "stick" else [])
    for name, size, relation in EXPECT + extra:
        path = os.path.join(out, name + ".png")
        if not os.path.exists(path):
            fail.append("%s: no %s.png" % (mapping, name))
            continue
        w, h, rows = read_rgb(path)
        pictures[name] = rows
        if (w, h) != size:
            fail.append("%s: %s.png is %dx%d, not %dx%d" % (mapping, name, w, h, size[0], size[1]))
        if relation:
            op, other = relation.split()
            if other in pictures and same(pictures[other], rows) != (op == "=="):
                fail.append("%s: %s.png %s %s.png" % (mapping, name, "differs from" if op == "==" else "is", other))
    if os.path.exists(os.path.join(out, "still-there.png")):
        fail.append("%s: Yes in the exit question did not end the game" % mapping)
    read = read_scores(os.path.join(work, mapping, "kestrion.dat"))
    if read is None:
        fail.append("%s: kestrion.dat is not a score file" % mapping)
        continue
    records, _ = read
    if records[0][3] != "PAD!" or records[0][0] <= 0:
        fail.append("%s: rank 1 is %r, not PAD! with the game's score" % (mapping, records[0]))

if fail:
    print("\n".join("FAIL: " + f for f in fail))
    sys.exit(1)
print("ok: the pad alone played the game through with both mappings")
