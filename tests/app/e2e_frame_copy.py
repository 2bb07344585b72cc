"""The window against the demo's own drawing. The demo is driven through keys
whose end state does not depend on timing (selections, F1 to F3, turns held
until the joint limit stops them); after each step its window must hold,
pixel for pixel, the frame that tests/tools/draw_frame draws for the same
keys with the demo's own code.

The frame copy sends only what differs from what the screen holds, so a
change it leaves out in one frame is sent with the next: a settled state
alone would hide such a fault. While a turn is under way, therefore, every
screenshot is checked too, against the frame after as many steps as the
angle it shows."""

import os
import subprocess
import time

import pytest
from PIL import Image as PilImage

from demo_harness import ANGLE, COLOURS, COUNT, HarnessError, Image, fail, wait_until

MODE = "640x480"
UNDRAWN = (1, 2, 3)       # the window never shows this: an index the demo must not draw
TAP_WAIT = 5.0            # seconds a tapped key may take to show
TAPS = 3                  # taps of a key that was not seen before giving up
TURN_DEADLINE = 120.0     # a turn to the limit is about 1,300 updates, 19 s at 70 a second
# During a turn: screenshots that may fail in a row (one may catch the X
# server between two rectangles of a frame), and that must pass in all.
MISSES_IN_A_ROW = 3
TURN_SHOTS = 10

# (what the step does, its keys, whether they are held until the turn stops)
STEPS = [
    ("bone 2 selected", ["2"], False),
    ("its front joint chosen", ["F1"], False),
    ("PageDown held until the joint limit stops the turn", ["Next"], True),
    ("bones hidden", ["F2"], False),
    ("ribs hidden", ["F3"], False),
    ("bone 3 and its back joint", ["3", "F1"], False),
    ("PageUp held until the joint limit stops the turn", ["Prior"], True),
    ("bones and ribs back", ["F2", "F3"], False),
]


class FrameTool:
    """draw_frame, with the window's palette."""

    def __init__(self, path, workdir):
        self.path, self.workdir = path, workdir
        self.width, self.height = MODE.split("x")
        self.palette = bytes(c for i in range(256) for c in COLOURS.get(i, UNDRAWN))
        self.cache = {}

    def frame(self, keys, count):
        """The frame after keys, with count as its update count."""
        if (tuple(keys), count) in self.cache:
            return self.cache[(tuple(keys), count)]
        path = os.path.join(self.workdir, "frame.pgm")
        subprocess.run([self.path, self.width, self.height, str(count), path, *keys], check=True)
        with PilImage.open(path) as indices:
            pil = PilImage.frombytes("P", indices.size, indices.tobytes())
        pil.putpalette(self.palette)
        image = Image(pil)
        # Frames of a turn under way are each wanted once or twice.
        if not any("*" in k for k in keys):
            self.cache[(tuple(keys), count)] = image
        return image

    def turn(self, keys, key):
        """{angle as the status line prints it: steps taken} for key held
        until the limit after keys, and the steps at the limit."""
        path = os.path.join(self.workdir, "turn.pgm")
        out = subprocess.run([self.path, "--trace", self.width, self.height, "0", path, *keys, key],
                             check=True, capture_output=True, text=True).stdout
        steps = {}
        for line in out.split("\n"):
            if line:
                n, angle = line.split()
                steps.setdefault("%f" % float(angle), int(n))
        return steps, max(steps.values())


@pytest.fixture
def tool(tool_path, tmp_path):
    return FrameTool(tool_path("draw_frame"), str(tmp_path))


def shows(demo, tool, keys, shot):
    """Whether the screenshot is the frame for keys, with the update count
    it shows itself (which depends on timing, as nothing else here does)."""
    count = demo.status(shot)[COUNT]
    return count.isdigit() and shot.same_as(tool.frame(keys, int(count)))


def expected_for(demo, tool, keys, shot):
    count = demo.status(shot)[COUNT]
    return tool.frame(keys, int(count) if count.isdigit() else 1)


def wait_for_state(demo, tool, keys, what, timeout):
    """Waits until the window shows the frame for keys; fails with both
    pictures if it never does."""
    last = []

    def look():
        last[:] = [demo.screenshot()]
        return shows(demo, tool, keys, last[0])
    try:
        wait_until(look, what, timeout, interval=0.1)
    except HarnessError as error:
        fail("%s: the window is not the demo's own frame (%s)" % (what, error),
             ("window", last[0]), ("expected", expected_for(demo, tool, keys, last[0])))


def tap_until_seen(demo, tool, done, key, what):
    """Taps key; taps again if the window still shows the state before it,
    since under Xvfb a press can be missed."""
    for _ in range(TAPS - 1):
        demo.tap(key)
        try:
            wait_for_state(demo, tool, done + [key], what, TAP_WAIT)
            return
        except HarnessError:
            if not shows(demo, tool, done, demo.screenshot()):
                raise
    demo.tap(key)
    wait_for_state(demo, tool, done + [key], what, TAP_WAIT)


def follow_turn(demo, tool, done, key, what):
    """Holds key until the joint limit stops the turn, checking every
    screenshot on the way against the frame after the steps its angle shows."""
    steps, at_limit = tool.turn(done, key)
    passed, missed, end = 0, [], time.monotonic() + TURN_DEADLINE
    demo.key_down(key)
    try:
        while True:
            shot = demo.screenshot()
            n = steps.get(demo.status(shot)[ANGLE])
            keys = done + ["%s*%d" % (key, n if n is not None else 0)]
            if n is not None and shows(demo, tool, keys, shot):
                passed, missed = passed + 1, []
                if n == at_limit:
                    break
            else:
                missed.append((shot, keys))
                if len(missed) == MISSES_IN_A_ROW:
                    shot, keys = missed[-1]
                    fail("%s: %d screenshots in a row are no frame of the turn (angle %r)"
                         % (what, len(missed), demo.status(shot)[ANGLE]),
                         ("window", shot), ("expected", expected_for(demo, tool, keys, shot)))
            if time.monotonic() > end:
                fail("%s: the limit was not reached in %.0f s" % (what, TURN_DEADLINE),
                     ("window", shot))
    finally:
        demo.key_up(key)
    if passed < TURN_SHOTS:
        fail("%s: only %d screenshots taken during the turn" % (what, passed))


def test_window_equals_the_demos_own_frame(demo, tool):
    demo.start(mode=MODE)
    done = []
    wait_for_state(demo, tool, done, "the first frames", TAP_WAIT)
    for what, keys, held in STEPS:
        for key in keys:
            if held:
                follow_turn(demo, tool, done, key, what)
                done.append(key)
                wait_for_state(demo, tool, done, what + ", key released", TAP_WAIT)
            else:
                tap_until_seen(demo, tool, done, key, what)
                done.append(key)
