"""src/web/serve.py, the page's server: it serves the folder's files and
nothing outside it, answers a bad path with 400 and no traceback, and closes
a connection that stops sending."""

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
    get(port, "/%00")
    assert get(port, "/index.html")[0] == 200
    proc.terminate()
    _, errors = proc.communicate(timeout=DEADLINE)
    assert "Traceback" not in errors, errors


def test_a_stalled_request_is_closed(tmp_path):
    """Half a request and then nothing: the server closes the connection
    once its idle timeout has passed, rather than hold a thread for it."""
    idle = serve_module().IDLE_TIMEOUT_S
    proc = subprocess.Popen([sys.executable, SERVE, "--port", "0", str(tmp_path)], stdout=subprocess.PIPE, text=True)
    try:
        port = int(proc.stdout.readline().rsplit(":", 1)[1].strip(" /\n"))
        stalled = socket.create_connection(("127.0.0.1", port))
        stalled.settimeout(idle + DEADLINE)
        stalled.sendall(b"GET / HT")
        started = time.monotonic()
        try:
            closed = stalled.recv(1024) == b""
        except socket.timeout:
            closed = False
        assert closed, "still open after %.0f s" % (time.monotonic() - started)
        stalled.close()
    finally:
        proc.terminate()
        proc.wait(timeout=DEADLINE)
