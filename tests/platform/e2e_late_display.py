"""Start-up on a display that is not ready yet: the programs are started
while their display still refuses connections, as a server that is still
starting does, and it begins to take them 0 to 80 ms later. Every start must
reach its window: the library tries the display only once, so the start
waits for the display before the library opens it."""

import signal
import socket
import threading
from itertools import cycle

from start_runs import displays, in_parallel, programs, start_once  # noqa: F401 (fixtures)

VIEWER_STARTS, DEMO_STARTS = 300, 60
LATE_MS = [0, 5, 10, 20, 40, 80]
# X over TCP listens on port 6000 + the display's number.
X_TCP_BASE = 6000


def pump(source, sink):
    """Copies bytes from one socket to the other until either side closes."""
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class LateDisplay:
    """A display name for the TCP port of a socket bound but not yet
    listening, so that a client is refused there, as by a server that is not
    up; opened, it relays each connection to the real display's socket."""

    def __init__(self, display):
        self.target = "/tmp/.X11-unix/X" + display.env["DISPLAY"].lstrip(":")
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.name = "127.0.0.1:%d" % (self.server.getsockname()[1] - X_TCP_BASE)
        self.links = []

    def open(self):
        self.server.listen(8)
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            real = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            real.connect(self.target)
            self.links += [client, real]
            for source, sink in ((client, real), (real, client)):
                threading.Thread(target=pump, args=(source, sink), daemon=True).start()

    def close(self):
        for end in [self.server] + self.links:
            end.close()


def test_every_start_reaches_its_window_on_a_display_that_comes_up_late(displays, programs, tool_path):
    """VIEWER_STARTS viewer and DEMO_STARTS demo starts, several at once,
    each on a display that begins to take connections LATE_MS after the
    start: each reaches its window (the demo its mode dialog) and ends with
    143 on SIGTERM, with nothing printed."""
    watcher = tool_path("x_new_window")
    cases = [("viewer", late) for late, _ in zip(cycle(LATE_MS), range(VIEWER_STARTS))]
    cases += [("demo", late) for late, _ in zip(cycle(LATE_MS), range(DEMO_STARTS))]

    def job(case):
        name, late = case
        command, title = programs[name]

        def run(display):
            late_display = LateDisplay(display)
            env = dict(display.env, DISPLAY=late_display.name)
            opening = threading.Timer(late / 1000, late_display.open)
            try:
                return case, start_once(display, watcher, command, title, env=env, started=opening.start)
            finally:
                opening.cancel()
                late_display.close()
        return run
    bad = []
    for (name, late), (reached, status, out, err) in in_parallel(displays, [job(c) for c in cases]):
        if not (reached and status == 128 + signal.SIGTERM and not out and not err):
            bad.append("%s, display up %d ms after the start: status %s, window %s, stdout %r, stderr %r"
                       % (name, late, status, "reached" if reached else "not reached", out, err))
    assert not bad, "%d of %d starts:\n%s" % (len(bad), len(cases), "\n".join(bad))
