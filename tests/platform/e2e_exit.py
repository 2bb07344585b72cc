"""The edges of a run of the real demo: an ending signal in each phase, the X
display lost under it, its window destroyed by another client, a display that
never answers, and a normal run that prints nothing."""

import contextlib
import signal
import socket
import time

import pytest

from demo_harness import BELOW_COUNT, HarnessError, XDisplay, fail, read_c_string

DISPLAY_LOST = read_c_string("platform/i_exit.h", "I_DISPLAY_LOST_TEXT") + "\n"
WINDOW_GONE = read_c_string("platform/i_exit.h", "I_WINDOW_GONE_TEXT") + "\n"
NO_DISPLAY = ("Error setting graphics mode\n%s\n\n"
              % read_c_string("platform/i_system.h", "I_NO_DISPLAY_TEXT"))

# The one deadline the demo itself must meet once its display or its window
# is gone.
LOST_DISPLAY_DEADLINE = 2.0
# The demo gives a silent display 10 s; this is the most a test waits for that.
SILENT_DISPLAY_DEADLINE = 12.0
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


def test_emergency_exit_ends_the_demo_as_sigterm(start_demo):
    """Ctrl+Alt+End, the library's emergency exit, sends the demo a SIGTERM."""
    demo = start_demo(split_stderr=True)
    demo.start()
    demo.key_down("Control_L", "Alt_L")
    try:
        demo.tap("End")
        status = demo.wait_exit(SIGNAL_DEADLINE)
    finally:
        demo.key_up("Control_L", "Alt_L")
    if status != 128 + signal.SIGTERM or demo.output() or demo.error_output():
        fail("Ctrl+Alt+End: exit status %d, printed %r %r; expected %d and nothing"
             % (status, demo.output(), demo.error_output(), 128 + signal.SIGTERM))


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


def expect_one_line_and_status_1(demo, what, line):
    """Fails unless the demo, already ended, said only line on stderr, with status 1."""
    status = demo.proc.returncode
    if status != 1:
        fail("%s: exit status %d (negative: a signal), expected 1; stderr %r"
             % (what, status, demo.error_output()))
    if demo.error_output() != line or demo.output():
        fail("%s printed %r on stdout and %r on stderr, expected only %r on stderr"
             % (what, demo.output(), demo.error_output(), line))


# Five runs of each: before, the demo hung or crashed in 31 of 35 such runs.
@pytest.mark.parametrize("run", range(5))
@pytest.mark.parametrize("phase", ["dialog", "help", "loop"])
def test_destroyed_window_ends_the_demo(start_demo, phase, run):
    demo = start_demo(split_stderr=True)
    reach(demo, phase)
    destroyed_at = time.monotonic()
    demo.destroy_window()
    try:
        demo.wait_exit(LOST_DISPLAY_DEADLINE)
    except HarnessError:
        fail("window destroyed in the %s phase: the demo still runs after %.1f s"
             % (phase, time.monotonic() - destroyed_at))
    expect_one_line_and_status_1(demo, "window destroyed in the %s phase" % phase, WINDOW_GONE)


@contextlib.contextmanager
def silent_display():
    """A display that takes connections and never answers: a listening TCP
    socket on a free X display port of this host. Yields its DISPLAY value
    and a function that waits for the demo to connect."""
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        for number in range(64, 200):
            try:
                server.bind(("127.0.0.1", 6000 + number))
                break
            except OSError:
                continue
        else:
            pytest.fail("no free X display port on 127.0.0.1")
        server.listen(4)
        server.settimeout(SILENT_DISPLAY_DEADLINE)
        clients = []

        def wait_for_connection():
            try:
                clients.append(server.accept()[0])
            except socket.timeout:
                fail("the demo did not connect to the display within %.0f s"
                     % SILENT_DISPLAY_DEADLINE)
        yield "127.0.0.1:%d" % number, wait_for_connection
        for client in clients:
            client.close()
    finally:
        server.close()


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, None],
                         ids=lambda s: s.name if s else "left-alone")
def test_silent_display(start_demo, sig):
    """A signal while the display does not answer ends the demo at once with
    128 + its number; left alone, the demo gives up on it as on a missing one."""
    with silent_display() as (display, wait_for_connection):
        demo = start_demo(env={"DISPLAY": display}, split_stderr=True)
        wait_for_connection()
        if sig is None:
            try:
                demo.wait_exit(SILENT_DISPLAY_DEADLINE)
            except HarnessError:
                fail("a display that never answers: the demo still waits after %.0f s"
                     % SILENT_DISPLAY_DEADLINE)
            if demo.proc.returncode != 1 or demo.output() != NO_DISPLAY:
                fail("a display that never answers: exit status %d, printed %r, expected "
                     "1 and %r" % (demo.proc.returncode, demo.output(), NO_DISPLAY))
            return
        demo.proc.send_signal(sig)
        status = demo.wait_exit(SIGNAL_DEADLINE)
    if status != 128 + sig:
        fail("%s while the display does not answer: exit status %d (negative: a signal), "
             "expected %d; printed %r %r" % (sig.name, status, 128 + sig, demo.output(),
                                             demo.error_output()))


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
