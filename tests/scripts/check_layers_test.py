#!/usr/bin/env python3
"""The layer check on small source trees: each breach it exists for is found,
and a tree that keeps to its layers passes."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

# The tree every case starts from: world below game, vector and sound; the
# program on pc/dos.h; the PC model and the hosts on the platform layer,
# which alone includes the system's headers; the hosts with SDL's,
# emscripten's and zlib's.
BASE = {
    "world/units.h": "#pragma once\n#include <cstdint>\n",
    "game/ship.cpp": '#include "world/units.h"\n#include "vector/mono.h"\n#include "sound/sfx.h"\n#include "pc/dos.h"\n',
    "vector/mono.cpp": '#include "world/units.h"\n#include "pc/dos.h"\n#include <algorithm>\n',
    "sound/sfx.cpp": '#include "world/units.h"\nconst char* v = dos_getenv("ZAMSOUND");\n',
    "pc/dos.cpp": '#include "pc/dos.h"\n#include "pc/bus.h"\n#include "platform/platform.h"\n#include <cerrno>\n',
    "platform/platform.h": "#pragma once\n#include <cstdio>\n#include <string>\n",
    "platform/posix_files.cpp": '#include "platform/platform.h"\n#include <unistd.h>\n#include <fcntl.h>\n'
                                '#include <sys/stat.h>\n#include <dirent.h>\n',
    "platform/posix_process.cpp": '#include "platform/platform.h"\n#include <signal.h>\n#include <dlfcn.h>\n',
    "host/start.cpp": '#include "platform/platform.h"\n#include "pc/machine.h"\n#include <functional>\n',
    "host/sdl/sdl_events.cpp": "#include <SDL.h>\n#include <SDL_syswm.h>\n#include <thread>\n",
    "host/web/web_host.cpp": "#include <emscripten.h>\n#include <emscripten/html5.h>\n",
    "host/common/png.cpp": '#include <zlib.h>\n#include <cstdio>\n#include "platform/platform.h"\n',
    "ksnloops/main.cpp": '#include "pc/dos.h"\n#include "platform/platform.h"\n#include <cstring>\n',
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
    ("the host's environment", {"svcs/kbd.cpp": 'int x = std::getenv("KBDXT") != 0;\n'}, "host's getenv"),
    ("the host's exec", {"svcs/abort.cpp": 'void f(const char* c) { execlp(c, c, nullptr); }\n'}, "host's execlp"),
    ("the program on the platform layer", {"assets/vgazip.cpp": '#include "platform/platform.h"\n'},
     "assets/vgazip.cpp includes platform/platform.h, the platform layer"),
    ("the platform layer on the PC model", {"platform/posix_files.cpp": '#include "pc/dos.h"\n'},
     "platform/posix_files.cpp (the platform layer) includes pc/dos.h"),
    ("a system header in the program", {"sound/rloop.cpp": "#include <strings.h>\n"},
     "sound/rloop.cpp includes <strings.h>"),
    ("a system header in the PC model", {"pc/dosname.cpp": "#include <dirent.h>\n"},
     "pc/dosname.cpp includes <dirent.h>"),
    ("a system header in a host", {"host/common/dirs.cpp": "  #  include <sys/stat.h>\n"},
     "host/common/dirs.cpp includes <sys/stat.h>"),
    ("the signals of the C++ library in a host", {"host/start.cpp": "#include <csignal>\n"},
     "host/start.cpp includes <csignal>"),
    ("the signals of the C library in a host header", {"host/common/journal.h": "#include <signal.h>\n"},
     "host/common/journal.h includes <signal.h>"),
    ("a host calling a device's input entry", {"host/sdl/sdl_pad.cpp": "void f() { pc::joy_input(0, 0, 1); }\n"},
     "host/sdl/sdl_pad.cpp:1 calls pc::joy_input"),
    ("a host posting into the inbox", {"host/sdl/sdl_pad.cpp": "void f() { pc::inbox().joy_input(0, 0, 1); }\n"},
     None),
    ("another system's header", {"ksnloops/main.cpp": "#include <windows.h>\n"},
     "ksnloops/main.cpp includes <windows.h>"),
    ("a library the tree does not allow", {"host/sdl/sdl_events.cpp": "#include <X11/Xlib.h>\n"},
     "host/sdl/sdl_events.cpp includes <X11/Xlib.h>"),
    ("a system header in the entry point", {"main.cpp": "#include <unistd.h>\n"}, "main.cpp includes <unistd.h>"),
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
