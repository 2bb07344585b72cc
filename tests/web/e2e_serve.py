"""src/web/serve.py, the page's server: it serves the folder's files and
nothing outside it, answers a bad path with 400 and no traceback, closes a
connection that stops sending or sends too slowly, and says in one line
that a port is taken."""

import http.client
import importlib.util
import os
import socket
import subprocess
import sys
import time

import pytest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "web", "serve.py")
DEADLINE = 30  # seconds for the server to start, generous for a loaded machine


def serve_module():
    found = importlib.util.spec_from_file_location("serve", SERVE)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    """(port, process) of serve.py on a folder that holds a page, a folder,
    and links to a file and a folder outside it and to a file inside."""
    base = tmp_path_factory.mktemp("serve")
    outside = base / "outside"
    outside.mkdir()
    (outside / "secret").write_text("secret\n")
    page = base / "page"
    (page / "sub").mkdir(parents=True)
    (page / "index.html").write_text("page\n")
    (page / "sub" / "inner.txt").write_text("inner\n")
    os.symlink(outside / "secret", page / "outside-file")
    os.symlink(outside, page / "outside-folder")
    os.symlink(page / "index.html", page / "inside-link")
    proc = subprocess.Popen([sys.executable, SERVE, "--port", "0", str(page)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    assert " at http://127.0.0.1:" in line, line
    yield int(line.rsplit(":", 1)[1].strip(" /\n")), proc
    proc.terminate()
    proc.wait(timeout=DEADLINE)


def get(port, path, headers=None):
    """(status, body) of a GET of path exactly as given, no normalising;
    the answer's headers into headers when given."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE)
    try:
        connection.putrequest("GET", path, skip_accept_encoding=True)
        connection.endheaders()
        response = connection.getresponse()
        if headers is not None:
            headers.update(response.getheaders())
        return response.status, response.read()
    finally:
        connection.close()


REQUESTS = [
    ("/index.html", 200, b"page\n"),
    ("/sub/inner.txt", 200, b"inner\n"),
    ("/inside-link", 200, b"page\n"),
    ("/outside-file", 404, None),
    ("/outside-folder/secret", 404, None),
    ("/outside-folder/", 404, None),
    ("/%00", 400, None),
    ("/index.html%00.png", 400, None),
    ("/../outside/secret", 400, None),
    ("/%2e%2e/outside/secret", 400, None),
    ("/sub/..%2f..%2foutside%2fsecret", 400, None),
    ("/sub/../index.html", 400, None),
    ("/%ff", 400, None),                # not UTF-8
    ("/%ed%a0%80", 400, None),          # a lone surrogate
    ("/%c0%ae%c0%ae/", 400, None),      # ".." in overlong form
    ("/sub/%e2%82", 400, None),         # a character cut short
    ("/sub/inner.txt?%ff", 200, b"inner\n"),  # the query is not the path
]


@pytest.mark.parametrize("path,status,body", REQUESTS, ids=[r[0] for r in REQUESTS])
def test_serves_only_what_lies_inside_the_folder(server, path, status, body):
    port, proc = server
    headers = {}
    got_status, got_body = get(port, path, headers)
    assert got_status == status, (path, got_status, got_body[:200])
    # Cross-origin isolation, for the page's fine clock.
    assert headers.get("Cross-Origin-Opener-Policy") == "same-origin", headers
    assert headers.get("Cross-Origin-Embedder-Policy") == "require-corp", headers
    if body is not None:
        assert got_body == body
    assert b"secret" not in got_body
    assert proc.poll() is None, "the server ended"


def test_a_bad_request_leaves_no_traceback(server):
    port, proc = server
    for path, status, _ in REQUESTS:
        if status == 400:
            get(port, path)
    assert get(port, "/index.html")[0] == 200
    proc.terminate()
    _, errors = proc.communicate(timeout=DEADLINE)
    assert "Traceback" not in errors, errors


def closed_within(port, limit, trickle):
    """Opens a connection, sends half a request, then a byte every trickle
    seconds (none if 0); the seconds until the server closes it, or fails
    once limit + DEADLINE have passed."""
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", port)) as stalled:
        stalled.sendall(b"GET / HT")
        while time.monotonic() - started < limit + DEADLINE:
            stalled.settimeout(trickle or limit + DEADLINE)
            try:
                if stalled.recv(1024) == b"":
                    return time.monotonic() - started
            except socket.timeout:
                pass
            except ConnectionResetError:
                return time.monotonic() - started
            try:
                stalled.sendall(b"x")
            except (BrokenPipeError, ConnectionResetError):
                return time.monotonic() - started
    pytest.fail("still open after %.0f s" % (time.monotonic() - started))


def test_a_stalled_or_trickling_request_is_closed(tmp_path):
    """Half a request and then nothing: the server closes the connection
    once its idle timeout has passed; a byte every second, each well within
    the idle timeout: once the whole request's time has passed. Neither
    holds a thread for ever."""
    module = serve_module()
    idle, whole = module.IDLE_TIMEOUT_S, module.REQUEST_TIMEOUT_S
    assert whole > idle > 1
    proc = subprocess.Popen([sys.executable, SERVE, "--port", "0", str(tmp_path)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    try:
        port = int(proc.stdout.readline().rsplit(":", 1)[1].strip(" /\n"))
        assert closed_within(port, idle, 0) >= idle - 1
        assert closed_within(port, whole, 1) >= whole - 1
    finally:
        proc.terminate()
        _, errors = proc.communicate(timeout=DEADLINE)
    assert "Traceback" not in errors, errors


def test_a_taken_port_gives_one_line(tmp_path):
    """A port another program listens on: one line naming the port and how
    to choose another, status 1, no traceback."""
    with socket.create_server(("127.0.0.1", 0)) as other:
        port = other.getsockname()[1]
        taken = subprocess.run([sys.executable, SERVE, "--port", str(port), str(tmp_path)], capture_output=True,
                               text=True, timeout=DEADLINE)
    assert taken.returncode == 1 and taken.stdout == "", taken
    assert taken.stderr.count("\n") == 1 and str(port) in taken.stderr and "WEB_PORT" in taken.stderr, taken.stderr
