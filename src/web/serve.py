#!/usr/bin/env python3
"""Serves the built page (build/web) on 127.0.0.1 for `make web-serve`, the
browser tests and the bench, and prints its address.

    serve.py [--port N] DIR      # N = 0 picks a free port

Prints "Serving DIR at http://127.0.0.1:N/" once it listens, then serves
until it is ended (Ctrl+C, SIGTERM).
"""

import argparse
import functools
import http.server
import signal
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    """Static files, the module with the type browsers compile it from."""
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        """Quiet: the address line is all the output."""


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
