#!/usr/bin/env python3
"""The Makefile's build settings and `make play`, with a stand-in cmake that
records how it is called: BUILD_TYPE and CMAKE_ARGS configure an existing
build folder again when they change (and only then, also after a configure
that failed half-way), and `make play` builds the game and its data only."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# Records its arguments, one call a line; a configure writes a cache first
# (as cmake does before it generates) and fails afterwards when asked to.
FAKE_CMAKE = r"""#!/bin/sh
echo "$*" >> "$FAKE_LOG"
if [ "$1" = "-S" ]; then
    mkdir -p "$4"
    echo "$*" > "$4/CMakeCache.txt"
    [ -n "$FAKE_FAIL" ] && exit 1
fi
exit 0
"""

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


with tempfile.TemporaryDirectory() as work:
    shutil.copy(os.path.join(ROOT, "Makefile"), work)
    bindir = os.path.join(work, "bin")
    os.mkdir(bindir)
    cmake = os.path.join(bindir, "cmake")
    with open(cmake, "w") as f:
        f.write(FAKE_CMAKE)
    os.chmod(cmake, stat.S_IRWXU)
    log = os.path.join(work, "cmake.log")

    def make(*args, fail=False):
        """The cmake calls of one make run (deps left out: it installs)."""
        open(log, "w").close()
        env = dict(os.environ, PATH=bindir + os.pathsep + os.environ["PATH"], FAKE_LOG=log)
        env.pop("MAKEFLAGS", None)
        env.pop("CMAKE_ARGS", None)
        env.pop("BUILD_TYPE", None)
        if fail:
            env["FAKE_FAIL"] = "1"
        r = subprocess.run(["make", "-s", "-o", "deps", "BUILD=b", "JOBS=3", *args], cwd=work, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        with open(log) as f:
            return r.returncode, r.stdout, f.read().splitlines()

    def configures(calls):
        return [c for c in calls if c.startswith("-S ")]

    cases = [
        # (what, make arguments, fails, expected configure call or None)
        ("a new build folder", ["configure"], False, "-S . -B b -DCMAKE_BUILD_TYPE=RelWithDebInfo"),
        ("the same settings", ["configure"], False, None),
        ("CMAKE_ARGS added", ["configure", "CMAKE_ARGS=-DKESTRION_WERROR=ON"], False,
         "-S . -B b -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRION_WERROR=ON"),
        ("the same CMAKE_ARGS", ["configure", "CMAKE_ARGS=-DKESTRION_WERROR=ON"], False, None),
        ("BUILD_TYPE changed", ["configure", "BUILD_TYPE=Debug", "CMAKE_ARGS=-DKESTRION_WERROR=ON"], False,
         "-S . -B b -DCMAKE_BUILD_TYPE=Debug -DKESTRION_WERROR=ON"),
        # A configure that fails has already changed the cache: the settings
        # that were in force before must be configured again, not trusted.
        ("a configure that fails", ["configure", "CMAKE_ARGS=-DKESTRION_SANITIZE=ON"], True,
         "-S . -B b -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRION_SANITIZE=ON"),
        ("the settings before it", ["configure", "BUILD_TYPE=Debug", "CMAKE_ARGS=-DKESTRION_WERROR=ON"], False,
         "-S . -B b -DCMAKE_BUILD_TYPE=Debug -DKESTRION_WERROR=ON"),
        ("BUILD_TYPE back to the default", ["configure", "CMAKE_ARGS=-DKESTRION_WERROR=ON"], False,
         "-S . -B b -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRION_WERROR=ON"),
    ]
    for what, args, fail, expected in cases:
        status, out, calls = make(*args, fail=fail)
        check((status != 0) == fail, "%s: make ended with %d\n%s" % (what, status, out))
        got = configures(calls)
        want = [expected] if expected else []
        check(got == want, "%s: configured %r, expected %r" % (what, got, want))

    # make play: the game and its data files, nothing else, then the game.
    game = os.path.join(work, "b", "game")
    os.makedirs(game, exist_ok=True)
    with open(os.path.join(game, "kestrion"), "w") as f:
        f.write('#!/bin/sh\necho "played $*"\n')
    os.chmod(os.path.join(game, "kestrion"), stat.S_IRWXU)
    status, out, calls = make("play", "ARGS=--scale 1")
    builds = [c for c in calls if c.startswith("--build")]
    check(status == 0, "play: make ended with %d\n%s" % (status, out))
    check(builds == ["--build b -j 3 --target kestrion game_data"], "play built %r" % builds)
    check("played --scale 1" in out, "play did not start the game:\n" + out)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
