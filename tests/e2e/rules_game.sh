#!/bin/bash
# A whole game, headless, flown from the keyboard: the ship turns and edges
# until a heading points at the core, then fires until the fortress falls.
# Hunters leave the fortress meanwhile; the fortress collapses and explodes,
# the bonus text follows and the next wave comes with a double inner ring.
# There the ship opens a way through the rings, the cannon's shells come out
# along it and the ship is lost; the rest of the ships go the same way and
# the game ends.  The game is deterministic for a given start time, so the
# script's times are fixed.  The screenshots must show each of these.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
KESTRION=$(realpath "$1")
GAME_DIR=$(realpath "$2")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

mkdir "$WORK/game"
find "$GAME_DIR" -maxdepth 1 -type f ! -name kestrion ! -name kestrion.cfg ! -name kestrion.dat \
    ! -name debug.out ! -name kestrion.prn -exec cp {} "$WORK/game/" \;

# n taps of fire, 70 ms apart.
fire() { for _ in $(seq "$1"); do echo "key space"; echo "wait 70ms"; done; }
# n volleys of three taps, a quarter of a second each.
volley() {
    for _ in $(seq "$1"); do
        echo "key space"; echo "wait 70ms"; echo "key space"; echo "wait 70ms"
        echo "key space"; echo "wait 110ms"
    done
}

{
    echo "# past the logo into play; turn left, edge up twice, turn right"
    echo "wait 7000ms"
    echo "down k"; echo "wait 455ms"; echo "up k"; echo "wait 60ms"
    echo "down k"; echo "wait 15ms"; echo "up k"; echo "wait 60ms"
    echo "down semicolon"; echo "wait 98ms"; echo "up semicolon"; echo "wait 1648ms"
    echo "down k"; echo "wait 15ms"; echo "up k"; echo "wait 60ms"
    echo "down semicolon"; echo "wait 15ms"; echo "up semicolon"; echo "wait 1648ms"
    echo "down l"; echo "wait 70ms"; echo "up l"; echo "wait 60ms"
    echo "# aimed at the core: fire"
    fire 14
    echo "shot hunters.png"
    fire 84
    echo "shot fortress_falls.png"
    fire 14
    echo "shot fortress_explodes.png"
    fire 27
    echo "key space"; echo "wait 820ms"
    echo "shot bonus.png"
    echo "wait 1750ms"
    echo "shot wave2.png"
    echo "# the next ship: aim and open a way through the rings"
    echo "wait 100ms"
    echo "down l"; echo "wait 318ms"; echo "up l"; echo "wait 60ms"
    volley 28
    echo "shot shell.png"
    volley 3
    echo "shot ship_lost.png"
    volley 1
    echo "shot ship_explodes.png"
    volley 3
    echo "shot new_ship.png"
    volley 24
    echo "key space"; echo "wait 70ms"; echo "key space"; echo "wait 70ms"; echo "key space"
    echo "# the other ships are lost in turn"
    echo "wait 15110ms"
    echo "shot game_over.png"
    echo "exit"
} > "$WORK/script.txt"

cd "$WORK/game"
timeout 300 "$KESTRION" --headless --clock 2000-01-01T12:00:00 --script "$WORK/script.txt" \
    --out "$WORK/out" > "$WORK/stdout" 2>&1 || {
    echo "kestrion ended with status $?"; cat "$WORK/stdout"; exit 1; }

python3 - "$WORK/out" <<'PY'
import math, struct, sys, zlib

out = sys.argv[1]

def load(name):
    """The picture as (width, height, set of lit pixels)."""
    data = open(out + "/" + name, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", name + ": not a PNG"
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        ctype = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if ctype == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat += body
        pos += 12 + length
    w, h, depth, colour = ihdr[:4]
    assert (depth, colour) == (8, 2), name + ": not an RGB picture"
    raw = zlib.decompress(idat)
    stride = 1 + 3 * w
    lit = set()
    prev = bytearray(3 * w)
    for y in range(h):
        f = raw[y * stride]
        row = bytearray(raw[y * stride + 1:(y + 1) * stride])
        for i in range(3 * w):
            a = row[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                row[i] = (row[i] + a) & 255
            elif f == 2:
                row[i] = (row[i] + b) & 255
            elif f == 3:
                row[i] = (row[i] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for x in range(w):
            if row[3 * x] or row[3 * x + 1] or row[3 * x + 2]:
                lit.add((x, y))
        prev = row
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

def find_ship(lit, comps):
    """Centre of the cluster that matches the ship's outline, or None."""
    near = {(x + dx, y + dy) for (x, y) in lit for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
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
                    continue
                for s in SHAPES:
                    if sum(1 for (dx, dy) in s[::6] if (cx + dx, cy + dy) in near) < 0.7 * len(s[::6]):
                        continue
                    n = sum(1 for (dx, dy) in s if (cx + dx, cy + dy) in near)
                    e = sum(1 for (dx, dy) in s if (cx + dx, cy + dy) in lit)
                    score = (n + 0.5 * e) / (1.5 * len(s))
                    if n >= 0.8 * len(s) and score > best[0]:
                        best = (score, (cx, cy))
    return best[1] if best[0] >= 0.75 else None

def features(name):
    w, h, lit = load(name)
    f = {"size": (w, h)}
    if (w, h) != (640, 480):
        return f
    comps = clusters(lit)
    ship = find_ship(lit, comps)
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
        elif 60 <= len(c) <= 260 and 24 <= size <= 41:
            shells += 1   # ten rays of 15 to 19 pixels
    f.update(hunters=hunters, shells=shells, dots=dots, lines=lines)
    return f

names = ["hunters", "fortress_falls", "fortress_explodes", "bonus", "wave2", "shell",
         "ship_lost", "ship_explodes", "new_ship", "game_over"]
F = {}
for n in names:
    F[n] = features(n + ".png")
    print(n, F[n])

failures = []
def check(ok, what):
    if not ok:
        failures.append(what)

h = F["hunters"]
check(h["ship"] is not None, "hunters: no ship in play")
check(h["hunters"] >= 1, "hunters: no hunter out of the fortress")
check(min(h["rings"]) >= 150, "hunters: the three rings are not all there")
check(h["score"] >= 10, "hunters: no score at the top left")
check(h["icons"] == 4, "hunters: not four spare ships at the top right")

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
check(w2["bonus"] == 0, "wave2: the bonus text was not cleared")
check(w2["rings"][0] >= 1.6 * h["rings"][0], "wave2: the inner ring is not double")
check(w2["ship"] is not None and w2["icons"] == 4, "wave2: no new ship with four spares")

s = F["shell"]
check(s["shells"] >= 1, "shell: no shell on its way")
check(s["ship"] is not None, "shell: the ship is already gone")

for n in ("ship_lost", "ship_explodes"):
    check(F[n]["ship"] is None, n + ": the ship is still drawn")
check(F["ship_explodes"]["dots"] >= s["dots"] + 20, "ship_explodes: no burst where the ship was")
ns = F["new_ship"]
check(ns["ship"] is not None, "new_ship: no ship placed")
check(ns["icons"] == F["ship_explodes"]["icons"] - 1, "new_ship: the spare ships did not go down by one")

check(F["game_over"]["size"] == (320, 200), "game_over: the game did not end")

if failures:
    print("FAILED:\n  " + "\n  ".join(failures))
    sys.exit(1)
print("ok")
PY
