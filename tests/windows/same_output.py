#!/usr/bin/env python3
"""The Windows build under wine against the Linux build: the same headless
plays give the same bytes (every screenshot, the sound capture, the files the
game saves) and the same exit status.

Usage: same_output.py CASE LINUX_GAME_DIR WINDOWS_GAME_DIR
where each GAME_DIR holds its build's program and data files, and CASE is
  plays         three plays, each in a fresh folder
  second_run    two plays one after the other in one folder: the second
                starts from what the first saved and replaces it
  user_folder   a play of the unpacked package, started in the program's
                folder without --dir (as Explorer starts it): the game's
                files go to the per-user folder (%APPDATA%\\Kestrion under
                wine, $XDG_DATA_HOME/kestrion on Linux), none beside it
  drive_letter  a play whose folders are given as Windows paths with a drive
                letter and backslashes (Z:\\...), the game's folder with a
                name outside every code page
  data          the data files the data builder made under wine are those
                the Linux build made
  loops         ksnloops: the same capture of the demo library, and a
                failing run leaves no capture
  package       the zip of scripts/windows-pack.sh: the two programs,
                SDL2.dll, README.txt and the data, and the programs start
Prints what differs and exits with status 1 when something does.
"""
import hashlib
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
WINE = os.path.join(SOURCE, "scripts", "windows-wine.sh")

# The random plays of scripts/same-output.py (keys, clicks, the stick, a
# screenshot a second), and the files a run writes beside the data.
_spec = importlib.util.spec_from_file_location("same_output", os.path.join(SOURCE, "scripts", "same-output.py"))
same = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(same)
SAVED = same.DATA_FILES
PROGRAMS = {"kestrion", "ksnloops", "kestrion.exe", "ksnloops.exe", "SDL2.dll"}


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def data_files(game_dir):
    """The data builder's files in a game folder: all but the programs and
    what a run writes."""
    return sorted(n for n in os.listdir(game_dir)
                  if os.path.isfile(os.path.join(game_dir, n)) and n not in PROGRAMS and n not in SAVED
                  and not n.startswith(".") and not n.endswith(".tmp"))


def fresh_game(game_dir, dest, program):
    """A folder with the data files and the build's program (and SDL2.dll)."""
    os.makedirs(dest)
    for n in data_files(game_dir) + [program] + (["SDL2.dll"] if program.endswith(".exe") else []):
        shutil.copy2(os.path.join(game_dir, n), dest)


class Build:
    def __init__(self, name, game_dir):
        self.name = name
        self.game_dir = game_dir
        self.windows = name == "windows"
        self.program = "kestrion.exe" if self.windows else "kestrion"

    def run(self, program_dir, cwd, args, env_extra=None):
        env = dict(os.environ)
        for name in ("ZAM", "ZAMSOUND", "ZAM_JOYSTICK", "SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["USER"] = "player"
        env.update(env_extra or {})
        exe = os.path.join(program_dir, self.program)
        command = ([WINE, exe] if self.windows else [exe]) + ["--headless"] + args
        p = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=300)
        return p.returncode, p.stdout + p.stderr


def outputs(game, out):
    """(name, sha256) of every capture in `out` and every file saved in `game`."""
    found = [(n, digest(os.path.join(out, n))) for n in sorted(os.listdir(out))]
    found += [(n, digest(os.path.join(game, n))) for n in SAVED if os.path.exists(os.path.join(game, n))]
    return found


def play_args(work, seed, name):
    script = os.path.join(work, "%s.txt" % name)
    with open(script, "w") as f:
        f.write(same.script(seed))
    out = os.path.join(work, "out-" + name)
    os.makedirs(out)
    return script, out


def compare(what, linux, windows):
    """Lists what differs between the two builds' (status, outputs)."""
    problems = []
    if linux[0] != windows[0]:
        problems.append("%s: exit status %d on Linux, %d under wine" % (what, linux[0], windows[0]))
    a, b = dict(linux[1]), dict(windows[1])
    if linux[0] != windows[0] and len(windows) > 2:
        problems.append("what the Windows build said: %s" % windows[2].decode("utf-8", "replace")[-500:])
    for name in sorted(set(a) | set(b)):
        if name not in b:
            problems.append("%s: %s only on Linux" % (what, name))
        elif name not in a:
            problems.append("%s: %s only under wine" % (what, name))
        elif a[name] != b[name]:
            problems.append("%s: %s differs" % (what, name))
    if not a:
        problems.append("%s: the play wrote nothing" % what)
    return problems


def case_plays(builds, base):
    results = {}
    for b in builds:
        for play in range(3):
            work = os.path.join(base, "%s-%d" % (b.name, play))
            game = os.path.join(work, "game")
            fresh_game(b.game_dir, game, b.program)
            script, out = play_args(work, 1000 + play, "play")
            status, said = b.run(game, game, ["--script", script, "--seconds", "60", "--out", out,
                                              "--audio", "play.wav"])
            results.setdefault(play, {})[b.name] = (status, outputs(game, out), said)
    problems = []
    for play in sorted(results):
        problems += compare("play %d" % play, results[play]["linux"], results[play]["windows"])
    return problems


