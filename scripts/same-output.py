#!/usr/bin/env python3
"""Prints the sha256 of everything three headless plays produce.

Each play is 60 seconds of machine time with keys, clicks and stick moves at
random moments (a fixed seed a play, so the scripts are the same every time),
a screenshot every second, the sound capture and the files the game writes.
Run it before and after a change that must not change what the game does,
and compare the two lists:

    scripts/same-output.py build/game > before.txt
    ... change, build ...
    scripts/same-output.py build/game > after.txt
    diff before.txt after.txt

Each play also records a journal, which is replayed at once; a replay whose
output differs from its play is reported on standard error and the status is 1.

Usage: same-output.py GAME_DIR [--keep DIR]
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile

KEYS = ["enter", "space", "left", "right", "up", "down", "ctrl", "alt", "p", "esc", "y", "n",
        "f1", "f2", "f5", "f10", "k", "m", "j", "q", "t", "w", "a", "e", "0", "1", "2", "3",
        "pgdn", "pgup", "home", "end", "semicolon", "apostrophe", "l", "backspace"]
# The play keys come more often than the menu keys, so that games are played.
WEIGHTS = [6, 6, 8, 8, 8, 2, 8, 2, 1, 1, 2, 2, 1, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
           1, 1, 1, 1, 2, 2, 2, 1]
DATA_FILES = ("kestrion.cfg", "kestrion.dat", "joystick.ksn", "kestrion.prn", "debug.log")


def script(seed):
    rnd = random.Random(seed)
    lines = []
    t = 0.0
    next_shot = 1.0
    shots = 0
    while t < 60.0:
        step = rnd.choice([0.01, 0.03, 0.05, 0.1, 0.2, 0.3, 0.5, 0.8, 1.2])
        end = t + step
        while next_shot <= end and next_shot < 60.0:
            if next_shot > t:
                lines.append("wait %dms" % round((next_shot - t) * 1000))
                t = next_shot
            lines.append("shot s%02d.png" % shots)
            shots += 1
            next_shot += 1.0
        if end > t:
            lines.append("wait %dms" % round((end - t) * 1000))
        t = end
        r = rnd.random()
        if r < 0.70:
            key = rnd.choices(KEYS, WEIGHTS)[0]
            if rnd.random() < 0.3:
                lines.append("down %s" % key)
                hold = rnd.choice([0.05, 0.15, 0.4])
                lines.append("wait %dms" % round(hold * 1000))
                t += hold
                lines.append("up %s" % key)
            else:
                lines.append("key %s" % key)
        elif r < 0.85:
            lines.append("mouse %d %d" % (rnd.randint(-200, 200), rnd.randint(-100, 100)))
        elif r < 0.93:
            lines.append("click %s" % rnd.choice(["left", "right"]))
        else:
            lines.append("joy %d %d" % (rnd.randint(0, 100), rnd.randint(0, 100)))
    return "\n".join(lines) + "\n"


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 16), b""):
            h.update(chunk)
    return h.hexdigest()


def run(game_dir, work, args):
    exe = os.path.join(work, "kestrion")
    env = dict(os.environ)
    for name in ("ZAM", "ZAMSOUND", "ZAM_JOYSTICK", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    env["USER"] = "player"
    p = subprocess.run([exe, "--headless"] + args, cwd=work, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    return p.returncode


def fresh_copy(game_dir, work):
    if os.path.exists(work):
        shutil.rmtree(work)
    shutil.copytree(game_dir, work, symlinks=False,
                    ignore=lambda d, names: [n for n in names if n in DATA_FILES or n.endswith(".png")])


def outputs(work, out):
    found = []
    for name in sorted(os.listdir(out)):
        found.append((name, digest(os.path.join(out, name))))
    for name in DATA_FILES:
        p = os.path.join(work, name)
        if os.path.exists(p):
            found.append((name, digest(p)))
    return found


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    game_dir = os.path.abspath(sys.argv[1])
    keep = None
    if len(sys.argv) >= 4 and sys.argv[2] == "--keep":
        keep = os.path.abspath(sys.argv[3])
    base = keep or tempfile.mkdtemp(prefix="kestrion-same-")
    os.makedirs(base, exist_ok=True)
    status = 0
    for play in range(3):
        text = script(1000 + play)
        results = {}
        for kind in ("play", "replay"):
            work = os.path.join(base, "%d-%s" % (play, kind))
            fresh_copy(game_dir, work)
            out = os.path.join(work, "out")
            os.makedirs(out)
            if kind == "play":
                with open(os.path.join(work, "play.txt"), "w") as f:
                    f.write(text)
                rc = run(game_dir, work, ["--script", "play.txt", "--seconds", "60", "--out", "out",
                                          "--audio", "play.wav", "--record",
                                          os.path.join(base, "%d.journal" % play)])
            else:
                rc = run(game_dir, work, ["--replay", os.path.join(base, "%d.journal" % play),
                                          "--out", "out", "--audio", "play.wav"])
            results[kind] = (rc, outputs(work, out))
        rc, files = results["play"]
        print("play %d: status %d" % (play, rc))
        for name, h in files:
            print("  %s  %s" % (h, name))
        if results["replay"] != results["play"]:
            status = 1
            print("play %d: the replay of its journal differs" % play, file=sys.stderr)
    if not keep:
        shutil.rmtree(base)
    return status


if __name__ == "__main__":
    sys.exit(main())
