"""The live viewer's window as the end-to-end tests, tools/screenshots.py and
bench/pacing.py read it, on top of demo_harness:

    live = start_live(xdisplay, "build/velloran-live", "--size", "1280x720")
    image = live.first_frame()
    bone, joint, angle, bend, auto, limit_off = live.status(image)   # joint K: between bones K and K+1
    bone, bones = live.selection(image)
    seconds = live.binding(image)        # the binding's line before the first frame, or None
    live.hold_until(FAST + ("Next",), lambda im: live.at_limit(im), "the limit")

The layout below is this file's own copy, the check on what the viewer
draws: one status line of 12 pixels with its text at (4, 2), then 2x2 panes
in the order of PANE_NAMES, each label's two lines at (10, 5) and (10, 15)
within its pane.
"""

import re

from demo_harness import BLACK, DEADLINE, GREEN, RED, WHITE, fail, read_c_string, wait_until

LIVE_TITLE = read_c_string("live/viewer.h", "LIVE_WINDOW_TITLE")
BINDING_RE = re.compile(re.escape(read_c_string("live/viewer.h", "LIVE_BINDING_TEXT")) + r" (\d+) s$")
STATUS_H, STATUS_AT = 12, (4, 2)
PANE_NAMES = ["demo", "lbs", "dqs", "cor"]
LABEL_AT = [(10, 5), (10, 15)]
LABEL_COLUMNS = 40
ORANGE = (255, 146, 0)   # the crossing marks: 6-bit (63, 36, 0)
STATUS_H = 12  # src/live/live_state.h's LIVE_STATUS_H: the status line's band
STATUS_RE = re.compile(r"bone (\d+) of (\d+)  turns at (?:joint (\d+)|no joint \(chain end\))  angle (-?\d+\.\d)  bend from start ([-+]\d+\.\d)"
                       r"  auto (on|off)(  limit off)?(?:  fill (?:distortion|checker))?(?:  heat weights)?(?:  ddm)?"
                       r"(?:  weights)?$")
MEASURES_RE = re.compile(r"crossings (\d+)   area (\d+\.\d{3})$")
DEFAULT_SIZE = (1280, 720)
# Ctrl+Shift: one library unit per update, so a turn held to the limit
# stops in the comparison's last sweep pose, whatever the hold's length.
FAST = ("Control_L", "Shift_L")
# The joint limit's last taken closing step ends inside this band (degrees).
LIMIT_BAND = (-56, -54)


def pane_box(index, width, height):
    """(x0, y0, x1, y1) of pane index in a window of that size."""
    w, h = width // 2, (height - STATUS_H) // 2
    x, y = (index % 2) * w, STATUS_H + (index // 2) * h
    return (x, y, x + w, y + h)


class Live:
    """One running viewer (a demo_harness.Demo) and what its window shows."""

    def __init__(self, demo):
        self.demo = demo

    def first_frame(self):
        # While a long chain is bound (its heat weights and Direct Delta Mush)
        # the window shows the binding's line where the status line will be,
        # on white: a still frame counts once its status line is drawn, and
        # the first pane's frame below it.
        self.demo.find_window()

        def drawn():
            image = self.demo.wait_until_still(box=None, what="the viewer's first frame")
            if image.count(BLACK, (0, 0, image.width, STATUS_H)) == 0 or image.pixel(0, STATUS_H) == WHITE:
                return None
            return image
        return wait_until(drawn, "the viewer's first frame with its status line", DEADLINE, interval=0.1)

    def binding(self, image):
        """The seconds the binding's line shows, or None when it is not shown."""
        found = BINDING_RE.match(self.status_line(image))
        return found and int(found.group(1))
        return wait_until(drawn, "the viewer's first frame with its status line", DEADLINE, interval=0.1)

    def status_line(self, image):
        return self.text(image, *STATUS_AT, columns=(image.width - STATUS_AT[0]) // 8)

    def text(self, image, x, y, columns=LABEL_COLUMNS):
        return self.demo.read_text(image, x, y, BLACK, columns).rstrip()

    def status_fields(self, image):
        line = self.status_line(image)
        found = STATUS_RE.match(line)
        if not found:
            fail("the status line reads %r" % line, ("frame", image))
        return found.groups()

    def status(self, image):
        """(bone, joint, angle, bend, auto, limit off) from the status line; joint
        K lies between bones K and K+1, None at a chain end."""
        bone, _, joint, angle, bend, auto, limit_off = self.status_fields(image)
        return (int(bone), joint and int(joint), float(angle), float(bend), auto == "on",
                bool(limit_off))

    def selection(self, image):
        """(bone, bones): "bone N of M" from the status line."""
        bone, bones = self.status_fields(image)[:2]
        return int(bone), int(bones)

    def at_limit(self, image):
        """Whether the selected joint stands where the limit stops a clockwise turn
        from the start."""
        return LIMIT_BAND[0] < self.status(image)[2] < LIMIT_BAND[1]

    def labels(self, image):
        """Each pane's two label lines."""
        return [[self.text(image, box[0] + x, box[1] + y) for x, y in LABEL_AT]
                for box in (pane_box(i, image.width, image.height) for i in range(4))]

    def measured(self, image):
        """{method: (crossings, area ratio)} of every pane that shows them."""
        out = {}
        for name, (first, second) in zip(PANE_NAMES, self.labels(image)):
            found = MEASURES_RE.match(second)
            if first == name and found:
                out[name] = (int(found.group(1)), float(found.group(2)))
        return out

    def bone_pixels(self, image, index):
        """The pane's red and green pixels, from its corner."""
        box = pane_box(index, image.width, image.height)
        return {(colour, x - box[0], y - box[1])
                for colour in (RED, GREEN) for x, y in image.where(colour, box)}

    def hold_until(self, keys, done, what):
        """Holds the keys until done(image) holds on screen; returns that image."""
        self.demo.key_down(*keys)
        try:
            return self.demo.wait_for_screen(done, what)
        finally:
            self.demo.key_up(*keys)


def start_live(xdisplay, program, *args, **options):
    """A viewer started on the display (options: cwd, env, extra_env), standard
    error apart from its output."""
    return Live(xdisplay.start_demo(command=[program, *args], window_title=LIVE_TITLE,
                                    split_stderr=True, **options))
