#!/usr/bin/env python3
"""Several copies of the real game on one folder, as several players play
from a shared game folder.

    shared_folder.py KESTRION GAME_COPY WORK CHECK

GAME_COPY is a folder with the game's data files (copied for every run);
WORK a scratch folder.  CHECK is one of:

  race      three headless copies end a game at once with a score that
            enters the Hall Of Fame, 20 times: every entry is kept and the
            games counter is exact every time.
  killed    a copy is stopped inside its save of the score table, while it
            holds the lock, and killed with SIGKILL; the next copy's save
            succeeds at once and removes the temporary file left behind.
  window    the window host (SDL's dummy drivers) runs while a headless copy
            changes the sound setting with F5; the window's exit keeps it.
  readonly  a game folder that the user may not write: the game is played to
            its end with status 0, each file that cannot be saved is named
            once on standard error, and every file stays as it was.
"""
import fcntl
import hashlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

KESTRION, GAME_COPY, WORK, CHECK = sys.argv[1:5]

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from score_table import unscramble  # noqa: E402

GAMES_BEFORE = 5


def fresh_folder(name):
    """A copy of the game's files and a score table of 100 empty records
    that scored nothing (any points enter it), after GAMES_BEFORE games."""
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(GAME_COPY, folder)
    rec = struct.pack("<IIH", 0, 946728000, 1) + b"\0" * 82
    with open(os.path.join(folder, "kestrion.dat"), "wb") as f:
        f.write(b"ZAMHISC\x1a" + rec * 100 + struct.pack("<II", GAMES_BEFORE, GAMES_BEFORE))
    return folder


def table(folder):
    """(games counter, [(score, name)] best first) of the folder's score file."""
    data = open(os.path.join(folder, "kestrion.dat"), "rb").read()
    if len(data) != 20016 or data[:8] != b"ENCHISC\x1a":
        return None, []
    rows = []
    for i in range(100):
        r = unscramble(data[8 + 200 * i:8 + 200 * (i + 1)])
        rows.append((struct.unpack("<I", r[:4])[0], r[10:41].split(b"\0")[0].decode("latin-1")))
    a, b = struct.unpack("<II", data[-8:])
    return (a if a == b else None), rows


def game_script(name):
    """Into play, volleys that hit the rings, F10 ends the game with those
    points, `name` typed into the Hall Of Fame (the saves), the table, then
    the end of the run as a closed window ends it (the exit's saves)."""
    lines = ["wait 7000ms", "key enter", "wait 100ms", "key k", "wait 1000ms", "down k"]
    lines += ["key space", "wait 70ms", "key space", "wait 70ms", "key space", "wait 110ms"] * 12
    lines += ["up k", "wait 500ms", "key f10", "wait 4000ms", "type " + name, "wait 300ms", "key enter",
              "wait 1000ms", "exit"]
    return "\n".join(lines) + "\n"


def start(folder, script_text, tag, env=None, **kw):
    path = os.path.join(WORK, "script-%s.txt" % tag)
    with open(path, "w") as f:
        f.write(script_text)
    out = os.path.join(WORK, "out-" + tag)
    os.makedirs(out, exist_ok=True)
    os.chmod(out, 0o777)
    return subprocess.Popen([KESTRION, "--headless", "--script", path, "--out", out], cwd=folder,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, **kw)


def finish(proc, what, fail):
    _, err = proc.communicate(timeout=60)
    err = err.decode("latin-1")
    if proc.returncode != 0:
        fail.append("%s: status %d %s" % (what, proc.returncode, err))
    return err


def leftovers(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".tmp"))


def race():
    fail = []
    kept = exact = 0
    trials = 20
    for trial in range(trials):
        folder = fresh_folder("race")
        names = ["t%02d-%s" % (trial, who) for who in ("ann", "bob", "cyd")]
        procs = [start(folder, game_script(n), n) for n in names]
        for p, n in zip(procs, names):
            err = finish(p, n, fail)
            if "not saved" in err:
                fail.append("%s: %s" % (n, err.strip()))
        games, rows = table(folder)
        entered = [r[1] for r in rows if r[0] > 0]
        kept += sum(1 for n in names if n in entered)
        missing = [n for n in names if n not in entered]
        if missing:
            fail.append("trial %d: lost %s; the table holds %s" % (trial, missing, entered))
        if games == GAMES_BEFORE + 3:
            exact += 1
        else:
            fail.append("trial %d: games counter %s, expected %d" % (trial, games, GAMES_BEFORE + 3))
        if leftovers(folder):
            fail.append("trial %d: left behind %s" % (trial, leftovers(folder)))
    print("%d trials: %d of %d entries kept, the counter exact in %d" % (trials, kept, 3 * trials, exact))
    return fail


def lock_is_held(folder):
    with open(os.path.join(folder, "kestrion.dat.lock"), "r+b") as f:
        try:
            fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            return True
        fcntl.lockf(f, fcntl.LOCK_UN)
        return False


