#!/usr/bin/env python3
"""Serves the browser version's folder on 127.0.0.1 and prints the address.

Usage: serve-web.py FOLDER [PORT]   (PORT 0 takes any free port; without one,
8080 when it is free, otherwise any).  Only the loopback address is bound, so
the page is not reachable from other machines.
"""
import functools
import http.server
import sys

MIME = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8", ".css": "text/css"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **MIME}

    def end_headers(self):
        # A fresh build is always what a reload gets.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass


def main():
    folder = sys.argv[1]
    ports = [int(sys.argv[2])] if len(sys.argv) > 2 else [8080, 0]
    handler = functools.partial(Handler, directory=folder)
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
