"""pytest fixtures of the web page's browser tests (tests/web/e2e_*.py): the
built page (build/web) served on 127.0.0.1 and one headless Chromium, both
for the whole run, and a fresh load of the page for each test.

    def test_something(page):
        page.hold(["PageDown"], until=lambda: ...)

Chromium comes from Debian (chromium, chromium-driver) and is driven with
python3-selenium (support/chromium.py starts it). Without them, or without
the built page, every test is skipped (and ../conftest.py ends the run with
ctest's skip code 77); under CI=true they fail instead. What a page shows is
read here; the tests hold the checks.
"""

import os
import time

import pytest

from chromium import Unavailable, serve_page, start_chromium

DEADLINE = 60  # seconds for any state to show, generous for a loaded machine


def pytest_addoption(parser):
    group = parser.getgroup("web", "the web page under test")
    group.addoption("--page-dir", help="the built page (build/web)")
    group.addoption("--shot", help="where to save a screenshot of the page at the limit pose")
    group.addoption("--compare", help="the built velloran-compare")
    group.addoption("--import", dest="import_", help="the built velloran-import")
    group.addoption("--sprite-dump", help="the built sprite_dump (tests/web)")
    group.addoption("--rigs", help="the rig fixtures (tests/rig)")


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
    try:
        with serve_page(pytestconfig.getoption("page_dir")) as url:
            yield url
    except Unavailable as why:
        unavailable(str(why))


@pytest.fixture(scope="session")
def browser():
    """One headless Chromium for the run."""
    try:
        with start_chromium() as driver:
            yield driver
    except Unavailable as why:
        unavailable(str(why))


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
