"""The help screen and the status lines of the real demo, read back from the
window with the library's own 8x8 font, and the frames and updates a second,
counted in the process by the bench's probe."""

import time

from demo_harness import (ANGLE, BELOW_COUNT, BELOW_STATUS, BLACK, BONE, COUNT, GREEN,
                          HELP_HEADING, MAGENTA, SHOWN, SIDE, WINDOW_TITLE, fail,
                          is_help_screen, prompt_shown, wait_until)
from frame_probe_log import ProbeLog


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


# The frame rate and the update count: the demo's own timer must tick with
# the library's 70 Hz counter. This copy of the rate is the independent check.
TICKS_PER_SECOND = 70
PACED_PASSES = 400      # about 5.7 s of passes
PACE_TOLERANCE = 0.02   # of the rate, and of the passes that may miss a tick
PACED_WINDOWS = 5       # windows of passes, one after another, of which one must keep the pace


def pace_fault(passes):
    """What is wrong with the pace of these passes, or None."""
    rate = (len(passes) - 1) / (passes[-1].t - passes[0].t)
    counts = [p.updates for p in passes]
    spread = {c: counts.count(c) for c in sorted(set(counts))}
    if abs(rate - TICKS_PER_SECOND) > PACE_TOLERANCE * TICKS_PER_SECOND:
        return ("%.2f frames a second, expected %d within %.0f%% (update counts %r)"
                % (rate, TICKS_PER_SECOND, 100 * PACE_TOLERANCE, spread))
    other = len(passes) - spread.get(1, 0)
    if other > PACE_TOLERANCE * len(passes):
        return ("%d of %d passes ran other than one update (update counts %r), expected one each, "
                "save a late pass or two" % (other, len(passes), spread))
    return None


def test_seventy_frames_a_second_each_with_one_update(start_demo, tool_path, tmp_path):
    """Counted in the process over a few hundred passes: 70 frames a second,
    each with one update. A timer at 60 Hz gives 60 frames a second, about one
    in six of them with two updates. A machine loaded by other work may hold
    the demo back for a while: the passes are judged in windows one after
    another, and one window that keeps the pace is enough, where a wrong
    timer misses it in every one."""
    log = ProbeLog(str(tmp_path / "passes.txt"))
    demo = start_demo(extra_env={"LD_PRELOAD": tool_path("frame_probe"),
                                 "FRAME_PROBE_OUT": log.path})
    demo.start(mode="640x480")
    # The passes from the one after the first frame shows on.
    first = len(log.frames()) + 1
    faults = []
    for window in range(PACED_WINDOWS):
        start = first + window * PACED_PASSES

        def enough():
            demo.check_running("%d passes" % PACED_PASSES)
            frames = log.frames()
            if len(frames) < start + PACED_PASSES:
                return None
            return frames[start:start + PACED_PASSES]
        passes = wait_until(enough, "%d passes of the main loop" % PACED_PASSES)
        fault = pace_fault(passes)
        if fault is None:
            break
        faults.append(fault)
    else:
        fail("in each of %d windows of %d passes: %s" % (PACED_WINDOWS, PACED_PASSES, "; ".join(faults)))
    if demo.quit() != 0:
        fail("with the probe the demo should end with status 0")
