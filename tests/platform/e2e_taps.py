"""Taps shorter than one update, sent with XTest to the real demo and the
real viewer: each kind of key acts once per tap, be it held for 0 ms (the
press and the release reach the demo together) or up to 5 ms, where the
demo's updates come every 14 ms and read the keys only then."""

import pytest

from demo_harness import BELOW_COUNT, GREEN, fail, wait_until
from live_harness import FAST, start_live as launch

HOLDS_MS = [0, 1, 2, 3, 4, 5]
SEEN = 10.0                  # seconds a tap may take to show, on a loaded machine
STEP_DEGREES = 0.05 * 1.40625   # the plain step of a turn: 0.05 of a library unit
TICK_MS = 1000.0 / 70
# A tap the server held down for less than this is seen down by at most one
# update, and must act exactly once. One it held longer, because the machine
# was too loaded to take the release in time, is a held key: it must act
# once for each update it can have been seen down by, at least once.
SHORT_MS = 12


def steps_allowed(held_ms):
    """The whole steps a tap the server held down for held_ms may make."""
    if held_ms < SHORT_MS:
        return {1}
    return set(range(1, int(held_ms / TICK_MS) + 3))


@pytest.fixture
def tap_tool(tool_path):
    return tool_path("x_tap")


def after_tap(demo, shows, what):
    """Waits for shows(image), then for the picture to settle, and checks that
    it still shows (a tap that acted twice would have undone itself)."""
    demo.wait_for_screen(shows, what, timeout=SEEN)
    settled = demo.wait_until_still(BELOW_COUNT)
    if not shows(settled):
        fail("%s, then undone: the tap acted more than once" % what, ("settled", settled))
    return settled


def test_f2_once_per_tap(demo, tap_tool):
    demo.start()
    for n, hold in enumerate(HOLDS_MS):
        shown = n % 2 == 1
        after_tap_of = "a tap of F2 held %d ms to %s the bones" % (hold, "show" if shown else "hide")
        demo.quick_tap(tap_tool, hold, "F2")
        after_tap(demo, lambda im, shown=shown: (im.count(GREEN) > 0) == shown, after_tap_of)


def test_number_keys_select_on_a_tap(demo, tap_tool):
    demo.start()
    for hold, number in zip(HOLDS_MS, "234123"):
        demo.quick_tap(tap_tool, hold, number)
        demo.wait_for_status([None, number, None, None],
                             "a tap of %s held %d ms to select bone %s" % (number, hold, number),
                             timeout=SEEN)


def test_a_turning_tap_is_one_step(demo, tap_tool):
    """PageDown at the plain step: every tap turns the joint by one update's
    step, 0.0703125 degrees, neither none nor two."""
    image = demo.start()
    for hold in HOLDS_MS:
        before = demo.angle(image)
        held = demo.quick_tap(tap_tool, hold, "Next")
        what = "a tap of PageDown held %d ms (%d ms by the server) to turn the joint" % (hold, held)
        image = after_tap(demo, lambda im, before=before: demo.angle(im) != before, what)
        turned = abs(demo.angle(image) - before)
        steps = round(turned / STEP_DEGREES)
        if abs(turned - steps * STEP_DEGREES) > 5e-4 or steps not in steps_allowed(held):
            fail("%s: it turned %.6f degrees, one step is %.6f" % (what, turned, STEP_DEGREES),
                 ("after", image))


def test_a_moving_tap_is_one_step(demo, tap_tool):
    """Right with Ctrl and Shift held: every tap moves the figure by one
    update's 2 pixels."""
    image = demo.start()
    demo.key_down(*FAST)
    try:
        for hold in HOLDS_MS:
            before = min(x for x, _ in image.where(GREEN))
            held = demo.quick_tap(tap_tool, hold, "Right")
            what = "a tap of Right held %d ms (%d ms by the server) to move the figure" % (hold, held)
            image = after_tap(demo, lambda im, before=before: min(x for x, _ in im.where(GREEN)) != before,
                              what)
            moved = min(x for x, _ in image.where(GREEN)) - before
            if moved % 2 or moved // 2 not in steps_allowed(held):
                fail("%s: it moved %d px, one step is 2" % (what, moved), ("after", image))
    finally:
        demo.key_up(*FAST)


# A flood of keys the demo has no use for, tapped as fast as XTest takes them.
FLOOD = list("asdfghjk") * 8


@pytest.mark.parametrize("hold, before", [(0, []), (5, []), (0, FLOOD)],
                         ids=["0ms", "5ms", "0ms-after-a-flood"])
def test_esc_tap_ends_the_demo(demo, tap_tool, hold, before):
    demo.start()
    demo.quick_tap(tap_tool, hold, *before, "Escape")
    status = demo.wait_exit(timeout=SEEN)
    if status != 0 or demo.output():
        fail("after a tap of ESC: status %d, output %r; expected 0 and nothing"
             % (status, demo.output()))


def test_viewer_l_r_p_once_per_tap(xdisplay, start_demo, tool_path, tap_tool, tmp_path):
    live = launch(xdisplay, tool_path("velloran-live"), cwd=str(tmp_path))
    demo = live.demo
    live.first_frame()

    def settled(shows, what):
        demo.wait_for_screen(shows, what, timeout=SEEN)
        image = demo.wait_until_still(box=None)
        if not shows(image):
            fail("%s, then undone: the tap acted more than once" % what, ("settled", image))
        return image

    for n, hold in enumerate(HOLDS_MS):
        off = n % 2 == 0
        demo.quick_tap(tap_tool, hold, "l")
        settled(lambda im, off=off: live.status(im)[5] == off,
                "a tap of L held %d ms to turn the limit %s" % (hold, "off" if off else "on"))

    for hold in HOLDS_MS:
        demo.hold(FAST + ("Next",), 0.1)
        bent = demo.wait_until_still(box=None)
        if live.status(bent)[3] == 0:
            fail("Ctrl+Shift+PageDown held for 0.1 s did not bend the joint", ("held", bent))
        demo.quick_tap(tap_tool, hold, "r")
        settled(lambda im: live.status(im)[3] == 0, "a tap of R held %d ms to reset the figure" % hold)

    for n, hold in enumerate(HOLDS_MS, start=1):
        demo.quick_tap(tap_tool, hold, "p")
        name = "velloran-live-%03d.png" % n
        wait_until((tmp_path / name).exists, "a tap of P held %d ms to save %s" % (hold, name),
                   timeout=SEEN)
    demo.wait_until_still(box=None)
    saved = sorted(p.name for p in tmp_path.iterdir())
    if len(saved) != len(HOLDS_MS):
        fail("%d taps of P saved %r" % (len(HOLDS_MS), saved))
