"""The help screen and the status lines of the real demo, read back from the
window with the library's own 8x8 font."""

import time

from demo_harness import BLACK, GREEN, MAGENTA, RED, HarnessError, run_tests, save_evidence

LABELS = [  # (y, label, x of its value)
    (0, "Vertical retraces since last update: ", 296),
    (14, "Selected bone: ", 120),
    (28, "Connected bone to rotate: ", 208),
    (42, "Angle between two bones: ", 200),
]
COUNT, BONE, SIDE, ANGLE = range(4)
BELOW_COUNT = (0, 8, 640, 480)   # all but the update count, which may change on its own
FIGURE = (0, 56, 640, 480)       # below the status lines
SHOWN = object()                 # in a wanted list: any value, but not left out
PROMPT_ROWS = (0, 152, 320, 160)


def fail(message, *shots):
    saved = ["%s: %s" % (label, save_evidence(image, label)) for label, image in shots]
    raise HarnessError(message + ("; saved " + ", ".join(saved) if saved else ""))


def read_status(xdisplay, image):
    """The four values as the window shows them, '' where a value is left out."""
    return [xdisplay.glyphs.read(image, x, y, MAGENTA, 12).strip() for y, _, x in LABELS]


def check_labels(xdisplay, image):
    for y, label, x in LABELS:
        shown = xdisplay.glyphs.read(image, 0, y, RED, len(label))
        if shown != label:
            fail("status line at y %d reads %r, expected %r" % (y, shown, label),
                 ("frame", image))


def wait_for_values(xdisplay, demo, want, what):
    """Waits for a frame whose values match want (None: anything, SHOWN: any
    value that is there)."""
    seen = []

    def match(image):
        values = read_status(xdisplay, image)
        seen[:] = [values]
        return all(w is None or w == v or (w is SHOWN and v) for w, v in zip(want, values))
    try:
        return demo.wait_for_screen(match, what, timeout=15)
    except HarnessError:
        if not (seen and demo.running()):
            raise
        fail("%s: the status values read %r, expected %r" % (
            what, seen[0], ["(shown)" if w is SHOWN else w for w in want]),
             ("frame", demo.screenshot()))


def is_help(image):
    return (image.count(BLACK, (0, 0, image.width, 8)) > 40
            and image.count(MAGENTA, (0, 16, 128, 24)) > 40
            and image.count(RED, (0, 0, image.width, 8)) == 0)


def test_help_screen_waits(xdisplay):
    demo = xdisplay.start_demo()
    demo.choose_mode(mode="320x200")
    demo.wait_for_size(320, 200)
    help_screen = demo.wait_for_help_screen()
    for x, y, colour, text in [(108, 0, BLACK, "Velloran Demo"),
                               (0, 16, MAGENTA, "During the demo:"),
                               (0, 144, GREEN, "Press ESC to quit")]:
        shown = xdisplay.glyphs.read(help_screen, x, y, colour, len(text))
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
        if not is_help(shot):
            fail("the help screen went away without a key", ("shot", shot))
        prompt_states.add(shot.count(BLACK, PROMPT_ROWS) > 0)
    if prompt_states != {True, False}:
        fail("in three seconds the prompt was never %s"
             % ("hidden" if True in prompt_states else "shown"), ("shot", shot))

    demo.tap("space")
    frame = demo.wait_for_frame()
    check_labels(xdisplay, frame)


def test_values(xdisplay):
    demo = xdisplay.start_demo()
    demo.start(mode="320x200")
    frame = wait_for_values(xdisplay, demo, [None, "1", "1", "149.036240"], "the first frame")
    check_labels(xdisplay, frame)
    if not read_status(xdisplay, frame)[COUNT].isdigit():
        fail("the update count reads %r" % read_status(xdisplay, frame)[COUNT], ("frame", frame))

    # F1: the start joint of bone 1, a chain end, which always holds 180.
    demo.tap("F1")
    wait_for_values(xdisplay, demo, [None, "1", "0", "180.000000"], "F1")
    # Bone 2 at its start joint holds the same bend, seen from the other side.
    demo.tap("2")
    wait_for_values(xdisplay, demo, [None, "2", "0", "-149.036240"], "holding 2")
    demo.tap("F1")
    wait_for_values(xdisplay, demo, [None, "2", "1", None], "F1 again")


def test_automatic_control(xdisplay):
    demo = xdisplay.start_demo()
    demo.start(mode="640x480")
    start = wait_for_values(xdisplay, demo, [None, "1", "1", "149.036240"], "the first frame")

    demo.tap("F4")
    moving = demo.wait_for_screen(lambda im: not im.same_as(start, FIGURE),
                                  "F4 to set the figure moving")
    values = read_status(xdisplay, moving)
    if values[BONE] or values[ANGLE]:
        fail("with F4 on, the bone and angle should be left out; they read %r and %r"
             % (values[BONE], values[ANGLE]), ("moving", moving))
    if values[SIDE] != "1" or not values[COUNT].isdigit():
        fail("with F4 on, the count and the side should still show; the values read %r"
             % values, ("moving", moving))
    check_labels(xdisplay, moving)

    demo.tap("F4")
    stopped = wait_for_values(xdisplay, demo, [None, SHOWN, "1", SHOWN], "F4 again")
    values = read_status(xdisplay, stopped)
    if values[BONE] not in ("1", "2", "3", "4"):
        fail("with F4 off again, the bone reads %r" % values[BONE], ("stopped", stopped))
    time.sleep(0.5)
    later = demo.screenshot()
    if not later.same_as(stopped, BELOW_COUNT):
        fail("with F4 off again the figure should stand still",
             ("stopped", stopped), ("later", later))


def test_update_count(xdisplay):
    demo = xdisplay.start_demo()
    demo.start(mode="640x480")
    counts = []
    for _ in range(10):
        time.sleep(1.0)
        counts.append(read_status(xdisplay, demo.screenshot())[COUNT])
    if counts.count("1") < 9:
        fail("one update per frame expected at 70 Hz; ten frames a second apart "
             "showed counts %r" % counts, ("last", demo.screenshot()))


run_tests([
    ("the help screen waits for a key", test_help_screen_waits),
    ("status values follow F1 and the number keys", test_values),
    ("F4 moves the figure and hides the bone and angle", test_automatic_control),
    ("the update count is 1 at 640x480", test_update_count),
])
