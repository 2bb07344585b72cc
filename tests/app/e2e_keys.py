"""Keys of the real demo: the drawing toggles, moving the figure with every
twin of the arrow and Ctrl keys, and the joint limit under a held PageDown."""

import time

import pytest

from demo_harness import BELOW_COUNT, BELOW_STATUS, BLUE, GREEN, MAGENTA, RED, fail, wait_until


def test_ribs_toggle(demo):
    """F3 hides the ribs once per press and brings them back."""
    start = demo.start()
    if start.count(BLUE) == 0 or start.count(MAGENTA, BELOW_STATUS) == 0:
        fail("the first frame should show blue ribs and the magenta outline", ("start", start))
    outline = start.count(MAGENTA, BELOW_STATUS)

    # Held for a second, F3 still flips once: the ribs stay off while it is down.
    demo.key_down("F3")
    try:
        off = demo.wait_for_screen(lambda im: im.count(BLUE) == 0, "F3 to hide the ribs")
        end = time.monotonic() + 1.0
        while time.monotonic() < end:
            shot = demo.screenshot()
            if shot.count(BLUE):
                fail("the ribs came back while F3 was still held", ("held", shot))
    finally:
        demo.key_up("F3")
    if abs(off.count(MAGENTA, BELOW_STATUS) - outline) > outline // 5:
        fail("hiding the ribs should leave the outline: %d magenta pixels, %d before"
             % (off.count(MAGENTA, BELOW_STATUS), outline), ("start", start), ("off", off))

    demo.tap("F3")
    demo.wait_for_screen(lambda im: im.count(BLUE) > 0, "F3 to bring the ribs back")
    back = demo.wait_until_still(BELOW_COUNT)
    if not back.same_as(start, BELOW_COUNT):
        fail("after F3 twice the frame should be the first one again",
             ("start", start), ("back", back))


def test_bones_toggle(demo):
    """F2 hides the bones and brings them back."""
    start = demo.start()
    demo.tap("F2")
    demo.wait_for_screen(lambda im: im.count(GREEN) == 0, "F2 to hide the bones")
    off = demo.wait_until_still(BELOW_COUNT)
    if off.count(GREEN) or off.count(RED, BELOW_STATUS):
        fail("with F2 no bone line should remain: %d green, %d red below the status lines"
             % (off.count(GREEN), off.count(RED, BELOW_STATUS)), ("off", off))
    if off.count(BLUE) == 0 or off.count(MAGENTA, BELOW_STATUS) == 0:
        fail("hiding the bones should leave the skin", ("off", off))
    demo.tap("F2")
    demo.wait_for_screen(lambda im: im.count(GREEN) > 0, "F2 to bring the bones back")
    back = demo.wait_until_still(BELOW_COUNT)
    if not back.same_as(start, BELOW_COUNT):
        fail("after F2 twice the frame should be the first one again",
             ("start", start), ("back", back))


# -- moving the figure ----------------------------------------------------------

# (modifiers, key to the right, key to the left). Ctrl and Shift together make
# a step of 1.0: 2 px of movement per update, and 1.40625 degrees of turn when
# PageDown or PageUp is held with it. Holding both, the turn at the status
# line counts the updates, and the green bone, which the turn about its end
# joint leaves in place, shows the movement. The X11 driver reports Right Ctrl
# as both Ctrl keys, so its rows check the key end to end.
MOVES = [
    (("Control_L", "Shift_L"), ("Right", "Left")),
    (("Control_R", "Shift_R"), ("Right", "Left")),        # the right-hand twins
    (("Control_L", "Shift_L"), ("KP_Right", "KP_Left")),  # keypad, Num Lock off
    # xdotool switches Num Lock on to type these; the same keypad keys arrive.
    (("Control_R", "Shift_L"), ("KP_6", "KP_4")),
]
MIN_MOVE = 16
CENTRE_X = 120        # of the green bone's left end; 94 at start in a 320x200 window
DEGREES_PER_STEP = 1.40625


def left_edge(pixels):
    return min(x for x, _ in pixels)


