#!/usr/bin/env python3
"""The layer check on small source trees: each breach it exists for is found,
and a tree that keeps to its layers passes."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

# The tree every case starts from: world below game, vector and sound; the
# program on pc/dos.h; a placeholder in stubs.
BASE = {
    "world/units.h": "#pragma once\n",
    "game/ship.cpp": '#include "world/units.h"\n#include "vector/mono.h"\n#include "sound/sfx.h"\n#include "pc/dos.h"\n',
    "vector/mono.cpp": '#include "world/units.h"\n#include "pc/dos.h"\n',
    "sound/sfx.cpp": '#include "world/units.h"\nconst char* v = dos_getenv("ZAMSOUND");\n',
    "stubs/game_stubs.cpp": '#include "game/ship.h"\n__attribute__((weak)) void title_screen() {}\n',
    "pc/dos.cpp": '#include "pc/dos.h"\n#include "pc/bus.h"\n',
}

CASES = [
    ("a tree that keeps to its layers", {}, None),
    ("vector reaching back into game", {"vector/shapes.cpp": '#include "game/objects.h"\n'},
     "include each other in a cycle"),
    ("the low module reaching up into sound", {"world/units.cpp": '#include "sound/sfx.h"\n'},
     "include each other in a cycle"),
    ("a device header in the program", {"sound/sb.cpp": '#include "pc/dma.h"\n'}, "inside the PC model"),
    ("a host header in the program", {"game/main_loop.cpp": '#include "host/audio.h"\n'}, "host header"),
    ("the model including the program", {"pc/vga.cpp": '#include "game/wave.h"\n'}, "(the PC model) includes"),
    ("a weak definition outside stubs", {"sound/music.cpp": "__attribute__((weak)) void rl_init() {}\n"},
     "weak definition"),
    ("the host's environment", {"svcs/kbd.cpp": 'int x = std::getenv("KBDXT") != 0;\n'}, "host's getenv"),
    ("the host's exec", {"svcs/abort.cpp": 'void f(const char* c) { execlp(c, c, nullptr); }\n'}, "host's execlp"),
]


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for name, text in tree.items():
            path = os.path.join(root, "src", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return p.returncode, p.stdout


def main():
    failures = 0
    for name, extra, expect in CASES:
        tree = dict(BASE)
        tree.update(extra)
        status, out = run(tree)
        ok = (status == 0 and "layers ok" in out) if expect is None else (status == 1 and expect in out)
        print("%s: %s" % ("ok" if ok else "FAIL", name))
        if not ok:
            print(out)
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
