#!/usr/bin/env python3
"""Serves the built page (build/web) on 127.0.0.1 for `make web-serve`, the
browser tests and the bench, and prints its address.

    serve.py [--port N] DIR      # N = 0 picks a free port

Prints "Serving DIR at http://127.0.0.1:N/" once it listens, then serves
until it is ended (Ctrl+C, SIGTERM); a port already taken gives one line
that names it and status 1. It serves only what lies inside DIR: a path
with a ".." part or a NUL byte, or whose %-escapes are not UTF-8 (a lone
surrogate, an overlong form), gets 400, a file or folder whose real path
(its links followed) lies outside DIR gets 404, and a connection that sends
nothing for IDLE_TIMEOUT_S seconds, or has not sent its whole request
REQUEST_TIMEOUT_S seconds after it opened, is closed. Every answer makes the
page cross-origin isolated (ISOLATION): all it loads comes from here, and an
isolated page's clock (performance.now) counts in microseconds, where
Chromium's counts in steps of 0.1 ms otherwise, a step as long as much of
a frame's work.
"""

import argparse
import errno
import functools
import http
import http.server
import io
import os
import signal
import socket
import sys
import time
import urllib.parse

IDLE_TIMEOUT_S = 5  # a browser sends a whole request at once; a stalled one holds a thread
REQUEST_TIMEOUT_S = 10  # and one that trickles in, a byte at a time, holds it as long
ISOLATION = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}


class DeadlineReader(socket.SocketIO):
    """A connection's reading end whose every read waits no longer than the
    idle timeout, nor past the deadline for the whole request: a read due
    after the deadline times out at once."""

    def __init__(self, sock, deadline):
        super().__init__(sock, "rb")
        self.deadline = deadline

    def readinto(self, buffer):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("the request took too long")
        self._sock.settimeout(min(IDLE_TIMEOUT_S, left))
        try:
            return super().readinto(buffer)
        finally:
            self._sock.settimeout(IDLE_TIMEOUT_S)  # the answer's writes, as before


class Handler(http.server.SimpleHTTPRequestHandler):
    """Static files, the module with the type browsers compile it from."""
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})
    timeout = IDLE_TIMEOUT_S  # the socket's: a read that waits longer ends the connection

    def setup(self):
        """The connection's reads bounded by the request's deadline."""
        super().setup()
        self.rfile = io.BufferedReader(DeadlineReader(self.connection, time.monotonic() + REQUEST_TIMEOUT_S))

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
        traceback, and a name that is not UTF-8 into one too; it would follow
        a link anywhere."""
        try:
            path = urllib.parse.unquote(self.path.split("?", 1)[0].split("#", 1)[0], errors="strict")
        except UnicodeDecodeError:
            path = None
        if path is None or "\0" in path or ".." in path.replace("\\", "/").split("/"):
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
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as why:
        taken = why.errno == errno.EADDRINUSE
        print("serve.py: port %d %s: give another with WEB_PORT=N (make web-serve) or --port N"
              % (args.port, "is taken by another program" if taken else "cannot be used (%s)" % why.strerror),
              file=sys.stderr)
        sys.exit(1)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("Serving %s at http://127.0.0.1:%d/" % (args.dir, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
