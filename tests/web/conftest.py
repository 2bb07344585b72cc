"""pytest fixtures of the web page's browser tests (tests/web/e2e_*.py): the
built page (build/web) served on 127.0.0.1 and one headless Chromium, both
for the whole run, and a fresh load of the page for each test.

    def test_something(page):
        page.hold(["PageDown"], until=lambda: ...)

Chromium comes from Debian (chromium, chromium-driver) and is driven with
python3-selenium. Without them, or without the built page, every test is
skipped (and ../conftest.py ends the run with ctest's skip code 77); under
CI=true they fail instead. The address, the browser's flags and what a page shows are here;
the tests hold the checks.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pytest

SERVE = os.path.join(os.path.dirname(__file__), "..", "..", "src", "web", "serve.py")
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
DEADLINE = 60  # seconds for any state to show, generous for a loaded machine


def pytest_addoption(parser):
    group = parser.getgroup("web", "the web page under test")
    group.addoption("--page-dir", help="the built page (build/web)")
    group.addoption("--shot", help="where to save a screenshot of the page at the limit pose")
    group.addoption("--compare", help="the built velloran-compare")


def unavailable(why):
    """Skips, or fails under CI."""
    if os.environ.get("CI"):
        pytest.fail("CI: " + why)
    pytest.skip(why)


def wait_until(test, what, deadline=DEADLINE):
    """Polls test() until it gives a true value, which it returns."""
    end = time.monotonic() + deadline
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            pytest.fail("gave up after %d s waiting for %s" % (deadline, what))
        time.sleep(0.05)


@pytest.fixture(scope="session")
def served(pytestconfig):
    """The page's address on 127.0.0.1, served for the whole run."""
    page_dir = pytestconfig.getoption("page_dir")
    if not page_dir or not os.path.exists(os.path.join(page_dir, "index.html")):
        unavailable("no built page in %s: run make web first" % page_dir)
    server = subprocess.Popen([sys.executable, SERVE, "--port", "0", page_dir],
                              stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        if " at " not in line:
            pytest.fail("serve.py printed %r" % line)
        yield line.split(" at ", 1)[1].strip()
    finally:
        server.terminate()
        server.wait()


@pytest.fixture(scope="session")
def browser():
    """One headless Chromium for the run, from Debian, with no network."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        unavailable("no selenium (python3-selenium)")
    for path in (CHROMIUM, CHROMEDRIVER):
        if not shutil.which(path):
            unavailable("no %s (chromium, chromium-driver)" % path)
    profile = tempfile.mkdtemp(prefix="velloran-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1400,1100"]:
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


class Page:
    """The page freshly loaded in the browser, and what it shows."""

    def __init__(self, driver, url):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.driver, self.keys, self.chains = driver, Keys, ActionChains
        driver.get(url)
        driver.get_log("browser")  # the console from here on
        wait_until(lambda: self.run("return window.velloranPage && velloranPage.frames > 2"),
                   "the page's first frames")

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def frames(self):
        return self.run("return velloranPage.frames")

    def next_frame(self):
        """Waits for a frame drawn after this call."""
        seen = self.frames()
        wait_until(lambda: self.frames() > seen + 1, "a new frame")

    def status(self):
        return self.run("return velloranPage.status()")

    def labels(self):
        return self.run("return velloranPage.labels()")

    def marks(self):
        return self.run("return velloranPage.marks()")

    def panes(self):
        return self.run("return velloranPage.panes")

    def pixels(self, box):
        """The canvas's RGB pixels in box (x0, y0, x1, y1), as a dict (x, y) -> (r, g, b)."""
        x0, y0, x1, y1 = box
        data = self.run("const c = document.getElementById('frame').getContext('2d');"
                        "return Array.from(c.getImageData(arguments[0], arguments[1], arguments[2], arguments[3]).data);",
                        x0, y0, x1 - x0, y1 - y0)
        w = x1 - x0
        return {(x0 + (i // 4) % w, y0 + (i // 4) // w): tuple(data[i:i + 3]) for i in range(0, len(data), 4)}

    def tap(self, *keys):
        for key in keys:
            self.chains(self.driver).key_down(key).perform()
            self.next_frame()
            self.chains(self.driver).key_up(key).perform()
            self.next_frame()

    def hold(self, keys, until, what):
        """Holds the keys down until until() is true, then lets them go."""
        chain = self.chains(self.driver)
        for key in keys:
            chain.key_down(key)
        chain.perform()
        try:
            return wait_until(until, what)
        finally:
            chain = self.chains(self.driver)
            for key in reversed(keys):
                chain.key_up(key)
            chain.perform()
            self.next_frame()

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def screenshot(self, path):
        self.driver.save_screenshot(path)


@pytest.fixture
def page(browser, served):
    """The page, loaded afresh; no console error may appear while a test uses it."""
    shown = Page(browser, served)
    yield shown
    errors = shown.console_errors()
    if errors:
        pytest.fail("console errors: %r" % errors)
