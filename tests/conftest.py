"""pytest fixtures of the end-to-end tests (tests/<area>/e2e_*.py): a private
Xvfb display for the whole run and the demo processes a test starts on it.

    def test_something(demo):           # one demo, not yet past its dialog
        frame = demo.start(mode="320x200")

    def test_other(start_demo):         # as many as needed, with options
        demo = start_demo(split_stderr=True)

    def test_probed(start_demo, tool_path):   # a tool given as --tool NAME=PATH
        demo = start_demo(extra_env={"LD_PRELOAD": tool_path("seed_probe")})

Without Xvfb or its tools every test is skipped, and the run ends with
ctest's skip code 77; under CI=true they fail instead. When a test fails, a
screenshot of every window its demos still show is saved next to the build.
"""

import pytest

import demo_harness
from demo_harness import XDisplay, DisplayUnavailable, save_evidence

SKIP = 77  # ctest's SKIP_RETURN_CODE for a run in which every test was skipped


def pytest_addoption(parser):
    group = parser.getgroup("demo", "the demo under test")
    group.addoption("--demo", help="the built velloran-demo")
    group.addoption("--close-tool", help="the built x_close_window")
    group.addoption("--glyph-tool", help="the built font_glyphs")
    group.addoption("--tool", action="append", default=[], metavar="NAME=PATH",
                    help="another built test tool, found by tool_path(NAME)")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """Keeps each phase's report on the test, so fixtures can tell a failure."""
    outcome = yield
    report = outcome.get_result()
    setattr(item, "report_" + report.when, report)


def pytest_sessionfinish(session, exitstatus):
    """A run in which every test was skipped reports so to ctest."""
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    if reporter and exitstatus == 0 and reporter.stats.get("skipped") \
            and not reporter.stats.get("passed"):
        session.exitstatus = SKIP


@pytest.fixture(scope="session")
def xdisplay(pytestconfig):
    """The private display, shared by every test of the run."""
    demo_path = pytestconfig.getoption("demo")
    if not demo_path:
        pytest.fail("--demo is not given: run the end-to-end tests through ctest")
    try:
        with XDisplay(demo_path, pytestconfig.getoption("close_tool"),
                      pytestconfig.getoption("glyph_tool")) as display:
            yield display
    except DisplayUnavailable as why:
        if demo_harness.in_ci():
            pytest.fail("CI: %s" % why)
        pytest.skip(str(why))


@pytest.fixture(scope="session")
def tool_path(pytestconfig):
    """tool_path(name): where the test tool given as --tool name=PATH is."""
    tools = dict(given.split("=", 1) for given in pytestconfig.getoption("tool"))

    def path(name):
        if name not in tools:
            pytest.fail("--tool %s=PATH is not given (tests/CMakeLists.txt gives it)" % name)
        return tools[name]
    return path


@pytest.fixture
def start_demo(xdisplay, request):
    """xdisplay.start_demo: starts a demo (keywords: env, extra_env,
    split_stderr). The test's demos end with it."""
    yield xdisplay.start_demo
    call = getattr(request.node, "report_call", None)
    if call is not None and call.failed:
        for n, demo in enumerate(xdisplay.demos):
            if demo.window and demo.running():
                try:
                    shot = demo.screenshot()
                except Exception:  # a picture is a help, not a requirement
                    continue
                print("last screen of demo %d: %s" % (n, save_evidence(shot, "%d-last" % n)))
    xdisplay.kill_demos()


@pytest.fixture
def demo(start_demo):
    """One demo, started with its output captured, standard error folded in."""
    return start_demo()
