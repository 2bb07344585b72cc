"""Takes the pictures of the README and docs/ from the real programs on a
private Xvfb display: docs/help-screen.png, the demo's help screen, and
docs/bent-figure.png, the figure bent at two joints with its ribs showing,
both in a 640x480 window; and docs/live.png, the live viewer in its 1280x720
window with the first joint turned clockwise to the limit, then
docs/live-mesh.png, the same with the distortion fill (M).

    /usr/bin/python3 tools/screenshots.py --build build [--out docs]

Every run writes the same bytes: the demo's bends are made by a counted
number of turns (the demo runs with tests/tools/hold_probe preloaded, which
holds the turn keys for exactly that many updates), the viewer's turn ends
where the joint limit stops it, never by holding a key for a time; and the
pictures are saved as 4-bit indexed PNGs with a fixed palette.

Each program's pictures come from one function in SHOTS, which takes the
display, the build folder and the output folder and returns the files it
wrote.
"""

import argparse
import os
import re
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from demo_harness import (ANGLE, BELOW_COUNT, BLUE, BONE, COUNT, HarnessError,  # noqa: E402
                          XDisplay, fail, prompt_shown, wait_until)
from live_harness import FAST, ORANGE, start_live  # noqa: E402

MODE = "640x480"

# The library's key codes, from its own header, for the probe's commands.
ALLEGRO_KEYBOARD_H = "/usr/include/allegro/keyboard.h"

# The bent figure: for each bend, the bone (its number key), the turn key
# and the number of Ctrl turns (0.7 degrees each). Bone 1's end joint folds
# from 149 to 104 degrees, past a right angle, where the inner skin shrinks;
# bone 3's turns the other way, through 180, to -157 degrees. Bone 1 is
# selected again at the end.
BENDS = [("1", "KEY_PGUP", 64), ("3", "KEY_PGDN", 85)]
LAST_SELECTED = "1"


def allegro_key_codes(names):
    """The library's codes for the key names, read from its header."""
    with open(ALLEGRO_KEYBOARD_H) as f:
        text = f.read()
    codes = {}
    for name in names:
        found = re.search(r"__allegro_%s\s*=\s*(\d+)" % name, text)
        if not found:
            raise HarnessError("no %s in %s" % (name, ALLEGRO_KEYBOARD_H))
        codes[name] = int(found.group(1))
    return codes


class HoldProbe:
    """The probe's two files: commands to it, reports from it."""

    def __init__(self, folder):
        self.commands = os.path.join(folder, "hold-commands")
        self.reports = os.path.join(folder, "hold-reports")
        open(self.commands, "w").close()
        open(self.reports, "w").close()
        self.sent = 0

    def env(self, library):
        return {"LD_PRELOAD": library, "HOLD_PROBE_IN": self.commands,
                "HOLD_PROBE_OUT": self.reports}

    def hold(self, demo, turns, codes):
        """Holds the keys for exactly `turns` turns and waits until they are up."""
        with open(self.commands, "a") as f:
            f.write("hold %d %s\n" % (turns, " ".join(str(c) for c in codes)))
        self.sent += 1

        def done():
            demo.check_running("the probe's turns")
            with open(self.reports) as f:
                return len(f.read().splitlines()) >= self.sent
        wait_until(done, "%d turns" % turns)


def select_bone(demo, bone):
    demo.tap(bone)
    demo.wait_for_screen(lambda im: demo.status(im)[BONE] == bone, "bone %s" % bone)


def take_demo(xdisplay, build, out):
    """The demo's help screen, then the bent figure."""
    written = []
    with tempfile.TemporaryDirectory() as folder:
        probe = HoldProbe(folder)
        codes = allegro_key_codes(["KEY_LCONTROL"] + [k for _, k, _ in BENDS])
        demo = xdisplay.start_demo(
            extra_env=probe.env(os.path.join(build, "tests", "hold_probe.so")))
        demo.open_help(mode=MODE)
        # The prompt blinks; take it while it shows.
        shot = demo.wait_for_screen(prompt_shown, "the help screen with its prompt")
        written.append(save(shot, out, "help-screen.png"))

        demo.leave_help()
        for bone, turn_key, turns in BENDS:
            select_bone(demo, bone)
            probe.hold(demo, turns, [codes["KEY_LCONTROL"], codes[turn_key]])
        select_bone(demo, LAST_SELECTED)
        demo.wait_until_still(BELOW_COUNT)
        # The update count too: a frame after the usual single update.
        shot = demo.wait_for_screen(lambda im: demo.status(im)[COUNT] == "1",
                                    "a frame after one update")
        if shot.count(BLUE) == 0:
            fail("the ribs should show in the bent figure", ("bent", shot))
        if not demo.status(shot)[ANGLE]:
            fail("the angle should show in the bent figure", ("bent", shot))
        written.append(save(shot, out, "bent-figure.png"))
        demo.quit()
    return written


def take_live(xdisplay, build, out):
    """The viewer turned to the limit: the turn stops there, so the picture is
    the same however long the keys are held."""
    live = start_live(xdisplay, os.path.join(build, "velloran-live"))
    live.first_frame()
    live.hold_until(FAST + ("Next",), live.at_limit, "the joint at its limit")
    shot = live.demo.wait_until_still(box=None)
    if shot.count(ORANGE) == 0:
        fail("a crossing should be marked at the limit", ("live", shot))
    written = [save(shot, out, "live.png")]
    live.demo.tap("m")
    shot = live.demo.wait_for_screen(lambda im: live.text(im, 4, 2, columns=(im.width - 4) // 8)
                                     .endswith("fill distortion"), "the distortion fill")
    shot = live.demo.wait_until_still(box=None)
    written.append(save(shot, out, "live-mesh.png"))
    live.demo.quit()
    return written


def save(shot, out, name):
    path = os.path.join(out, name)
    shot.save_png(path)
    return path


# Each program's pictures, in the order they are taken.
SHOTS = [take_demo, take_live]


def take(args):
    build = os.path.abspath(args.build)
    tools = {"demo": os.path.join(build, "velloran-demo"),
             "close_tool": os.path.join(build, "tests", "x_close_window"),
             "glyph_tool": os.path.join(build, "tests", "font_glyphs")}
    needed = list(tools.values()) + [os.path.join(build, "tests", "hold_probe.so"),
                                     os.path.join(build, "velloran-live")]
    for path in needed:
        if not os.path.exists(path):
            sys.exit("%s is missing: build first (make build)" % path)
    os.makedirs(args.out, exist_ok=True)

    with XDisplay(**tools) as xdisplay:
        for shots in SHOTS:
            for path in shots(xdisplay, build, args.out):
                print("wrote " + os.path.relpath(path))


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
