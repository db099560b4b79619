#!/usr/bin/env python3
"""Serves the browser version's folder on 127.0.0.1 and prints the address.

Usage: serve-web.py FOLDER [PORT]   (PORT 0 takes any free port; without one,
8080 when it is free, otherwise any).  Only the loopback address is bound, so
the page is not reachable from other machines.

Every answer carries the page's security policy (the one its index.html
names, and that no other site may frame it, which only a header can say),
tells the browser not to guess types, and names no server software.
"""
import functools
import http.server
import os
import re
import sys

MIME = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8", ".css": "text/css"}


def page_policy(folder):
    """The policy of FOLDER/index.html, with frame-ancestors 'none' added."""
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as page:
        m = re.search(r'http-equiv="Content-Security-Policy"\s+content="([^"]+)"', page.read())
    if not m:
        sys.exit("serve-web: %s/index.html names no security policy" % folder)
    return m.group(1).rstrip("; ") + "; frame-ancestors 'none'"


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **MIME}
    policy = "default-src 'none'; frame-ancestors 'none'"

    def send_response(self, code, message=None):
        # The standard answer without its Server line (which names the
        # server's and the language's versions).
        self.log_request(code)
        self.send_response_only(code, message)
        self.send_header("Date", self.date_time_string())

    def end_headers(self):
        self.send_header("Content-Security-Policy", self.policy)
        self.send_header("X-Content-Type-Options", "nosniff")
        # A fresh build is always what a reload gets.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass


def main():
    folder = sys.argv[1]
    ports = [int(sys.argv[2])] if len(sys.argv) > 2 else [8080, 0]
    handler = functools.partial(type("PageHandler", (Handler,), {"policy": page_policy(folder)}), directory=folder)
    server = None
    for port in ports:
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            break
        except OSError:
            continue
    if server is None:
        sys.exit("serve-web: no port free on 127.0.0.1")
    print("Kestrion in the browser: http://127.0.0.1:%d/ (Ctrl-C stops)" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
