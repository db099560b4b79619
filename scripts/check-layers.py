#!/usr/bin/env python3
"""Checks the layers of the source tree from its #include lines.

- The program's modules (src/<module>/) form no cycle: when one module
  includes another, the other never reaches back to it through any chain.
- The program reaches the PC model only through its one face, pc/dos.h, and
  never includes a host.
- The PC model includes no program module and no host.
- Weak definitions (the placeholders of facilities still to come) are made
  only in src/stubs.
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
# Placeholders of facilities still to come stand in for other modules'
# functions; they are not a module of their own and may include any header of
# the program.
PLACEHOLDERS = "stubs"
PC_FACE = {"pc/dos.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
HOST_CALL = re.compile(r'(?<![\w.>])(?:std::|::)?(getenv|setenv|unsetenv|putenv|chdir|execl\w*|execv\w*|system)\s*\(')
WEAK = re.compile(r'__attribute__\s*\(\(\s*weak|#\s*pragma\s+weak')


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return INCLUDE.findall(f.read())


def sources(src, module):
    folder = os.path.join(src, module)
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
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
    for module in sorted(PROGRAM) + [PLACEHOLDERS]:
        for path in sources(src, module):
            rel = os.path.relpath(path, src)
            for inc in includes(path):
                top = inc.split("/", 1)[0]
                if top == "host" or "SDL" in inc:
                    problems.append("%s includes the host header %s" % (rel, inc))
                elif top == "pc" and inc not in PC_FACE:
                    problems.append("%s includes %s, inside the PC model (the program's face is %s)"
                                    % (rel, inc, ", ".join(sorted(PC_FACE))))
                elif module != PLACEHOLDERS and top in PROGRAM and top != module:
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
            if top in PROGRAM or top in ("host", PLACEHOLDERS) or "SDL" in inc:
                problems.append("%s (the PC model) includes %s" % (rel, inc))
    for root, _, files in os.walk(src):
        for name in sorted(files):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            if rel.split(os.sep, 1)[0] == PLACEHOLDERS or not name.endswith((".h", ".cpp")):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                if WEAK.search(f.read()):
                    problems.append("%s makes a weak definition; placeholders live in src/%s"
                                    % (rel, PLACEHOLDERS))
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
