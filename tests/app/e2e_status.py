"""The help screen and the status lines of the real demo, read back from the
window with the library's own 8x8 font."""

import time

from demo_harness import (ANGLE, BELOW_COUNT, BELOW_STATUS, BLACK, BONE, COUNT, GREEN,
                          HELP_HEADING, MAGENTA, SHOWN, SIDE, WINDOW_TITLE, fail,
                          is_help_screen, prompt_shown)


def test_help_screen_waits(demo):
    """The help screen shows its texts and waits for a key; modifiers alone do
    not end it, and its prompt blinks meanwhile."""
    help_screen = demo.open_help(mode="320x200")
    heading_x, heading_y, heading = HELP_HEADING
    for x, y, colour, text in [(108, 0, BLACK, WINDOW_TITLE),
                               (heading_x, heading_y, MAGENTA, heading),
                               (0, 144, GREEN, "Press ESC to quit")]:
        shown = demo.read_text(help_screen, x, y, colour, len(text))
        if shown != text:
            fail("help screen at (%d, %d) reads %r, expected %r" % (x, y, shown, text),
                 ("help", help_screen))

    # Modifier keys alone put nothing in the key buffer, so they do not end it.
    demo.tap("Shift_L", "Control_L")
    # For three seconds the help screen stays, while its prompt blinks on and off
    # (about 0.46 s each way).
    prompt_states = set()
    end = time.monotonic() + 3.0
    while time.monotonic() < end:
        shot = demo.screenshot()
        if not is_help_screen(shot):
            fail("the help screen went away without a key", ("shot", shot))
        prompt_states.add(prompt_shown(shot))
    if prompt_states != {True, False}:
        fail("in three seconds the prompt was never %s"
             % ("hidden" if True in prompt_states else "shown"), ("shot", shot))

    demo.tap("space")
    frame = demo.wait_for_frame()
    demo.check_status_labels(frame)


def test_values(demo):
    """The status values follow F1 and the number keys."""
    demo.start(mode="320x200")
    frame = demo.wait_for_status([None, "1", "1", "149.036240"], "the first frame")
    demo.check_status_labels(frame)
    if not demo.status(frame)[COUNT].isdigit():
        fail("the update count reads %r" % demo.status(frame)[COUNT], ("frame", frame))

    # F1: the start joint of bone 1, a chain end, which always holds 180.
    demo.tap("F1")
    demo.wait_for_status([None, "1", "0", "180.000000"], "F1")
    # Bone 2 at its start joint holds the same bend, seen from the other side.
    demo.tap("2")
    demo.wait_for_status([None, "2", "0", "-149.036240"], "holding 2")
    demo.tap("F1")
    demo.wait_for_status([None, "2", "1", None], "F1 again")


def test_automatic_control(demo):
    """F4 moves the figure and hides the bone and the angle; F4 again stops it."""
    demo.start(mode="640x480")
    start = demo.wait_for_status([None, "1", "1", "149.036240"], "the first frame")

    demo.tap("F4")
    moving = demo.wait_for_screen(lambda im: not im.same_as(start, BELOW_STATUS),
                                  "F4 to set the figure moving")
    values = demo.status(moving)
    if values[BONE] or values[ANGLE]:
        fail("with F4 on, the bone and angle should be left out; they read %r and %r"
             % (values[BONE], values[ANGLE]), ("moving", moving))
    if values[SIDE] != "1" or not values[COUNT].isdigit():
        fail("with F4 on, the count and the side should still show; the values read %r"
             % values, ("moving", moving))
    demo.check_status_labels(moving)

    demo.tap("F4")
    stopped = demo.wait_for_status([None, SHOWN, "1", SHOWN], "F4 again")
    values = demo.status(stopped)
    if values[BONE] not in ("1", "2", "3", "4"):
        fail("with F4 off again, the bone reads %r" % values[BONE], ("stopped", stopped))
    time.sleep(0.5)
    later = demo.screenshot()
    if not later.same_as(stopped, BELOW_COUNT):
        fail("with F4 off again the figure should stand still",
             ("stopped", stopped), ("later", later))


def test_update_count(demo):
    """The update count is 1 at 640x480."""
    demo.start(mode="640x480")
    counts = []
    for _ in range(10):
        time.sleep(1.0)
        counts.append(demo.status(demo.screenshot())[COUNT])
    if counts.count("1") < 9:
        fail("one update per frame expected at 70 Hz; ten frames a second apart "
             "showed counts %r" % counts, ("last", demo.screenshot()))
