"""Headless Chromium from Debian for the web page's browser tests
(tests/web/conftest.py) and its bench (bench/web_page.py), and the built page
served on 127.0.0.1.

    with serve_page("build/web") as url, start_chromium() as driver:
        driver.get(url)

Raises Unavailable when selenium, Chromium or its driver is missing. This
machine's network may be closed, so Chromium starts with every connection
of its own turned off and a fresh profile.
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "web", "serve.py")
WINDOW = "1400,1100"  # room for the 1280x720 frame at its own size, and the buttons


class Unavailable(Exception):
    """What is missing to run the page in a browser."""


@contextlib.contextmanager
def serve_page(page_dir):
    """The page's address while src/web/serve.py serves page_dir on a free port."""
    if not page_dir or not os.path.exists(os.path.join(page_dir, "index.html")):
        raise Unavailable("no built page in %s: run make web first" % page_dir)
    server = subprocess.Popen([sys.executable, SERVE, "--port", "0", page_dir],
                              stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        if " at " not in line:
            raise RuntimeError("serve.py printed %r" % line)
        yield line.split(" at ", 1)[1].strip()
    finally:
        server.terminate()
        server.wait()


@contextlib.contextmanager
def start_chromium():
    """A selenium driver of one headless Chromium, its console logged."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        raise Unavailable("no selenium (python3-selenium)")
    for path in (CHROMIUM, CHROMEDRIVER):
        if not shutil.which(path):
            raise Unavailable("no %s (chromium, chromium-driver)" % path)
    profile = tempfile.mkdtemp(prefix="velloran-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=" + WINDOW]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
