"""Start-up and ending of the real demo: the first frame's bones, the window,
every way the program ends and the messages of a failed start-up."""

import re

import pytest

from demo_harness import BELOW_STATUS, GREEN, RED, WINDOW_TITLE, fail

# The initial figure in a 320x200 window: the first bone is selected (green),
# the other three are red.
FIRST_BONE = ((94, 58), (144, 109))
OTHER_BONES = [((144, 109), (212, 126)), ((212, 126), (245, 109)), ((245, 109), (262, 75))]


def distance_to_segment(p, segment):
    (x0, y0), (x1, y1) = segment
    dx, dy = x1 - x0, y1 - y0
    t = ((p[0] - x0) * dx + (p[1] - y0) * dy) / float(dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return ((p[0] - x0 - t * dx) ** 2 + (p[1] - y0 - t * dy) ** 2) ** 0.5


def line_cells(segment):
    """The ideal pixels of a segment, one per step along its longer axis."""
    (x0, y0), (x1, y1) = segment
    n = max(abs(x1 - x0), abs(y1 - y0))
    return [(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n)) for i in range(n + 1)]


def coverage(pixels, segment):
    """Share of the segment's ideal pixels that have a drawn pixel within 1 px.
    The skin is drawn over the bones, so a bone is never fully visible."""
    drawn = set(pixels)
    cells = line_cells(segment)
    hit = sum(1 for (x, y) in cells
              if any((x + i, y + j) in drawn for i in (-1, 0, 1) for j in (-1, 0, 1)))
    return hit / float(len(cells))


def check_bone_pixels(image, colour_name, pixels, segments):
    # A drawn line strays at most half a pixel from the ideal one; a view off
    # by one pixel (rounding instead of truncating) goes further.
    stray = [p for p in pixels if min(distance_to_segment(p, s) for s in segments) > 0.6]
    if stray:
        fail("%d %s pixels lie off the bones %s, e.g. %s"
             % (len(stray), colour_name, segments, stray[:5]), ("bones-" + colour_name, image))
    for segment in segments:
        share = coverage(pixels, segment)
        if share < 0.9:
            fail("the %s bone %s shows along only %.0f%% of its length"
                 % (colour_name, segment, 100 * share), ("bones-" + colour_name, image))


def test_first_frame(demo):
    """The first frame shows the four bones at their pixels."""
    image = demo.start(mode="320x200")
    if demo.title() != WINDOW_TITLE:
        fail("window title %r, expected %r" % (demo.title(), WINDOW_TITLE))
    if (image.width, image.height) != (320, 200):
        fail("window is %dx%d, expected 320x200" % (image.width, image.height))
    check_bone_pixels(image, "green", image.where(GREEN), [FIRST_BONE])
    check_bone_pixels(image, "red", image.where(RED, BELOW_STATUS), OTHER_BONES)


# -- ending -------------------------------------------------------------------

ENDINGS = [
    ("demo", "held ESC"),
    ("demo", "close button"),
    ("help", "held ESC"),       # the key that leaves the help screen is still held
    ("help", "close button"),
]


@pytest.mark.parametrize("where, how", ENDINGS, ids=["-".join(e) for e in ENDINGS])
def test_ending(start_demo, where, how):
    """Held ESC or the close button, on the demo's or the help screen, ends the
    demo with status 0 and nothing printed."""
    demo = start_demo(split_stderr=True)
    if where == "demo":
        demo.start(mode="320x200")
    else:
        demo.open_help(mode="320x200")
    if how == "close button":
        demo.close_button()
    else:
        demo.key_down("Escape")
    try:
        status = demo.wait_exit()
    finally:
        demo.xdisplay.x(["xdotool", "keyup", "Escape"], check=False)
    if status != 0:
        fail("%s on the %s screen: exit status %s, expected 0; output %r"
             % (how, where, status, demo.output()))
    if demo.output():
        fail("%s on the %s screen printed %r, expected nothing" % (how, where, demo.output()))


# -- failed start-up ------------------------------------------------------------

def expect_failure(demo, pattern, what):
    status = demo.wait_exit()
    out = demo.output()
    if status != 1:
        fail("%s: exit status %s (negative means a signal), expected 1; output %r"
             % (what, status, out))
    if not re.fullmatch(pattern, out):
        fail("%s: printed %r, expected it to match %r" % (what, out, pattern))


NOT_SELECTED = r"Graphics mode not selected\n\n"
MODE_FAILED = r"Error setting graphics mode\n[^\n]*\S[^\n]*\n\n"


@pytest.mark.parametrize("how", ["Escape", "close button"])
def test_cancel_dialog(start_demo, how):
    """Cancelling the mode dialog ends with status 1 and its message."""
    demo = start_demo(split_stderr=True)
    demo.wait_for_dialog()
    if how == "Escape":
        demo.tap("Escape")
    else:
        demo.close_button()
    expect_failure(demo, NOT_SELECTED, "dialog cancelled by " + how)


def test_mode_cannot_be_set(start_demo):
    """A mode that cannot be set ends with status 1 and the library's reason."""
    # Xvfb has no DGA extension, so the dialog's DGA driver always fails.
    demo = start_demo(split_stderr=True)
    demo.choose_mode(driver="DGA 2.0", mode="320x200")
    expect_failure(demo, MODE_FAILED, "DGA mode on a display without DGA")


def test_no_display(xdisplay, start_demo):
    """Without a display start-up fails the way a mode that cannot be set does."""
    env = {k: v for k, v in xdisplay.env.items() if k != "DISPLAY"}
    demo = start_demo(env=env, split_stderr=True)
    expect_failure(demo, MODE_FAILED, "no DISPLAY")

