#!/usr/bin/env python3
"""Serves the built page (build/web) on 127.0.0.1 for `make web-serve`, the
browser tests and the bench, and prints its address.

    serve.py [--port N] DIR      # N = 0 picks a free port

Prints "Serving DIR at http://127.0.0.1:N/" once it listens, then serves
until it is ended (Ctrl+C, SIGTERM). It serves only what lies inside DIR:
a path with a ".." part or a NUL byte gets 400, a file or folder whose real
path (its links followed) lies outside DIR gets 404, and a connection that
sends nothing for IDLE_TIMEOUT_S seconds is closed. Every answer makes the
page cross-origin isolated (ISOLATION): all it loads comes from here, and an
isolated page's clock (performance.now) counts in microseconds, where
Chromium's counts in steps of 0.1 ms otherwise, a step as long as much of
a frame's work.
"""

import argparse
import functools
import http
import http.server
import os
import signal
import sys
import urllib.parse

IDLE_TIMEOUT_S = 5  # a browser sends a whole request at once; a stalled one holds a thread
ISOLATION = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}


class Handler(http.server.SimpleHTTPRequestHandler):
    """Static files, the module with the type browsers compile it from."""
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})
    timeout = IDLE_TIMEOUT_S  # the socket's: a read that waits longer ends the connection

    def log_message(self, *args):
        """Quiet: the address line is all the output."""

    def end_headers(self):
        """The isolation's headers on every answer, the refusals too."""
        for name, value in ISOLATION.items():
            self.send_header(name, value)
        super().end_headers()

    def translate_path(self, path):
        """The real path the request names, its links followed."""
        return os.path.realpath(super().translate_path(path))

    def send_head(self):
        """Refuses what is not a plain path into the folder, then serves it.
        The base class would drop a ".." part and stat a NUL byte into a
        traceback; it would follow a link anywhere."""
        path = urllib.parse.unquote(self.path.split("?", 1)[0].split("#", 1)[0], errors="surrogatepass")
        if "\0" in path or ".." in path.replace("\\", "/").split("/"):
            self.send_error(http.HTTPStatus.BAD_REQUEST, "Bad path")
            return None
        root = os.path.realpath(self.directory)
        if os.path.commonpath([root, self.translate_path(self.path)]) != root:
            self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
            return None
        return super().send_head()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("dir")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("Serving %s at http://127.0.0.1:%d/" % (args.dir, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
