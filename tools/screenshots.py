"""Takes the README's pictures from the real demo on a private Xvfb display:
docs/help-screen.png, the help screen, and docs/bent-figure.png, the figure
bent at two joints with its ribs showing, both in a 640x480 window.

    python3 tools/screenshots.py --build build
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from demo_harness import BLACK, BLUE, MAGENTA, XDisplay, HarnessError, wait_until  # noqa: E402

MODE = "640x480"
PROMPT_ROWS = (0, 152, 640, 160)


def angle(xdisplay, image):
    text = xdisplay.glyphs.read(image, 200, 42, MAGENTA, 12).strip()
    try:
        return float(text)
    except ValueError:
        return None


def bend(xdisplay, demo, bone, keys, past):
    """Selects a bone, then holds keys until past(angle at its end joint) holds."""
    def bent():
        value = angle(xdisplay, demo.screenshot())
        return value is not None and past(value)

    demo.tap(bone)
    demo.wait_for_screen(
        lambda im: xdisplay.glyphs.read(im, 120, 14, MAGENTA, 1) == bone, "bone %s" % bone)
    demo.key_down(*keys)
    try:
        wait_until(bent, "bone %s to bend" % bone)
    finally:
        demo.key_up(*keys)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the CMake build directory")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"))
    args = parser.parse_args()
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
        demo.choose_mode(mode=MODE)
        demo.wait_for_size(*(int(v) for v in MODE.split("x")))
        demo.wait_for_help_screen()
        # The prompt blinks; take it while it shows.
        shot = demo.wait_for_screen(lambda im: im.count(BLACK, PROMPT_ROWS) > 0,
                                    "the help screen with its prompt")
        path = os.path.join(args.out, "help-screen.png")
        shot.save_png(path)
        print("wrote " + path)

        # Leave the help screen, then fold the first joint past a right angle,
        # where the inner skin shrinks, and bend the last joint the other way
        # (Ctrl: about 49 degrees a second).
        demo.tap("space")
        demo.wait_for_frame()
        bend(xdisplay, demo, "1", ("Control_L", "Prior"), lambda a: a < 105)
        bend(xdisplay, demo, "3", ("Control_L", "Next"), lambda a: -160 < a < 0)
        demo.tap("1")
        demo.hold(["Control_L", "Down"], 0.6)   # 1 px per update: away from the text
        shot = demo.wait_until_still((0, 8, 640, 480))
        if shot.count(BLUE) == 0:
            raise HarnessError("the ribs should show in the bent figure")
        path = os.path.join(args.out, "bent-figure.png")
        shot.save_png(path)
        print("wrote " + path)
        demo.quit()


if __name__ == "__main__":
    main()
