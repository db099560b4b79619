#!/usr/bin/env python3
"""The Makefile's build settings and `make play`, with a stand-in cmake that
records how it is called: BUILD_TYPE and CMAKE_ARGS configure an existing
build folder again when they change (and only then, also after a configure
that failed half-way), `make play` builds the game and its data only, each
target installs its own package sets, and `make test` configures again a
build folder that was configured without the tests."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# Records its arguments, one call a line; a configure writes a cache first
# (as cmake does before it generates) and fails afterwards when asked to.
# It finds the tests' packages (and removes the note that they were
# missing) unless told they are missing.
FAKE_CMAKE = r"""#!/bin/sh
echo "$*" >> "$FAKE_LOG"
if [ "$1" = "-S" ]; then
    mkdir -p "$4"
    echo "$*" > "$4/CMakeCache.txt"
    [ -n "$FAKE_FAIL" ] && exit 1
    if [ -n "$FAKE_NO_TESTS" ]; then echo missing > "$4/tests-left-out"; else rm -f "$4/tests-left-out"; fi
fi
exit 0
"""
FAKE_CTEST = r"""#!/bin/sh
echo "ctest $*" >> "$FAKE_LOG"
"""
QUIET = " --log-level=NOTICE"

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
    with open(os.path.join(bindir, "ctest"), "w") as f:
        f.write(FAKE_CTEST)
    os.chmod(os.path.join(bindir, "ctest"), stat.S_IRWXU)
    log = os.path.join(work, "cmake.log")

    def make(*args, fail=False, no_tests=False, flags=("-s", "-o", "deps")):
        """The cmake calls of one make run (deps left out: it installs)."""
        open(log, "w").close()
        env = dict(os.environ, PATH=bindir + os.pathsep + os.environ["PATH"], FAKE_LOG=log)
        for name in ("MAKEFLAGS", "CMAKE_ARGS", "BUILD_TYPE", "WEB", "WINDOWS", "DEPS"):
            env.pop(name, None)
        if fail:
            env["FAKE_FAIL"] = "1"
        if no_tests:
            env["FAKE_NO_TESTS"] = "1"
        r = subprocess.run(["make", *flags, "BUILD=b", "JOBS=3", *args], cwd=work, env=env,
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
        want = [expected + QUIET] if expected else []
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

    # The package sets each target installs (make -n prints the call).
    for args, sets in [(["deps"], "all"), (["play"], "play"), (["test"], "play test web windows"),
                       (["test", "WEB=0"], "play test windows"), (["test", "WEB=0", "WINDOWS=0"], "play test"),
                       (["web"], "play web"), (["play-web"], "play web"), (["bench"], "play test bench"),
                       (["windows"], "play windows"), (["test-windows"], "play test windows")]:
        status, out, calls = make(*args, flags=("-n",))
        got = [" ".join(line.split()[1:]) for line in out.splitlines() if line.startswith("scripts/install-deps.sh")]
        check(got[:1] == [sets], "make %s installs %r, expected %r\n%s" % (" ".join(args), got, sets, out))

    # A build folder configured while the tests' packages were missing:
    # `make configure` leaves it, `make test` configures it again and runs
    # the tests once they are found, and fails without running any while
    # they are still missing.
    left_out = os.path.join(work, "b", "tests-left-out")
    for what, args, no_tests, status_ok, want_ctest in [
            ("configure, tests left out", ["configure"], False, True, False),
            ("test, still left out", ["test", "WEB=0", "WINDOWS=0"], True, False, False),
            ("test, now found", ["test", "WEB=0", "WINDOWS=0"], False, True, True)]:
        with open(left_out, "w") as f:
            f.write("missing\n")
        status, out, calls = make(*args, no_tests=no_tests)
        reconfigured = configures(calls) != []
        ran = [c for c in calls if c.startswith("ctest ")]
        check((status == 0) == status_ok, "%s: make ended with %d\n%s" % (what, status, out))
        check(reconfigured == (args[0] == "test"), "%s: configured %r" % (what, configures(calls)))
        check(bool(ran) == want_ctest, "%s: ctest calls %r" % (what, ran))
        check(not ran or "--no-tests=error" in ran[0], "%s: %r lets no tests pass" % (what, ran))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
