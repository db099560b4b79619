import math, os, shutil, struct, subprocess, sys, zlib
from screenshot import read_rgb

KESTRION, GAME, WORK, FIXED = sys.argv[1:5]
CLOCK = "2000-01-01T12:00:00"
FRAME = 1000.0 / 36.4  # ms a frame at two frames a tick
SHOTS = ["hunters", "fortress_falls", "fortress_explodes", "bonus", "wave2", "shell",
         "ship_lost", "ship_explodes", "new_ship", "game_over"]

# --- pictures -------------------------------------------------------------------

def load(path):
    """The picture as (width, height, set of lit pixels)."""
    w, h, rows = read_rgb(path)
    lit = set()
    for y, row in enumerate(rows):
        if any(row):
            for x in range(w):
                if row[3 * x] or row[3 * x + 1] or row[3 * x + 2]:
                    lit.add((x, y))
    return w, h, lit

# The ship's outline at each of the 40 headings, relative to its centre.
COS = [int(math.cos(i / 40 * math.pi * 2) * 32) for i in range(40)]
SIN = [int(math.sin(i / 40 * math.pi * 2) * 32) for i in range(40)]
OUTLINE = [(1, 20), (18, 20), (15, 20), (10, 12), (30, 12), (25, 20), (22, 20), (39, 20)]

def segment(x1, y1, x2, y2):
    n = max(abs(x2 - x1), abs(y2 - y1), 1)
    return {(round(x1 + (x2 - x1) * i / n), round(y1 + (y2 - y1) * i / n)) for i in range(n + 1)}

SHAPES = []
for hd in range(40):
    v = [((COS[(hd + o) % 40] * r) >> 5, (SIN[(hd + o) % 40] * r) >> 5) for o, r in OUTLINE]
    s = set()
    for i in range(1, len(v)):
        s |= segment(*v[i - 1], *v[i])
    SHAPES.append(sorted(s))

def clusters(lit):
    seen, found = set(), []
    for p in lit:
        if p in seen:
            continue
        comp, i = [p], 0
        seen.add(p)
        while i < len(comp):
            x, y = comp[i]
            i += 1
            for dx in range(-2, 3):
                for dy in range(-2, 3):
                    q = (x + dx, y + dy)
                    if q in lit and q not in seen:
                        seen.add(q)
                        comp.append(q)
        found.append(comp)
    return found

def ship_score(lit, near, cx, cy, hd):
    s = SHAPES[hd]
    if sum(1 for (dx, dy) in s[::6] if (cx + dx, cy + dy) in near) < 0.7 * len(s[::6]):
        return 0
    n = sum(1 for (dx, dy) in s if (cx + dx, cy + dy) in near)
    if n < 0.8 * len(s):
        return 0
    e = sum(1 for (dx, dy) in s if (cx + dx, cy + dy) in lit)
    return (n + 0.5 * e) / (1.5 * len(s))

