import math, os, struct, sys, zlib
from screenshot import read_rgb

out = sys.argv[1]

def load(name):
    w, h, rows = read_rgb(out + "/" + name)
    assert (w, h) == (640, 480), name + ": not a 640 x 480 picture"
    img = {}
    for y, row in enumerate(rows):
        for x in range(w):
            px = row[3 * x:3 * x + 3]
            if px != b"\0\0\0":
                img[(x, y)] = tuple(px)
    return img

# The bright colours of the 16-colour palette.
COLOURS = {
    (85, 85, 255): 9, (85, 255, 85): 10, (85, 255, 255): 11, (255, 85, 85): 12,
    (255, 85, 255): 13, (255, 255, 85): 14, (255, 255, 255): 15,
}
failures = []

def check(ok, what):
    if not ok:
        failures.append(what)

def ship_centre(img, name):
    # The ship: a cluster of pixels near the left edge, where new ships are
    # placed (centre 32..51, 120..359, outline up to 20 pixels out).
    pts = [(x, y) for (x, y) in img if 7 <= x <= 76 and 95 <= y <= 384]
    best = None
    for cx in range(32, 52):
        for cy in range(120, 360, 2):
            n = sum(1 for (x, y) in pts if abs(x - cx) <= 21 and abs(y - cy) <= 21)
            if best is None or n > best[0]:
                best = (n, cx, cy)
    check(best and best[0] >= 60, name + ": no ship near the left edge")
    if not best:
        return (40, 240)
    near = [(x, y) for (x, y) in pts if abs(x - best[1]) <= 21 and abs(y - best[2]) <= 21]
    xs = [p[0] for p in near]
    ys = [p[1] for p in near]
    return ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2)

def diamonds(img):
    # A shot: four lines joining the points 2 pixels out from its centre.
    found = []
    for (tx, ty) in img:
        x, y = tx, ty + 2  # taking each lit pixel as a shot's top tip
        ring = [(x, y - 2), (x + 1, y - 1), (x + 2, y), (x + 1, y + 1),
                (x, y + 2), (x - 1, y + 1), (x - 2, y), (x - 1, y - 1)]
        if all(p in img for p in ring) and (x, y) not in img:
            found.append((x, y))
    return found

def torus_distance(a, b):
    dx = abs(a[0] - b[0]) % 616
    dy = abs(a[1] - b[1]) % 456
    return math.hypot(min(dx, 616 - dx), min(dy, 456 - dy))

rest = load("rest.png")
fired = load("fired.png")
sweep = load("sweep.png")
end = load("end.png")

# Every lit pixel has one of the colour map's bright colours.
for name, img in (("rest", rest), ("fired", fired), ("sweep", sweep), ("end", end)):
    bad = [p for p, c in img.items() if c not in COLOURS]
    check(not bad, name + ": pixels in colours outside 9..15: %r" % bad[:5])

# The three rings at rest on circles of radius 38, 52 and 66 around the
# centre, each in a colour band of its own.
def radius(p):
    return math.hypot(p[0] - 320, p[1] - 240)

ring_colours = []
for r in (38, 52, 66):
    on = [c for p, c in rest.items() if r - 2.5 <= radius(p) <= r + 2.5]
    check(len(on) >= 150, "rest: ring of radius %d has only %d pixels" % (r, len(on)))
    if on:
        top = max(set(on), key=on.count)
        check(on.count(top) >= 0.8 * len(on), "rest: ring of radius %d is not one colour" % r)
        ring_colours.append(COLOURS.get(top))
check(len(set(ring_colours)) == 3, "rest: the rings share colours %r" % ring_colours)
# The cannon sits inside the inner ring, within 25 pixels of the centre.
cannon = [p for p in rest if radius(p) <= 26]
check(len(cannon) >= 40, "rest: no cannon at the centre")

# The status display: the score at the top left, the spare ships (four of
# five) at the top right, in colours of their own.
score_rest = {p: c for p, c in rest.items() if p[0] < 120 and p[1] < 18}
icons = {p: c for p, c in rest.items() if p[0] >= 560 and p[1] < 18}
check(score_rest, "rest: no score")
check(len(icons) >= 4 * 20, "rest: not four ship icons (%d pixels)" % len(icons))
check(not set(score_rest.values()) & set(icons.values()), "rest: score and icons share a colour")