def shift_between(before, after):
    """The (dx, dy) that carries one set of pixels onto the other, or None."""
    if not before or len(before) != len(after):
        return None
    dx = left_edge(after) - left_edge(before)
    dy = min(y for _, y in after) - min(y for _, y in before)
    return (dx, dy) if {(x + dx, y + dy) for x, y in before} == set(after) else None


def move_and_check(demo, modifiers, arrow, sign):
    """Holds the arrow, with PageDown (right) or PageUp (left), until the green
    bone has moved MIN_MOVE px (sign: +1 right, -1 left); then checks the move
    against the number of updates the turn shows."""
    page = "Next" if sign > 0 else "Prior"
    name = "+".join(modifiers + (arrow, page))
    before = demo.wait_until_still(BELOW_COUNT)
    start = before.where(GREEN)

    def far_enough():
        now = demo.screenshot().where(GREEN)
        return now and (left_edge(now) - left_edge(start)) * sign >= MIN_MOVE

    demo.key_down(*modifiers)
    try:
        # One xdotool call for the pair, so that both go down at about the same
        # update; a busy machine may still put an update or two between them.
        demo.xdisplay.x(["xdotool", "keydown", "--delay", "0", arrow, page])
        try:
            wait_until(far_enough, "%s to move the green bone" % name)
        finally:
            demo.xdisplay.x(["xdotool", "keyup", "--delay", "0", page, arrow], check=False)
    finally:
        demo.key_up(*modifiers)
    after = demo.wait_until_still(BELOW_COUNT)
    shift = shift_between(start, after.where(GREEN))
    if shift is None:
        fail("%s: the green bone changed shape, expected it carried whole" % name,
             ("before", before), ("after", after))
    turn = (demo.angle(after) - demo.angle(before) + 180) % 360 - 180
    updates = round(turn * sign / DEGREES_PER_STEP)
    dx, dy = shift
    if dy or dx % 2 or updates < 4 or abs(dx * sign / 2 - updates) > 2:
        fail("%s: the joint turned %.5f degrees, %d updates of 1.40625, so the green "
             "bone should have moved by an even %d px (give or take 4) %s; it moved %s"
             % (name, turn, updates, 2 * updates, "right" if sign > 0 else "left", shift),
             ("before", before), ("after", after))


@pytest.mark.parametrize("modifiers, keys", MOVES,
                         ids=["+".join(mods + keys) for mods, keys in MOVES])
def test_moves(demo, modifiers, keys):
    """The arrows and their twins, with Ctrl+Shift, move the figure 2 px per update."""
    demo.start()
    # Ribs start at the bone axis and turn with the joint: off, they leave the
    # green bone's pixels alone.
    demo.tap("F3")
    first = demo.wait_for_screen(lambda im: im.count(BLUE) == 0, "F3 to hide the ribs")
    # Both ways, the first towards the middle, so that the bone stays on screen.
    right, left = keys
    order = [(right, 1), (left, -1)]
    if left_edge(first.where(GREEN)) > CENTRE_X:
        order.reverse()
    for key, sign in order:
        move_and_check(demo, modifiers, key, sign)


# -- the joint limit ------------------------------------------------------------

def test_joint_limit(demo):
    """Held PageDown bends the chain up to the joint limit and no further."""
    start = demo.start()
    demo.key_down("Control_L", "Shift_L", "Next")
    try:
        # About 111 updates of 1.40625 degrees reach the limit: 1.6 s at 70 Hz.
        # Every update on the way changes the picture, so a still one is the limit.
        def bent_and_still():
            shot = demo.wait_until_still(BELOW_COUNT, gap=0.3,
                                         what="the limit to stop the held PageDown")
            return None if shot.same_as(start, BELOW_COUNT) else shot
        first = wait_until(bent_and_still, "PageDown to bend the chain to its limit")
        time.sleep(0.3)
        second = demo.screenshot()
    finally:
        demo.key_up("Control_L", "Shift_L", "Next")
    if not second.same_as(first, BELOW_COUNT):
        fail("at the limit the picture should stay still while PageDown is held",
             ("first", first), ("second", second))
    value = demo.angle(second)
    # The joint swings through 180 and is stopped by the first step that takes
    # its size below 56 degrees: at about -54.87.
    if not -56.0 < value < -54.0:
        fail("the chain stopped at %.6f degrees, expected between -56 and -54" % value,
             ("held", second))

