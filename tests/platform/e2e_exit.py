"""The edges of a run of the real demo: an ending signal in each phase, the X
display lost under it, and a normal run that prints nothing."""

import signal
import time

import pytest

from demo_harness import BELOW_COUNT, HarnessError, XDisplay, fail, read_c_string

DISPLAY_LOST = read_c_string("platform/i_exit.h", "I_DISPLAY_LOST_TEXT") + "\n"

# The one deadline the demo itself must meet once its display is gone.
LOST_DISPLAY_DEADLINE = 2.0
# A generous one for an ending signal (the demo takes hundredths of a second).
SIGNAL_DEADLINE = 10.0


def reach(demo, phase):
    """Brings a just-started demo to the mode dialog, the help screen or the
    main loop."""
    if phase == "dialog":
        demo.wait_for_dialog()
    elif phase == "help":
        demo.open_help()
    else:
        demo.start()


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP],
                         ids=lambda s: s.name)
@pytest.mark.parametrize("phase", ["dialog", "help", "loop"])
def test_signal_ends_the_demo_quietly(start_demo, phase, sig):
    demo = start_demo(split_stderr=True)
    reach(demo, phase)
    demo.proc.send_signal(sig)
    status = demo.wait_exit(SIGNAL_DEADLINE)
    if status < 0:
        fail("%s in the %s phase: the demo died of signal %d" % (sig.name, phase, -status))
    if status != 128 + sig:
        fail("%s in the %s phase: exit status %d, expected %d; printed %r %r"
             % (sig.name, phase, status, 128 + sig, demo.output(), demo.error_output()))
    if demo.output() or demo.error_output():
        fail("%s in the %s phase printed %r on stdout and %r on stderr, expected nothing"
             % (sig.name, phase, demo.output(), demo.error_output()))


def lose_display(private, demo, how):
    if how == "server":
        private.xvfb.kill()
    else:
        # What xkill does: the server drops the window's client.
        private.x(["xdotool", "windowkill", demo.window])


# Five runs of each: the hang this guards against came in about two of five.
@pytest.mark.parametrize("run", range(5))
@pytest.mark.parametrize("how", ["server", "xkill"])
@pytest.mark.parametrize("phase", ["help", "loop"])
def test_lost_display_ends_the_demo(xdisplay, phase, how, run):
    # A display of its own, since this test ends it.
    with XDisplay(xdisplay.demo_path, xdisplay.close_tool, xdisplay.glyph_tool) as private:
        demo = private.start_demo(split_stderr=True)
        reach(demo, phase)
        lost_at = time.monotonic()
        lose_display(private, demo, how)
        try:
            status = demo.wait_exit(LOST_DISPLAY_DEADLINE)
        except HarnessError:
            fail("display lost (%s) in the %s phase: the demo still runs after %.1f s"
                 % (how, phase, time.monotonic() - lost_at))
    if status != 1:
        fail("display lost (%s) in the %s phase: exit status %d, expected 1; stderr %r"
             % (how, phase, status, demo.error_output()))
    if demo.error_output() != DISPLAY_LOST or demo.output():
        fail("display lost (%s) in the %s phase printed %r on stdout and %r on stderr, "
             "expected only %r on stderr" % (how, phase, demo.output(), demo.error_output(),
                                             DISPLAY_LOST))


def test_normal_run_prints_nothing(start_demo):
    demo = start_demo(split_stderr=True)
    start = demo.start()
    demo.tap("F3", "2")
    demo.hold(["Next"], 0.3)
    changed = demo.wait_until_still(BELOW_COUNT)
    if changed.same_as(start, BELOW_COUNT):
        fail("the keys changed nothing", ("start", start), ("after", changed))
    status = demo.quit()
    if status != 0:
        fail("ESC: exit status %d, expected 0" % status)
    if demo.output() or demo.error_output():
        fail("a normal run printed %r on stdout and %r on stderr, expected nothing"
             % (demo.output(), demo.error_output()))
