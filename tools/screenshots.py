"""Takes the README's pictures from the real programs on a private Xvfb display:
docs/help-screen.png, the help screen, and docs/bent-figure.png, the figure
bent at two joints with its ribs showing, both in a 640x480 window; and
docs/live.png, the live viewer in its 1280x720 window with the first joint
turned clockwise to the limit.

    /usr/bin/python3 tools/screenshots.py --build build
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from demo_harness import (ANGLE, BELOW_COUNT, BLUE, BONE, HarnessError,  # noqa: E402
                          XDisplay, fail, prompt_shown, wait_until)
from live_harness import FAST, ORANGE, start_live  # noqa: E402

MODE = "640x480"


def bend(demo, bone, keys, past):
    """Selects a bone, then holds keys until past(angle at its end joint) holds."""
    def bent():
        text = demo.status(demo.screenshot())[ANGLE]
        try:
            return past(float(text))
        except ValueError:
            return False

    demo.tap(bone)
    demo.wait_for_screen(lambda im: demo.status(im)[BONE] == bone, "bone %s" % bone)
    demo.key_down(*keys)
    try:
        wait_until(bent, "bone %s to bend" % bone)
    finally:
        demo.key_up(*keys)


def take_live(xdisplay, program, out):
    """The viewer turned to the limit: the turn stops there, so the picture is
    the same however long the keys are held."""
    live = start_live(xdisplay, program)
    live.first_frame()
    live.hold_until(FAST + ("Next",), live.at_limit, "the joint at its limit")
    shot = live.demo.wait_until_still(box=None)
    if shot.count(ORANGE) == 0:
        fail("a crossing should be marked at the limit", ("live", shot))
    path = os.path.join(out, "live.png")
    shot.save_png(path)
    print("wrote " + path)
    live.demo.quit()


def take(args):
    build = os.path.abspath(args.build)
    tools = {"demo": os.path.join(build, "velloran-demo"),
             "close_tool": os.path.join(build, "tests", "x_close_window"),
             "glyph_tool": os.path.join(build, "tests", "font_glyphs")}
    for path in tools.values():
        if not os.access(path, os.X_OK):
            sys.exit("%s is missing: build first (make build)" % path)
    os.makedirs(args.out, exist_ok=True)

    with XDisplay(**tools) as xdisplay:
        demo = xdisplay.start_demo()
        demo.open_help(mode=MODE)
        # The prompt blinks; take it while it shows.
        shot = demo.wait_for_screen(prompt_shown, "the help screen with its prompt")
        path = os.path.join(args.out, "help-screen.png")
        shot.save_png(path)
        print("wrote " + path)

        # Leave the help screen, then fold the first joint past a right angle,
        # where the inner skin shrinks, and bend the last joint the other way
        # (Ctrl: about 49 degrees a second).
        demo.leave_help()
        bend(demo, "1", ("Control_L", "Prior"), lambda a: a < 105)
        bend(demo, "3", ("Control_L", "Next"), lambda a: -160 < a < 0)
        demo.tap("1")
        demo.hold(["Control_L", "Down"], 0.6)   # 1 px per update: away from the text
        shot = demo.wait_until_still(BELOW_COUNT)
        if shot.count(BLUE) == 0:
            fail("the ribs should show in the bent figure", ("bent", shot))
        path = os.path.join(args.out, "bent-figure.png")
        shot.save_png(path)
        print("wrote " + path)
        demo.quit()
        take_live(xdisplay, os.path.join(build, "velloran-live"), args.out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the CMake build directory")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"))
    try:
        take(parser.parse_args())
    except HarnessError as error:
        sys.exit("screenshots: %s" % error)


if __name__ == "__main__":
    main()
