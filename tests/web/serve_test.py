#!/usr/bin/env python3
"""The page's web server (scripts/serve-web.py): it listens on the loopback
address only, every answer (a page, a file, a missing file) carries the
page's own security policy with frame-ancestors 'none' and nosniff, and no
answer names server software.
    tests/web/serve_test.py PAGE-FOLDER
"""
import http.client
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "scripts", "serve-web.py")


def listening_addresses(port):
    """The local addresses of the sockets listening on `port` (IPv4 and IPv6)."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.readlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            address, hexport = fields[1].rsplit(":", 1)
            if int(hexport, 16) == port and fields[3] == "0A":  # LISTEN
                found.append(address)
    return found


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        meta = re.search(r'http-equiv="Content-Security-Policy"\s+content="([^"]+)"', f.read()).group(1)
    server = subprocess.Popen([sys.executable, SERVER, folder, "0"], stdout=subprocess.PIPE, text=True)
    failures = []
    try:
        m = re.search(r"http://127\.0\.0\.1:(\d+)/", server.stdout.readline())
        if not m:
            sys.exit("FAIL the server printed no loopback address")
        port = int(m.group(1))
        where = listening_addresses(port)
        if where != ["0100007F"]:
            failures.append("listens on %r, not on 127.0.0.1 alone" % where)
        for path, status in (("/", 200), ("/kestrion.js", 200), ("/missing.html", 404)):
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            conn.request("GET", path)
            answer = conn.getresponse()
            body = answer.read()
            headers = {k.lower(): v for k, v in answer.getheaders()}
            conn.close()
            problems = []
            if answer.status != status:
                problems.append("status %d" % answer.status)
            policy = headers.get("content-security-policy", "")
            if not policy.startswith(meta.rstrip("; ")) or "frame-ancestors 'none'" not in policy:
                problems.append("policy %r" % policy)
            if headers.get("x-content-type-options") != "nosniff":
                problems.append("X-Content-Type-Options %r" % headers.get("x-content-type-options"))
            if "server" in headers:
                problems.append("Server %r" % headers["server"])
            if re.search(rb"Python|SimpleHTTP|BaseHTTP", body):
                problems.append("the body names the server software")
            print(("FAIL " if problems else "ok   ") + path + (": " + ", ".join(problems) if problems else ""))
            failures += problems
    finally:
        server.terminate()
        server.wait(timeout=10)
    if failures:
        sys.exit("FAIL the page's server")
    print("ok: the page's server")


if __name__ == "__main__":
    main()
