#!/usr/bin/env python3
"""Checks the layers of the source tree from its #include lines.

- The program's modules (src/<module>/) form no cycle: when one module
  includes another, the other never reaches back to it through any chain.
- The program reaches the PC model only through its one face, pc/dos.h, and
  never includes a host or the platform layer (src/platform): its files and
  the rest of the system come through DOS.
- The PC model includes no program module and no host.
- The platform layer includes nothing else of the tree: it is the bottom.
- Only src/platform includes a header of the operating system (unistd.h,
  fcntl.h, sys/*.h, signal.h, dlfcn.h, windows.h, ...).  Every other file of
  src/ includes, between angle brackets, only the standard C++ library,
  SDL's headers (SDL.h, SDL_*.h), emscripten's (emscripten.h,
  emscripten/*.h) and zlib.h, the deflate library of the screenshots; the
  window host (src/host/sdl) also X11/Xlibint.h, the X library's record of
  the display that SDL's window-system header names, for whether requests
  wait unsent in it.
- A host hands the machine its input through the machine's inbox
  (pc::inbox().key_byte(...)), never through the devices' own entries
  (pc::key_byte, pc::mouse_move, ...), which the machine calls when it takes
  the inbox after a host call.
- The program reads its environment through dos_getenv and changes directory
  or starts programs through DOS: no call of the host's getenv, setenv,
  chdir, exec or system.

Usage: check-layers.py [SOURCE_DIR]   (default: the tree this script is in)
Prints each breach and exits with status 1 when there is one.
"""
import os
import re
import sys

PROGRAM = {"world", "game", "vector", "svcs", "vgaprn", "assets", "sound", "scores", "config"}
PLATFORM = "platform"
PC_FACE = {"pc/dos.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)
DEVICE_INPUT = re.compile(r'(?<![\w.>])pc::(key_byte|mouse_move|mouse_press|joy_input|joy_detach|request_close|deliver_input)\s*\(')
HOST_CALL = re.compile(r'(?<![\w.>])(?:std::|::)?(getenv|setenv|unsetenv|putenv|chdir|execl\w*|execv\w*|system)\s*\(')
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")

# The standard C++ library (C++23), with the C library as <cNAME>; <csignal>
# is the system's signals and is left to src/platform.
STANDARD = set("""
    algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
    condition_variable coroutine deque exception execution expected filesystem flat_map flat_set format
    forward_list fstream functional future generator initializer_list iomanip ios iosfwd iostream istream
    iterator latch limits list locale map mdspan memory memory_resource mutex new numbers numeric optional
    ostream print queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
    source_location span spanstream sstream stack stacktrace stdexcept stdfloat stop_token streambuf string
    string_view strstream syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
    unordered_set utility valarray variant vector version
    cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp cstdarg cstddef cstdint
    cstdio cstdlib cstring ctime cuchar cwchar cwctype
""".split())
LIBRARIES = re.compile(r'^(SDL\.h|SDL_\w+\.h|emscripten\.h|emscripten/[\w/]+\.h|zlib\.h)$')
WINDOW_HOST_LIBRARIES = re.compile(r'^X11/Xlibint\.h$')


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return INCLUDE.findall(f.read())


def sources(src, module):
    folder = os.path.join(src, module)
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(root, name)


def cycles(graph):
    """Strongly connected components of more than one module (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def check(src):
    problems = []
    graph = {m: set() for m in PROGRAM}
    why = {}
    for module in sorted(PROGRAM):
        for path in sources(src, module):
            rel = os.path.relpath(path, src)
            for inc in includes(path):
                top = inc.split("/", 1)[0]
                if top == "host" or "SDL" in inc:
                    problems.append("%s includes the host header %s" % (rel, inc))
                elif top == PLATFORM:
                    problems.append("%s includes %s, the platform layer (the program reaches the system "
                                    "through pc/dos.h)" % (rel, inc))
                elif top == "pc" and inc not in PC_FACE:
                    problems.append("%s includes %s, inside the PC model (the program's face is %s)"
                                    % (rel, inc, ", ".join(sorted(PC_FACE))))
                elif top in PROGRAM and top != module:
                    graph[module].add(top)
                    why.setdefault((module, top), rel + " -> " + inc)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//", 1)[0]
                    m = HOST_CALL.search(code)
                    if m:
                        problems.append("%s:%d calls the host's %s (the program's face is pc/dos.h)"
                                        % (rel, number, m.group(1)))
    for component in cycles(graph):
        members = set(component)
        edges = ["  " + why[(a, b)] for a in component for b in sorted(graph[a]) if b in members]
        problems.append("modules %s include each other in a cycle:\n%s"
                        % (", ".join(component), "\n".join(edges)))
    for path in sources(src, "pc"):
        rel = os.path.relpath(path, src)
        for inc in includes(path):
            top = inc.split("/", 1)[0]
            if top in PROGRAM or top == "host" or "SDL" in inc:
                problems.append("%s (the PC model) includes %s" % (rel, inc))
    for path in sources(src, "host"):
        rel = os.path.relpath(path, src)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = DEVICE_INPUT.search(line.split("//", 1)[0])
                if m:
                    problems.append("%s:%d calls pc::%s (a host posts its input into pc::inbox())"
                                    % (rel, number, m.group(1)))
    for path in sources(src, PLATFORM):
        rel = os.path.relpath(path, src)
        for inc in includes(path):
            if inc.split("/", 1)[0] != PLATFORM:
                problems.append("%s (the platform layer) includes %s" % (rel, inc))
    for root, _, files in os.walk(src):
        for name in sorted(files):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            if rel.split(os.sep, 1)[0] == PLATFORM or not name.endswith(SOURCE_SUFFIXES):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for inc in SYSTEM_INCLUDE.findall(f.read()):
                    inc = inc.strip()
                    window_host = rel.split(os.sep)[:2] == ["host", "sdl"]
                    if inc not in STANDARD and not LIBRARIES.match(inc) and \
                            not (window_host and WINDOW_HOST_LIBRARIES.match(inc)):
                        problems.append("%s includes <%s>, a header of the operating system or of no library "
                                        "the tree allows (only src/platform calls the system)" % (rel, inc))
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(os.path.join(root, "src"))
    for p in problems:
        print(p)
    if problems:
        return 1
    print("layers ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
