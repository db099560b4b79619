"""Checks of scores_hall_of_fame.sh: the screens of each run, the score file
after the last one, and the printer listing line by line.
Arguments: WORK NAME1 NAME2 NAME3 NAME4"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import read_rgb  # noqa: E402
from score_file import read_scores  # noqa: E402

work, names = sys.argv[1], sys.argv[2:]
fail = []

LIGHT_RED, LIGHT_CYAN, YELLOW = (0xFF, 0x55, 0x55), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0x55)


def shot(run, name):
    path = os.path.join(work, "out%d" % run, name)
    if not os.path.exists(path):
        fail.append("run %d: no %s" % (run, name))
        return None
    w, h, rows = read_rgb(path)
    if (w, h) != (320, 200):
        fail.append("run %d: %s is %dx%d, not a 320 x 200 screen" % (run, name, w, h))
        return None
    return rows


def colour_in_cell_row(rows, row, colour, col_from=1, col_to=53):
    """Whether text of `colour` lies on grid row `row` (1-based, 8 pixels)
    between the grid columns."""
    for y in range((row - 1) * 8, row * 8):
        line = rows[y]
        for x in range((col_from - 1) * 6, min(320, col_to * 6)):
            if tuple(line[3 * x:3 * x + 3]) == colour:
                return True
    return False


# Run 1 is the 40th game: the quarters notice, then the games total on the
# congratulation screen; the later games show no total.
q = shot(1, "quarters.png")
if q is not None and not (colour_in_cell_row(q, 8, LIGHT_RED) and colour_in_cell_row(q, 12, (0xFF, 0xFF, 0xFF))):
    fail.append("run 1: no quarters notice")
for run in range(1, 5):
    c = shot(run, "congrats.png")
    if c is None:
        continue
    if not colour_in_cell_row(c, 2, LIGHT_RED):
        fail.append("run %d: no congratulation heading" % run)
    total = colour_in_cell_row(c, 24, YELLOW)
    if total != (run == 1):
        fail.append("run %d: games total %s" % (run, "shown" if total else "missing"))
    # The table: the new entry's row (the names scored alike, each after
    # the earlier ones) shows a name, the row below it none.
    t = shot(run, "table.png")
    if t is not None:
        if not colour_in_cell_row(t, 3 + run, LIGHT_CYAN, 13, 37):
            fail.append("run %d: no name at rank %d" % (run, run))
        if colour_in_cell_row(t, 4 + run, LIGHT_CYAN, 13, 37):
            fail.append("run %d: a name below rank %d" % (run, run))

# The score file after all runs: scrambled records, best first.
path = os.path.join(work, "game", "kestrion.dat")
read = read_scores(path)
records = []
if read is None:
    data = open(path, "rb").read()
    fail.append("kestrion.dat: %d bytes, signature %r" % (len(data), data[:8]))
else:
    records, games = read
    if games != (44, 44):
        fail.append("games played %s, expected 44" % (games,))
top = [r[3] for r in records[:5]]
score = records[0][0] if records else 0
if score <= 0 or any(r[0] != score for r in records[:5]):
    fail.append("the five entries do not share one score: %s" % (records[:6],))
for n in names:
    if n not in top:
        fail.append("name %r not kept as typed; the top five are %r" % (n, top))
typed = set("".join(names))
missing = [chr(c) for c in range(32, 127) if chr(c) not in typed]
if missing:
    fail.append("the names leave out %r" % "".join(missing))
FALLBACKS = ("No name given!", "Anonymous", "Anonymous - Hahah!", "My Very Own High Score", "Woo hoo!",
             "This game is FUN!", "Register good shareware", "Isn't that SPEEECIAL?", "Don't have a cow man.",
             "Caffeine is my friend", "Milo V. Tarrant", "ZAM + QNO")
if not any(t in FALLBACKS for t in top):
    fail.append("Esc gave no fallback name: %r" % top)

# The listing, line by line.
prn_path = os.path.join(work, "out5", "kestrion.prn")
if not os.path.exists(prn_path):
    fail.append("no printer listing")
else:
    prn = open(prn_path, "rb").read().decode("latin-1")
    want = "High score listing from file:  kestrion.dat\n\r\n\rPrintout dated:  01/01/00\n\r"
    want += "\n\rNo.   Score         Name/Description         Wave       Date/Time     "
    want += "\n\r==== ======= ============================== ====== ==================="
    for i, (s, t, w, n) in enumerate(records):
        tm = time.gmtime(t)
        want += "\n\r%2u: %8u %-30.30s  %4u  %02u/%02u/%02u - %02u:%02u:%02u" % (
            i + 1, s, n, w, tm.tm_mon, tm.tm_mday, tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec)
    want += "\n\r\n\r**** End Of High Score List.\n\r"
    got_lines, want_lines = prn.split("\n\r"), want.split("\n\r")
    for k, (g, e) in enumerate(zip(got_lines, want_lines)):
        if g != e:
            fail.append("listing line %d: %r, expected %r" % (k + 1, g, e))
            break
    if len(got_lines) != len(want_lines):
        fail.append("listing has %d lines, expected %d" % (len(got_lines), len(want_lines)))

if fail:
    print("FAILED:\n  " + "\n  ".join(fail))
    sys.exit(1)
print("ok")
