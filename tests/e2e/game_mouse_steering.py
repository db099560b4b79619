"""Checks the screenshots of game_mouse_steering.sh: the ship's outline turns
with the mouse's motion, at the screen's edge too; a click fires a shot; the
right button moves the ship."""
import sys

from screenshot import read_rgb

out = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def lit(name):
    w, h, rows = read_rgb(out + "/" + name)
    check((w, h) == (640, 480), name + ": not the game screen")
    return {(x, y) for y in range(h) for x in range(w) if rows[y][3 * x:3 * x + 3] != b"\0\0\0"}


def components(pixels):
    """Groups of pixels that touch (8 neighbours)."""
    left, groups = set(pixels), []
    while left:
        stack, group = [left.pop()], set()
        while stack:
            x, y = stack.pop()
            group.add((x, y))
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    q = (x + dx, y + dy)
                    if q in left:
                        left.remove(q)
                        stack.append(q)
        groups.append(group)
    return groups


def outside_fortress(pixels):
    # Away from the fortress and its rings, and below the status line.
    return {(x, y) for (x, y) in pixels if y > 25 and (x - 320) ** 2 + (y - 240) ** 2 > 80 ** 2}


def ship(pixels):
    """The outline of the ship: the largest group away from the fortress."""
    groups = sorted(components(outside_fortress(pixels)), key=len)
    if not groups or len(groups[-1]) < 30:
        return None
    return groups[-1]


def centre(group):
    return (sum(x for x, _ in group) / len(group), sum(y for _, y in group) / len(group))


def shape(group):
    """The outline relative to its own centre, so that only turning changes it."""
    cx, cy = centre(group)
    return {(round(x - cx), round(y - cy)) for x, y in group}


shots = {n: lit(n + ".png") for n in ("start", "turned", "at_edge", "past_edge", "fired", "moved")}
ships = {n: ship(p) for n, p in shots.items()}
for n, s in ships.items():
    check(s is not None, n + ": no ship")
if not failures:
    def moved_by(a, b):
        (ax, ay), (bx, by) = centre(ships[a]), centre(ships[b])
        return ((ax - bx) ** 2 + (ay - by) ** 2) ** 0.5

    def turned(a, b):
        sa, sb = shape(ships[a]), shape(ships[b])
        return len(sa ^ sb) > len(sa) // 2

    check(moved_by("start", "turned") < 6, "the ship moved while turning")
    check(turned("start", "turned"), "mickeys to the right did not turn the ship")
    check(turned("at_edge", "past_edge"), "the ship stopped turning at the screen's edge")
    check(not turned("past_edge", "fired"), "the ship turned with no motion")
    # A click: a new small group ahead of the ship, the shot's diamond.
    before = {frozenset(g) for g in components(outside_fortress(shots["past_edge"]))}
    new = [g for g in components(outside_fortress(shots["fired"]))
           if frozenset(g) not in before and 4 <= len(g) <= 16 and g is not ships["fired"]]
    check(new, "the left button fired no shot")
    check(moved_by("fired", "moved") > 20, "the right button did not thrust the ship")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