def case_second_run(builds, base):
    results = {}
    for b in builds:
        work = os.path.join(base, b.name)
        game = os.path.join(work, "game")
        fresh_game(b.game_dir, game, b.program)
        for run, seed in enumerate((1000, 1001)):
            script, out = play_args(work, seed, "run%d" % run)
            status, said = b.run(game, game, ["--script", script, "--seconds", "60", "--out", out,
                                           "--audio", "play.wav"])
            results.setdefault(run, {})[b.name] = (status, outputs(game, out), said)
            leftovers = [n for n in os.listdir(game) if n.endswith(".tmp")]
            if leftovers:
                return ["%s run %d left %s behind" % (b.name, run + 1, ", ".join(leftovers))]
    problems = []
    for run in sorted(results):
        problems += compare("run %d" % (run + 1), results[run]["linux"], results[run]["windows"])
    # The second run replaced what the first saved (else it could not match
    # Linux's, which replaces it): at least one saved file changed.
    first, second = dict(results[0]["windows"][1]), dict(results[1]["windows"][1])
    if not any(first.get(n) != second.get(n) for n in SAVED if n in second):
        problems.append("the second run saved nothing new over the first run's files")
    return problems


def windows_user_folder():
    """The per-user folder of the game under wine (%APPDATA%\\Kestrion) as a
    Linux path: the wine prefix's."""
    prefix = os.environ.get("KESTRION_WINEPREFIX", os.path.join(SOURCE, "build-windows", "wine"))
    p = subprocess.run([WINE, "cmd", "/c", "echo %APPDATA%"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       env={k: v for k, v in os.environ.items() if k != "DISPLAY"}, timeout=120)
    appdata = p.stdout.decode("utf-8", "replace").strip()
    if not appdata.lower().startswith("c:\\"):
        raise SystemExit("no %%APPDATA%% under wine: %r" % appdata)
    return os.path.join(prefix, "drive_c", *appdata[3:].split("\\"), "Kestrion")


def unpacked_package(windows_game_dir, work):
    """The folder of the Windows package (scripts/windows-pack.sh), unpacked
    into `work`."""
    zip_path = os.path.join(work, "package.zip")
    subprocess.run([os.path.join(SOURCE, "scripts", "windows-pack.sh"), windows_game_dir, "test", zip_path],
                   check=True, stdout=subprocess.DEVNULL)
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(os.path.join(work, "unpacked"))
    return os.path.join(work, "unpacked", "kestrion-test-windows-x64")


def case_user_folder(builds, base):
    # Each build laid out as the Windows package is (the data in data\ beside
    # the program) and started in the program's folder, as Explorer starts it.
    results, problems = {}, []
    for b in builds:
        work = os.path.join(base, b.name)
        os.makedirs(work)
        if b.windows:
            program_dir = unpacked_package(b.game_dir, work)
        else:
            program_dir = os.path.join(work, "program")
            fresh_game(b.game_dir, os.path.join(program_dir, "data"), b.program)
            shutil.move(os.path.join(program_dir, "data", b.program), program_dir)
        before = sorted(os.listdir(program_dir))
        script, out = play_args(work, 1002, "play")
        if b.windows:
            folder = windows_user_folder()
            shutil.rmtree(folder, ignore_errors=True)
            env = {}
        else:
            folder = os.path.join(work, "xdg-data", "kestrion")
            env = {"XDG_DATA_HOME": os.path.join(work, "xdg-data"), "XDG_CONFIG_HOME": os.path.join(work, "xdg-config")}
        try:
            status, said = b.run(program_dir, program_dir, ["--script", script, "--seconds", "60", "--out", out,
                                                            "--audio", os.path.join(out, "play.wav")], env)
            if not os.path.isdir(folder):
                problems.append("%s: no per-user folder %s after the play (%s)" % (b.name, folder, said[-300:]))
                continue
            results[b.name] = (status, outputs(folder, out), said)
            if sorted(os.listdir(program_dir)) != before:
                problems.append("%s: the play wrote into the program's folder: %s"
                                % (b.name, sorted(set(os.listdir(program_dir)) - set(before))))
        finally:
            if b.windows:
                shutil.rmtree(folder, ignore_errors=True)
    if not problems:
        problems += compare("the per-user folder", results["linux"], results["windows"])
    return problems


def case_package(builds, base):
    linux, windows = builds
    folder = unpacked_package(windows.game_dir, base)
    problems = []
    top = sorted(os.listdir(folder))
    if top != ["README.txt", "SDL2.dll", "data", "kestrion.exe", "ksnloops.exe"]:
        problems.append("the package holds %s" % top)
    if sorted(os.listdir(os.path.join(folder, "data"))) != data_files(linux.game_dir):
        problems.append("the package's data\\ holds %s, the data builder makes %s"
                        % (sorted(os.listdir(os.path.join(folder, "data"))), data_files(linux.game_dir)))
    for n in data_files(linux.game_dir):
        p = os.path.join(folder, "data", n)
        if os.path.exists(p) and digest(p) != digest(os.path.join(linux.game_dir, n)):
            problems.append("data\\%s differs from the Linux build's" % n)
    with open(os.path.join(folder, "README.txt"), "rb") as f:
        readme = f.read()
    with open(os.path.join(SOURCE, "README.md"), "rb") as f:
        if readme != f.read().replace(b"\n", b"\r\n"):
            problems.append("README.txt is not README.md with Windows line ends")
    for exe in ("kestrion.exe", "ksnloops.exe"):
        p = subprocess.run([WINE, os.path.join(folder, exe), "--version"], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=120,
                           env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        name = exe[:-4]
        if p.returncode != 0 or not p.stdout.decode("utf-8", "replace").startswith(name + " "):
            problems.append("%s --version: status %d, %r" % (exe, p.returncode, p.stdout[-200:]))
    return problems
def case_drive_letter(builds, base):
    results = {}
    for b in builds:
        work = os.path.join(base, b.name)
        program_dir = os.path.join(work, "program")
        fresh_game(b.game_dir, program_dir, b.program)
        # Made by the game; a name outside every code page.
        game = os.path.join(work, "saved games \u00e4\u00f6\u00fc \u65e5\u672c")
        script, out = play_args(work, 1001, "play")
        if b.windows:
            win = lambda p: "Z:" + p.replace("/", "\\")
            args = ["--dir", win(game), "--script", win(script), "--out", win(out)]
        else:
            args = ["--dir", game, "--script", script, "--out", out]
        status, said = b.run(program_dir, work, args + ["--seconds", "60", "--audio", "play.wav"])
        if not os.path.isdir(game):
            return ["%s: no folder %s after the play: %s" % (b.name, game, said[-300:])]
        results[b.name] = (status, outputs(game, out), said)
    return compare("the play through Z:\\ paths", results["linux"], results["windows"])


def case_data(builds, base):
    linux, windows = builds
    a, b = data_files(linux.game_dir), data_files(windows.game_dir)
    problems = []
    if not a:
        problems.append("no data files in %s" % linux.game_dir)
    if a != b:
        problems.append("the data files differ in name: Linux %s, wine %s" % (a, b))
    for n in sorted(set(a) & set(b)):
        if digest(os.path.join(linux.game_dir, n)) != digest(os.path.join(windows.game_dir, n)):
            problems.append("%s differs" % n)
    return problems


def case_loops(builds, base):
    # The drum-loop player: the same capture of a few seconds of the demo
    # library, and a run that fails (a loop the library lacks) leaves no
    # capture behind (on Windows an open file cannot be removed).
    results, problems = {}, []
    for b in builds:
        work = os.path.join(base, b.name)
        player = "ksnloops.exe" if b.windows else "ksnloops"
        fresh_game(b.game_dir, work, player)
        b.program = player
        for what, args in (("plays", ["--seconds", "5", "demo.drl"]), ("fails", ["demo.drl", "no-such-loop"])):
            out = os.path.join(work, "out-" + what)
            os.makedirs(out)
            status, said = b.run(work, work, ["--out", out, "--audio", "loop.wav"] + args)
            results.setdefault(what, {})[b.name] = (status, outputs(work, out), said)
            if what == "fails" and (status == 0 or os.listdir(out)):
                problems.append("%s: the failing run ended with %d and left %s" % (b.name, status, os.listdir(out)))
    problems += compare("ksnloops", results["plays"]["linux"], results["plays"]["windows"])
    if results["fails"]["linux"][0] != results["fails"]["windows"][0]:
        problems.append("the failing ksnloops run: status %d on Linux, %d under wine"
                        % (results["fails"]["linux"][0], results["fails"]["windows"][0]))
    return problems


CASES = {"loops": case_loops, "plays": case_plays, "second_run": case_second_run, "user_folder": case_user_folder,
         "drive_letter": case_drive_letter, "data": case_data, "package": case_package}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print(__doc__)
        return 2
    builds = [Build("linux", os.path.abspath(sys.argv[2])), Build("windows", os.path.abspath(sys.argv[3]))]
    base = tempfile.mkdtemp(prefix="kestrion-windows-")
    try:
        problems = CASES[sys.argv[1]](builds, base)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    for p in problems[:20]:
        print("FAIL: " + p)
    if len(problems) > 20:
        print("FAIL: and %d more" % (len(problems) - 20))
    if not problems:
        print("ok: %s" % sys.argv[1])
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