def find_ship(lit, comps, hint=None):
    """(x, y, heading) of the ship, or None.  A hint is tried first."""
    near = {(x + dx, y + dy) for (x, y) in lit for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
    if hint:
        for cx in range(hint[0] - 1, hint[0] + 2):
            for cy in range(hint[1] - 1, hint[1] + 2):
                if ship_score(lit, near, cx, cy, hint[2]) >= 0.85:
                    return hint
    best = (0, None)
    for c in comps:
        xs = [p[0] for p in c]
        ys = [p[1] for p in c]
        if not 50 <= len(c) <= 260 or max(xs) - min(xs) > 60 or max(ys) - min(ys) > 60:
            continue
        mx, my = (max(xs) + min(xs)) // 2, (max(ys) + min(ys)) // 2
        for cx in range(mx - 12, mx + 13):
            for cy in range(my - 12, my + 13):
                if (cx, cy) not in near:
                    continue  # the outline's inner chord runs through the centre
                for hd in range(40):
                    score = ship_score(lit, near, cx, cy, hd)
                    if score > best[0]:
                        best = (score, (cx, cy, hd))
    return best[1] if best[0] >= 0.75 else None

def is_shell(c):
    """Ten rays of 15 to 19 pixels from one centre, perhaps with the trail of
    sparks behind: a dense centre with many pixels 12 to 21 pixels out."""
    pts = set(c)
    def density(p):
        return sum(1 for dx in range(-2, 3) for dy in range(-2, 3) if (p[0] + dx, p[1] + dy) in pts)
    centre = max(c, key=density)
    if density(centre) < 12:
        return False
    far = sum(1 for (x, y) in c if 12 <= math.hypot(x - centre[0], y - centre[1]) <= 21)
    return far >= 25

def features(path, hint=None):
    w, h, lit = load(path)
    f = {"size": (w, h)}
    if (w, h) != (640, 480):
        return f
    comps = clusters(lit)
    ship = find_ship(lit, comps, hint)
    f["ship"] = ship
    # Lit pixels where the three rings lie (radii 38, 52, 66 and one more).
    f["rings"] = [sum(1 for (x, y) in lit if a <= math.hypot(x - 320, y - 240) < b)
                  for a, b in ((33, 42), (47, 56), (61, 70))]
    f["bonus"] = sum(1 for (x, y) in lit if 268 <= x < 400 and 86 <= y < 114)
    f["score"] = sum(1 for (x, y) in lit if x < 100 and y < 22)
    f["icons"] = sum(1 for i in range(5) if (570 + 15 * i, 8) in lit)
    hunters = shells = dots = lines = 0
    for c in comps:
        xs = [p[0] for p in c]
        ys = [p[1] for p in c]
        size = max(max(xs) - min(xs), max(ys) - min(ys)) + 1
        cx, cy = (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2
        if len(c) <= 4:
            dots += 1
        elif len(c) <= 20 and size <= 20:
            lines += 1
        if math.hypot(cx - 320, cy - 240) <= 85 or cy <= 24:
            continue  # inside the rings, or the status line
        if ship and math.hypot(cx - ship[0], cy - ship[1]) < 30:
            continue
        if 30 <= len(c) <= 110 and 11 <= size <= 19:
            hunters += 1  # ten rays of 8 pixels
        elif len(c) >= 60 and is_shell(c):
            shells += 1
    f.update(hunters=hunters, shells=shells, dots=dots, lines=lines)
    return f

# --- the checks -------------------------------------------------------------------

def check_all(out):
    F = {}
    for n in SHOTS:
        if not os.path.exists(f"{out}/{n}.png"):
            return [n + ": no screenshot"], F
        F[n] = features(f"{out}/{n}.png")
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    h = F["hunters"]
    if h["size"] != (640, 480):
        return ["hunters: not the game screen"], F
    check(h["ship"] is not None, "hunters: no ship in play")
    check(h["hunters"] >= 1, "hunters: no hunter out of the fortress")
    check(min(h["rings"]) >= 150, "hunters: the three rings are not all there")
    check(h["score"] >= 10, "hunters: no score at the top left")
    check(h["icons"] >= 1, "hunters: no spare ships at the top right")
    for n in SHOTS[1:-1]:
        if F[n]["size"] != (640, 480):
            return failures + [n + ": not the game screen"], F

    fa = F["fortress_falls"]
    check(sum(fa["rings"]) < sum(h["rings"]) / 2, "fortress_falls: the rings have not shrunk away")
    check(fa["dots"] >= h["dots"] + 30, "fortress_falls: no dot burst")
    ex = F["fortress_explodes"]
    check(ex["lines"] >= 20 and ex["dots"] >= 60, "fortress_explodes: no explosion of dots and lines")

    b = F["bonus"]
    check(b["bonus"] >= 100, "bonus: no bonus text")
    check(max(b["rings"]) <= 10, "bonus: rings still drawn")
    check(b["score"] > h["score"], "bonus: the score has not grown")

    w2 = F["wave2"]
    check(w2["bonus"] < 20, "wave2: the bonus text was not cleared")
    check(w2["rings"][0] >= 1.6 * h["rings"][0], "wave2: the inner ring is not double")
    check(w2["ship"] is not None, "wave2: no ship")

    s = F["shell"]
    check(s["shells"] >= 1, "shell: no shell on its way")
    check(s["ship"] is not None, "shell: the ship is already gone")

    for n in ("ship_lost", "ship_explodes"):
        check(F[n]["ship"] is None, n + ": the ship is still drawn")
    check(F["ship_explodes"]["dots"] >= h["dots"] + 20, "ship_explodes: no burst where the ship was")
    ns = F["new_ship"]
    check(ns["ship"] is not None, "new_ship: no ship placed")
    check(ns["icons"] == F["ship_explodes"]["icons"] - 1,
          "new_ship: the spare ships did not go down by one")

    check(F["game_over"]["size"] == (320, 200), "game_over: the game did not end")
    return failures, F

def run(lines, tag):
    out = f"{WORK}/{tag}"
    shutil.rmtree(out, ignore_errors=True)
    script = f"{WORK}/{tag}.txt"
    with open(script, "w") as f:
        f.write("\n".join(lines + ["exit"]) + "\n")
    r = subprocess.run([KESTRION, "--headless", "--clock", CLOCK, "--script", script, "--out", out],
                       cwd=GAME, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if r.returncode != 0:
        sys.exit(f"kestrion ended with status {r.returncode}:\n" + r.stdout.decode(errors="replace"))
    return out

# --- flying the game ----------------------------------------------------------------

class Plan:
    """Script lines with their machine time; screenshots named at times."""

    def __init__(self):
        self.lines, self.t = [], 0.0

    def copy(self):
        p = Plan()
        p.lines, p.t = list(self.lines), self.t
        return p

    def wait(self, ms):
        ms = int(round(ms))
        if ms > 0:
            self.lines.append(f"wait {ms}ms")
            self.t += ms

    def key(self, name):
        self.lines.append(f"key {name}")

    def hold(self, name, frames):
        self.lines.append(f"down {name}")
        self.wait(frames * FRAME - 12)
        self.lines.append(f"up {name}")

    def volley(self):
        """Three taps of fire in a quarter of a second."""
        for gap in (70, 70, 110):
            self.key("space")
            self.wait(gap)

    def shot(self, name):
        self.lines.append(f"shot {name}")

def probe(p, hint=None):
    out = run(p.lines + ["shot probe.png"], "probe")
    return features(out + "/probe.png", hint)

def miss(cx, cy, h):
    """How far the line from the ship along heading h passes the centre."""
    dx, dy = 320 - cx, 240 - cy
    ux, uy = math.cos(h * math.pi / 20), math.sin(h * math.pi / 20)
    if dx * ux + dy * uy <= 0:
        return 1e9
    return abs(dx * uy - dy * ux)

def aim_of(cx, cy):
    return min(range(40), key=lambda h: miss(cx, cy, h))

def turn(h0, h1):
    return (h1 - h0 + 20) % 40 - 20

def glide(x, y, h, frames, coast=60):
    """Where the ship comes to rest after thrust for some frames: the drag
    takes a 25th of the speed and one unit more every frame."""
    vx = vy = 0
    x, y = x * 32, y * 32
    for f in range(frames + coast):
        if f < frames:
            vx += COS[h]
            vy += SIN[h]
        vx -= int(vx / 25)
        vy -= int(vy / 25)
        vx -= (vx > 0) - (vx < 0)
        vy -= (vy > 0) - (vy < 0)
        x += vx
        y += vy
    return x / 32, y / 32

def turn_to(p, h):
    for _ in range(5):
        f = probe(p)
        if not f.get("ship"):
            return None
        d = turn(f["ship"][2], h)
        if d == 0:
            return f["ship"]
        p.hold("k" if d < 0 else "l", abs(d))
        p.wait(60)
    return None

def aim(p):
    """Turns (and if need be moves) the ship until a heading points at the
    core within a few pixels; returns the ship as aimed, or None."""
    for _ in range(4):
        f = probe(p)
        if f.get("size") != (640, 480) or not f.get("ship"):
            return None
        cx, cy, h0 = f["ship"]
        h = aim_of(cx, cy)
        if miss(cx, cy, h) <= 4.5 and math.hypot(cx - 320, cy - 240) < 320:
            return turn_to(p, h)
        best = None
        for m in range(40):
            for n in range(1, 9):
                fx, fy = glide(cx, cy, m, n)
                if not (20 < fx < 620 and 20 < fy < 460):
                    continue
                if not 110 < math.hypot(fx - 320, fy - 240) < 260:
                    continue
                a = aim_of(fx, fy)
                ms = miss(fx, fy, a)
                if ms > 4:
                    continue
                cost = abs(turn(h0, m)) + n + abs(turn(m, a)) + 3 * ms
                if best is None or cost < best[0]:
                    best = (cost, m, n)
        if not best:
            return None
        if not turn_to(p, best[1]):
            return None
        p.hold("semicolon", best[2])
        p.wait(60 * FRAME)
    return None

def insert_shots(lines, events):
    """The lines with a screenshot at each event's time, splitting waits."""
    todo = sorted((t, name) for name, t in events.items())
    out, t = [], 0.0
    for l in lines:
        if l.startswith("wait "):
            ms = float(l.split()[1][:-2])
            while todo and todo[0][0] < t + ms:
                at, name = todo.pop(0)
                part = max(0, int(round(at - t)))
                if part:
                    out.append(f"wait {part}ms")
                out.append(f"shot {name}.png")
                t += part
                ms -= part
            if ms > 0:
                out.append(f"wait {int(round(ms))}ms")
                t += int(round(ms))
        elif not l.startswith("shot "):
            out.append(l)
    for at, name in todo:
        if at > t:
            out.append(f"wait {int(round(at - t))}ms")
            t = at
        out.append(f"shot {name}.png")
    return out

def fly():
    """Plans a game that passes every check; returns the script."""
    p = Plan()
    p.wait(7000)
    for _ in range(6):
        f = probe(p)
        if f.get("size") == (640, 480) and f.get("ship"):
            break
        if f.get("size") == (320, 200):
            # A title screen or the device question: start, with the keyboard.
            p.key("enter")
            p.wait(1200)
            p.key("k")
            p.wait(1500)
        else:
            p.wait(1000)
    else:
        sys.exit("planning: the game never started")

    # Aim at the core and fire, aiming every new ship again, until the
    # fortress has fallen and a shell and a lost ship have been seen.
    events = {}
    ship = None
    had_ship = False
    for chunk in range(80):
        if "bonus" in events and "shell" in events and "ship_lost" in events \
                and p.t > events["wave2"]:
            break
        if ship is None:
            ship = aim(p)
            if ship is None:
                p.wait(1000)
                continue
            had_ship = True
        q = p.copy()
        times = []
        for i in range(4):
            q.volley()
            q.volley()
            q.shot(f"c{i}.png")
            times.append(q.t)
        out = run(q.lines, "chunk")
        print(f"  {q.t / 1000:.1f} s: {sorted(events)}", file=sys.stderr)
        p = q
        p.lines = [l for l in p.lines if not l.startswith("shot c")]
        for i, t in enumerate(times):
            f = features(f"{out}/c{i}.png", ship)
            if f["size"] != (640, 480):
                sys.exit("planning: the game ended before every event was seen")
            quiet = "bonus" not in events or not events["bonus"] - 4500 < t < events["wave2"]
            if f["ship"]:
                had_ship = True
                if "hunters" not in events and f["hunters"] >= 1:
                    events["hunters"] = t
                if "shell" not in events and f["shells"] >= 1:
                    events["shell"] = t
            elif had_ship and quiet and "ship_lost" not in events and "hunters" in events:
                events["ship_lost"] = t
                events["ship_explodes"] = t + 250
                events["new_ship"] = t + 1250
            if not f["ship"]:
                had_ship = False
            if "bonus" not in events and f["bonus"] >= 100:
                events["bonus"] = t
                events["fortress_falls"] = t - 3600
                events["fortress_explodes"] = t - 2800
                events["wave2"] = t + 2300
        if not f["ship"] or f["ship"] != ship:
            ship = None  # lost, or a new one: aim again
    else:
        sys.exit("planning: not every event was seen: " + ", ".join(sorted(events)))

    # The other ships go the same way, the ship sitting where it is placed.
    q = p.copy()
    for k in range(150):
        q.wait(1000)
        q.shot(f"e{k:03d}.png")
    out = run(q.lines, "end")
    for k in range(150):
        with open(f"{out}/e{k:03d}.png", "rb") as f:
            if struct.unpack(">II", f.read(24)[16:24]) == (320, 200):
                break
    else:
        sys.exit("planning: the game never ended")
    p.wait(1000 * (k + 1))
    events["game_over"] = p.t
    return insert_shots(p.lines, events)

# --- the test -----------------------------------------------------------------------

fixed = [l for l in open(FIXED).read().split("\n") if l and l != "exit"]
failures, F = check_all(run(fixed, "fixed"))
if failures and os.environ.get("REPLAN") == "1":
    print("The fixed script no longer reaches every event:\n  " + "\n  ".join(failures))
    print("Flying the game to find a new one (this takes minutes) ...")
    planned = fly()
    failures, F = check_all(run(planned, "planned"))
    print("The script found:")
    print("\n".join(planned))
for n in SHOTS:
    print(n, F.get(n))
if failures:
    print("FAILED:\n  " + "\n  ".join(failures))
    if os.environ.get("REPLAN") != "1":
        print("If the course of a game has changed on purpose, run this test again with\n"
              "REPLAN=1 set: it flies the game itself and prints a script to put here.")
    sys.exit(1)
print("ok")