def killed():
    fail = []
    folder = fresh_folder("killed")
    temp = os.path.join(folder, "kestrion.dat.tmp")
    caught = False
    for attempt in range(1, 31):
        if os.path.exists(temp):
            os.unlink(temp)
        p = start(folder, game_script("killed"), "killed%d" % attempt)
        # The temporary file is there only inside a save, under the lock.
        while p.poll() is None and not os.path.exists(temp):
            pass
        if p.poll() is None:
            os.kill(p.pid, signal.SIGSTOP)
            caught = os.path.exists(temp) and lock_is_held(folder)
            os.kill(p.pid, signal.SIGKILL)
        p.communicate()
        if caught:
            print("stopped inside its save and killed at attempt %d" % attempt)
            break
    if not caught:
        return ["no copy was caught holding the lock inside its save in 30 attempts"]
    if lock_is_held(folder):
        fail.append("the lock is still held after the kill")
    began = time.monotonic()
    p = start(folder, game_script("next"), "next")
    err = finish(p, "the next copy", fail)
    took = time.monotonic() - began
    print("the next copy ran its game and saves in %.2f s" % took)
    if took > 2.0:
        fail.append("the next copy took %.2f s (it waited for the lock)" % took)
    if err:
        fail.append("the next copy said: %s" % err.strip())
    games, rows = table(folder)
    if "next" not in [r[1] for r in rows if r[0] > 0]:
        fail.append("the next copy's entry is not in the table: %s" % rows[:3])
    if leftovers(folder):
        fail.append("left behind: %s" % leftovers(folder))
    return fail


def audio_word(folder):
    data = open(os.path.join(folder, "kestrion.cfg"), "rb").read()
    return struct.unpack("<H", data[24:26])[0] if len(data) == 698 else None


def window():
    fail = []
    folder = fresh_folder("window")
    first = start(folder, "wait 2s\n", "first")
    finish(first, "the first run", fail)
    if audio_word(folder) != 1:
        return fail + ["the first run left audio word %s, expected 1" % audio_word(folder)]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    win = subprocess.Popen([KESTRION, "--seconds", "4"], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    time.sleep(1.5)  # the window's copy has read the settings by now
    # F5, then choice 2: the card's effects without music, audio word 3.
    box = start(folder, "wait 6500ms\nkey f5\nwait 500ms\nkey 2\nwait 1500ms\n", "box")
    finish(box, "the headless copy", fail)
    if audio_word(folder) != 3:
        fail.append("the headless copy saved audio word %s, expected 3" % audio_word(folder))
    if win.poll() is not None:
        fail.append("the window ended before the headless copy had saved")
    finish(win, "the window", fail)
    print("audio word: 1 at the start, 3 from the headless copy, %s after the window's exit" % audio_word(folder))
    if audio_word(folder) != 3:
        fail.append("after the window's exit the audio word is %s, expected 3 (kept)" % audio_word(folder))
    return fail


def digest(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = hashlib.sha256(f.read()).hexdigest()
    return out


def readonly():
    fail = []
    folder = fresh_folder("readonly")
    first = start(folder, "wait 2s\n", "first")
    finish(first, "the first run", fail)
    for name in os.listdir(folder):
        os.chmod(os.path.join(folder, name), 0o644 if os.geteuid() == 0 else 0o444)
    # Read-only for the user the game runs as: "nobody" when the tests run
    # as root (root's rights pass over the bits), the test's own otherwise.
    os.chmod(folder, 0o755 if os.geteuid() == 0 else 0o555)
    os.chmod(WORK, 0o755)
    before = digest(folder)

    def other_user():
        if os.geteuid() == 0:
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)

    env = dict(os.environ, HOME=WORK, XDG_DATA_HOME=os.path.join(WORK, "xdg"), XDG_CONFIG_HOME=os.path.join(WORK, "xdg"))
    p = start(folder, game_script("nowhere"), "readonly", env=env, preexec_fn=other_user)
    err = finish(p, "the game in a read-only folder", fail)
    os.chmod(folder, 0o755)
    lines = err.splitlines()
    print("standard error: %r" % lines)
    for name in ("kestrion.dat", "kestrion.cfg"):
        said = [l for l in lines if l.startswith("kestrion: %s: not saved: " % name)]
        if len(said) != 1:
            fail.append("%s named %d times on standard error, expected once: %r" % (name, len(said), err))
    others = [l for l in lines if "not saved" not in l]
    if others:
        fail.append("other lines on standard error: %r" % others)
    if digest(folder) != before:
        fail.append("the folder changed: %s" % sorted(set(digest(folder).items()) ^ set(before.items())))
    return fail


fail = {"race": race, "killed": killed, "window": window, "readonly": readonly}[CHECK]()
for f in fail:
    print("FAIL:", f)
sys.exit(1 if fail else 0)
