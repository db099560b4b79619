"""Checks the screenshots of vgaprn_exit_question.sh: the question's box, its
lines and buttons, the pointer on the default button, and which runs went
on after their answer."""
import os
import sys

from screenshot import read_rgb

work = sys.argv[1]
failures = []

WHITE, RED, YELLOW, GREY, BLACK = (255, 255, 255), (170, 0, 0), (255, 255, 85), (85, 85, 85), (0, 0, 0)
# The box: 138 x 64 at (91, 68); lines from (97, 76), 8 rows each; the
# buttons' labels at y 108, "Yes" framed at (136..159, 105..118), "No" at
# (166..183, 105..118).
LEFT, TOP, RIGHT, BOTTOM = 91, 68, 228, 131


def check(ok, what):
    if not ok:
        failures.append(what)


def load(run, name, size):
    path = os.path.join(work, "out-" + run, name)
    if not os.path.exists(path):
        failures.append(run + ": no " + name)
        return None
    w, h, rows = read_rgb(path)
    check((w, h) == size, "%s/%s: %dx%d, expected %dx%d" % (run, name, w, h, size[0], size[1]))

    def px(x, y):
        return tuple(rows[y][3 * x:3 * x + 3])
    return px


def count(px, colour, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if px(x, y) == colour)


def question_box(px, run, name, pointer_at_corner=False):
    where = run + "/" + name
    for x, y in ((LEFT, TOP), (RIGHT, TOP), (LEFT, BOTTOM), (RIGHT, BOTTOM)):
        check(px(x, y) == BLACK, "%s: corner (%d, %d) is drawn" % (where, x, y))
    check(count(px, WHITE, LEFT + 1, TOP, RIGHT - 1, TOP) == RIGHT - LEFT - 1, where + ": top edge")
    check(count(px, WHITE, LEFT, TOP + 1, LEFT, BOTTOM - 1) == BOTTOM - TOP - 1, where + ": left edge")
    check(count(px, WHITE, RIGHT, TOP + 1, RIGHT, BOTTOM - 1) == BOTTOM - TOP - 1, where + ": right edge")
    check(count(px, WHITE, LEFT + 1, BOTTOM, RIGHT - 1, BOTTOM) == RIGHT - LEFT - 1, where + ": bottom edge")
    # Nothing outside the box: the menu screen is blank.
    outside = sum(1 for y in range(200) for x in range(320)
                  if not (LEFT <= x <= RIGHT and TOP <= y <= BOTTOM) and px(x, y) != BLACK
                  and not (pointer_at_corner and x < 8 and y < 9))
    check(outside == 0, "%s: %d pixels drawn outside the box" % (where, outside))
    # Three lines of yellow text, the longest 21 characters wide.
    for i, chars in enumerate((20, 21, 13)):
        y = 76 + 8 * i
        n = count(px, YELLOW, 97, y, 97 + 6 * 21, y + 7)
        check(n > 4 * chars, "%s: line %d has only %d text pixels" % (where, i + 1, n))
        last = max((x for x in range(97, 97 + 6 * 22) for yy in range(y, y + 8) if px(x, yy) == YELLOW), default=0)
        check(97 + 6 * (chars - 1) <= last < 97 + 6 * chars, "%s: line %d ends at %d" % (where, i + 1, last))
    # The two buttons, framed, with their labels.
    for label, (l, r) in (("Yes", (136, 159)), ("No", (166, 183))):
        check(count(px, WHITE, l + 1, 105, r - 1, 105) == r - l - 1, "%s: frame of %s" % (where, label))
        check(count(px, YELLOW, l + 3, 108, r - 3, 115) > 8, "%s: label %s" % (where, label))
    return px


px = load("keys", "question.png", (320, 200))
if px:
    question_box(px, "keys", "question.png")
    # Red inside, the pointer's tip on the centre of "No".
    check(px(93, 70) == RED and px(226, 129) == RED, "keys/question.png: the box is not red inside")
    check(px(174, 111) == GREY and px(175, 112) == WHITE, "keys/question.png: no pointer on No")
back = load("keys", "back.png", (640, 480))
if back:
    lit = count(back, WHITE, 0, 0, 639, 479) + sum(1 for y in range(0, 480, 2) for x in range(0, 640, 2)
                                                    if back(x, y) != BLACK)
    check(lit > 200, "keys/back.png: the game's picture is not built again (%d pixels)" % lit)
check(not os.path.exists(os.path.join(work, "out-keys", "after.png")), "keys: the program went on after y")

px = load("click", "pointer.png", (320, 200))
if px:
    check(px(147, 111) == GREY and px(148, 112) == WHITE, "click/pointer.png: the pointer is not on Yes")
check(not os.path.exists(os.path.join(work, "out-click", "after.png")), "click: the program went on after the click")

load("help", "viewer.png", (640, 400))
px = load("nomouse", "still.png", (320, 200))
if px:
    question_box(px, "nomouse", "still.png", pointer_at_corner=True)
    # The pointer stands where the program last knew the mouse: the corner.
    check(px(0, 0) == GREY and px(147, 111) != GREY, "nomouse/still.png: the pointer moved without a mouse")
check(not os.path.exists(os.path.join(work, "out-nomouse", "after.png")), "nomouse: y did not end the program")

px = load("help", "helped.png", (320, 200))
if px:
    question_box(px, "help", "helped.png")
load("help", "back.png", (640, 480))

if failures:
    print("\n".join(failures))
    sys.exit(1)