# The ship at rest where it was placed, and the shot fired from it about a
# dozen frames later, 10 pixels a frame away.
c_rest = ship_centre(rest, "rest")
c_fired = ship_centre(fired, "fired")
check(abs(c_rest[0] - c_fired[0]) <= 1 and abs(c_rest[1] - c_fired[1]) <= 1,
      "the ship moved without thrust: %r -> %r" % (c_rest, c_fired))
d = [torus_distance(s, c_rest) for s in diamonds(fired)]
check(any(70 <= x <= 150 for x in d), "fired: no shot 70..150 pixels from the ship: %r" % d)

# During the sweep the shots fly from the ship, none farther than 49 frames.
shots = diamonds(sweep)
check(shots, "sweep: no shots in flight")
c_sweep = ship_centre(sweep, "sweep")
for s in shots:
    check(torus_distance(s, c_sweep) <= 500, "sweep: shot at %r too far from the ship" % (s,))

# Some shot met the fortress: the score is no longer the one at the start.
score_end = {p: c for p, c in end.items() if p[0] < 120 and p[1] < 18}
check(score_end != score_rest, "end: the score never changed")

# The cannon has turned toward the ship: its farthest point from the centre
# lies on the ship's side.
core = [p for p, c in sweep.items() if radius(p) <= 26 and c == (255, 255, 255)]
check(core, "sweep: no cannon")
if core:
    tip = max(core, key=radius)
    a_tip = math.atan2(tip[1] - 240, tip[0] - 320)
    a_ship = math.atan2(c_sweep[1] - 240, c_sweep[0] - 320)
    diff = abs((a_tip - a_ship + math.pi) % (2 * math.pi) - math.pi)
    check(diff < math.radians(30), "sweep: cannon points %.0f degrees away from the ship" % math.degrees(diff))

# The flight.  The heading comes from the shot in aim.png; the ship's place
# after thrusting for about 11 frames and coasting for about 7 follows from
# the rules of flight (thrust by the table value, drag of a 25th and one unit,
# the playfield's wrap).  Frame boundaries against the script's times are
# not exact, so a few counts of each are tried.
c_end = ship_centre(end, "end")
aim = load("aim.png")
shots = [s for s in diamonds(aim) if 70 <= torus_distance(s, c_end) <= 150]
check(shots, "aim: no shot 70..150 pixels from the ship")
flown = load("flown.png")
if shots:
    s = shots[0]
    dx, dy = s[0] - c_end[0], s[1] - c_end[1]
    if dx > 308: dx -= 616
    if dx < -308: dx += 616
    if dy > 228: dy -= 456
    if dy < -228: dy += 456
    heading = round(math.atan2(dy, dx) / (2 * math.pi / 40)) % 40
    cos40 = [int(math.cos(i / 40 * math.pi * 2) * 32) for i in range(40)]
    sin40 = [int(math.sin(i / 40 * math.pi * 2) * 32) for i in range(40)]

    def trunc_div(a, b):
        q = abs(a) // b
        return q if a >= 0 else -q

    def drag(v):
        v -= trunc_div(v, 25)
        return v - 1 if v > 0 else v + 1 if v < 0 else 0

    def fly(thrust_frames, coast_frames):
        x, y, vx, vy = c_end[0] * 32, c_end[1] * 32, 0, 0
        for f in range(thrust_frames + coast_frames):
            if f < thrust_frames:
                vx += cos40[heading]
                vy += sin40[heading]
            vx, vy = drag(vx), drag(vy)
            x, y = x + vx, y + vy
            if x < 384: x += 19712
            if x >= 20096: x -= 19712
            if y < 384: y += 14592
            if y >= 14976: y -= 14592
        return (x / 32, y / 32)

    def lit_near(img, p):
        return sum(1 for (x, y) in img if abs(x - p[0]) <= 21 and abs(y - p[1]) <= 21)

    candidates = [fly(n, m) for n in range(9, 14) for m in range(5, 10)]
    best = max(candidates, key=lambda p: lit_near(flown, p))
    check(lit_near(flown, best) >= 60,
          "flown: no ship where heading %d and the thrust put it (near %r)" % (heading, candidates[12]))
    check(lit_near(flown, c_end) < 30, "flown: the ship is still where it was")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
