"""End-to-end harness: runs the real demo on a private Xvfb display, sends it
real key events and reads its window back. The tests reach it through the
pytest fixtures in tests/conftest.py; tools/screenshots.py and bench/pacing.py
use it directly:

    with XDisplay(demo_path, close_tool, glyph_tool) as xdisplay:
        demo = xdisplay.start_demo()
        frame = demo.start(mode="320x200")     # dialog, help screen, first frame
        demo.tap("F1")
        demo.wait_for_status([None, "1", "0", "180.000000"], "F1")

Every wait polls for a state with a generous deadline instead of sleeping a
fixed time, so the tests hold on a loaded machine. tap holds each key for
several ticks of the demo's 70 Hz update, as a person would; quick_tap, for
the taps that begin and end between two updates, holds each for a few
milliseconds through XTest (tests/tools/x_tap).
"""

import io
import os
import re
import select
import shutil
import subprocess
import sys
import time

from PIL import Image as PilImage, ImageChops

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def read_c_string(header, name):
    """The string a #define in one of the demo's headers gives a name."""
    with open(os.path.join(ROOT, "src", header)) as f:
        found = re.search(r'^#define %s "([^"\\]*)"' % name, f.read(), re.M)
    if not found:
        raise RuntimeError("no #define %s in src/%s" % (name, header))
    return found.group(1)


WINDOW_TITLE = read_c_string("platform/i_system.h", "I_WINDOW_TITLE")

# Palette index -> RGB as the window shows it (6-bit levels scaled to 8).
COLOURS = {
    0: (255, 255, 255),   # white background
    1: (255, 0, 0),       # red
    2: (0, 255, 0),       # green
    4: (0, 0, 255),       # blue
    5: (255, 0, 255),     # magenta
    63: (0, 0, 0),        # black
}
WHITE, RED, GREEN, BLUE, MAGENTA, BLACK = (COLOURS[i] for i in (0, 1, 2, 4, 5, 63))

# The status lines: (y, red label, x of its magenta value), top to bottom.
# This copy of the texts is the check on what the demo draws.
STATUS_LINES = [
    (0, "Vertical retraces since last update: ", 296),
    (14, "Selected bone: ", 120),
    (28, "Connected bone to rotate: ", 208),
    (42, "Angle between two bones: ", 200),
]
COUNT, BONE, SIDE, ANGLE = range(len(STATUS_LINES))
VALUE_COLUMNS = 12         # cells read after a label: "-180.000000" is 11
GLYPH = 8                  # the library's font: 8x8 pixels a character
STATUS_BOTTOM = STATUS_LINES[-1][0] + GLYPH   # below this row red is bone only
EVERYWHERE = 1 << 16       # a box edge beyond any window
# Boxes (x0, y0, x1, y1), cut to the window: all but the update count, which
# may change on its own, and all below the status lines.
BELOW_COUNT = (0, GLYPH, EVERYWHERE, EVERYWHERE)
BELOW_STATUS = (0, STATUS_BOTTOM, EVERYWHERE, EVERYWHERE)
SHOWN = object()           # in a wait_for_status list: any value, but not left out

# The help screen: its heading and the row of its blinking prompt.
HELP_HEADING = (0, 16, "During the demo:")
PROMPT_ROWS = (0, 152, EVERYWHERE, 152 + GLYPH)

# The library's mode dialog, in list order as this library offers it.
DRIVERS = ["Autodetect", "Auto fullscreen", "Auto windowed", "X11 fullscreen",
           "X11 window", "DGA 2.0 soft", "DGA 2.0"]
MODES = ["320x200", "320x240", "640x400", "640x480", "800x600", "1024x768",
         "1280x960", "1280x1024", "1600x1200"]

KEY_HOLD = 0.15        # seconds a tapped key stays down: about 10 updates
DEADLINE = 30.0        # seconds any single wait may take before it fails


class HarnessError(AssertionError):
    pass


class DisplayUnavailable(HarnessError):
    """The X server or a tool the harness drives it with is missing."""


def with_sanitizer_first(program, preload):
    """The LD_PRELOAD value to start program with: AddressSanitizer's runtime
    must be the first library loaded, so in a build with it (make sanitize)
    the runtime that program links goes before the preloaded probes."""
    found = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    runtimes = [parts[2] for parts in (line.split() for line in found.splitlines())
                if len(parts) >= 3 and parts[0].startswith("libasan.so") and parts[1] == "=>"]
    return ":".join(runtimes + [preload])


def in_ci():
    return os.environ.get("CI", "").lower() not in ("", "0", "false", "no")


def wait_until(predicate, what, timeout=DEADLINE, interval=0.05):
    """Polls predicate() until it returns something truthy; returns that."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise HarnessError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def save_evidence(image, label):
    """Saves a screenshot that explains a failure into the working directory (the
    build tree under ctest), named after the running test; returns its path."""
    test = os.environ.get("PYTEST_CURRENT_TEST", "").split(" ")[0]   # file::case
    script, _, case = (test or sys.argv[0]).partition("::")
    name = "-".join(part for part in (os.path.splitext(os.path.basename(script))[0] or "e2e",
                                      case, label) if part)
    path = os.path.abspath("".join(c if c.isalnum() or c in "-_" else "-" for c in name)
                           + ".png")
    try:
        image.save_png(path)
    except Exception as error:  # the failure itself matters more than its picture
        return "(could not save %s: %s)" % (path, error)
    return path


def fail(message, *shots):
    """Raises HarnessError with the message and the (label, image) pairs saved
    as pictures next to it."""
    __tracebackhide__ = True   # pytest: the failing line is the caller's
    saved = ["%s: %s" % (label, save_evidence(image, label)) for label, image in shots]
    raise HarnessError(message + ("; saved " + ", ".join(saved) if saved else ""))


class Image:
    """A screenshot in RGB. Boxes are (x0, y0, x1, y1), x1 and y1 excluded, and
    are cut to the image."""

    def __init__(self, pil):
        self.pil = pil.convert("RGB")
        self.width, self.height = self.pil.size
        self._pixels = self.pil.load()

    def pixel(self, x, y):
        return self._pixels[x, y]

    def _crop(self, box):
        if box is None:
            return self.pil
        x0, y0, x1, y1 = box
        return self.pil.crop((max(0, x0), max(0, y0),
                              min(self.width, x1), min(self.height, y1)))

    def _mask(self, rgb, box):
        """A 1-bit image of the box: set where the pixel has colour rgb."""
        bands = [band.point(lambda v, want=want: 255 if v == want else 0)
                 for band, want in zip(self._crop(box).split(), rgb)]
        return ImageChops.logical_and(ImageChops.logical_and(
            bands[0].convert("1"), bands[1].convert("1")), bands[2].convert("1"))

    def count(self, rgb, box=None):
        return self._mask(rgb, box).histogram()[-1]

    def where(self, rgb, box=None):
        """(x, y) of every pixel of this colour, inside box if given."""
        x0, y0 = (max(0, box[0]), max(0, box[1])) if box else (0, 0)
        mask = self._mask(rgb, box)
        width = mask.size[0]
        return [(x0 + i % width, y0 + i // width)
                for i, on in enumerate(mask.getdata()) if on]

    def same_as(self, other, box=None):
        """True if both images are alike, inside box if given."""
        if (self.width, self.height) != (other.width, other.height):
            return False
        return ImageChops.difference(self._crop(box), other._crop(box)).getbbox() is None

    def save_png(self, path):
        """Saves the picture as a PNG. One of the demo's, at most 16 colours,
        goes in as 4-bit indexed colour, one of at most 256 (the comparison's
        fills) as 8-bit, its palette in the order of COLOURS, then the rest
        sorted: the same picture always gives the same bytes."""
        found = self.pil.getcolors(16)
        bits = 4
        if found is None:
            found, bits = self.pil.getcolors(256), 8
        if found is None:
            self.pil.save(path, "PNG")
            return
        known = list(COLOURS.values())
        order = sorted((rgb for _, rgb in found),
                       key=lambda rgb: (known.index(rgb) if rgb in known else len(known), rgb))
        index = {rgb: i for i, rgb in enumerate(order)}
        indexed = PilImage.frombytes("P", self.pil.size,
                                     bytes(index[rgb] for rgb in self.pil.getdata()))
        indexed.putpalette([level for rgb in order for level in rgb])
        indexed.save(path, "PNG", bits=bits)


def is_help_screen(image):
    """The help screen: the black title on the top row, the magenta heading
    below it and no red status label."""
    x, y, heading = HELP_HEADING
    return (image.count(BLACK, (0, 0, image.width, GLYPH)) > 40
            and image.count(MAGENTA, (x, y, x + GLYPH * len(heading), y + GLYPH)) > 40
            and image.count(RED, (0, 0, image.width, GLYPH)) == 0)


def prompt_shown(image):
    """Whether the help screen's blinking prompt is in its black phase."""
    return image.count(BLACK, PROMPT_ROWS) > 0


def is_frame(image):
    """A frame of the demo itself: red status labels on the top row and no
    black help text."""
    return (image.count(RED, (0, 0, STATUS_LINES[COUNT][2], GLYPH)) > 100
            and image.count(BLACK) == 0)


class Glyphs:
    """The library's 8x8 font, read from the font_glyphs tool."""

    def __init__(self, tool):
        out = subprocess.run([tool], check=True, capture_output=True, text=True).stdout
        self.by_mask = {}
        for line in out.splitlines():
            code, *rows = line.split()
            mask = tuple(tuple(c == "#" for c in row) for row in rows)
            self.by_mask.setdefault(mask, chr(int(code)))

    def read(self, image, x, y, rgb, columns):
        """Text of `columns` 8-pixel cells from (x, y), counting only pixels of
        colour rgb. Unknown cells read as '?'; empty cells as blanks."""
        text = []
        for c in range(columns):
            cx = x + GLYPH * c
            if cx + GLYPH > image.width:
                break
            mask = tuple(tuple(image.pixel(cx + i, y + j) == rgb for i in range(GLYPH))
                         for j in range(GLYPH))
            text.append(self.by_mask.get(mask, "?"))
        return "".join(text)


class Demo:
    """One running demo process and its window (or another of the project's
    programs with a window, found by its title)."""

    def __init__(self, xdisplay, proc, window_title=WINDOW_TITLE):
        self.xdisplay, self.proc = xdisplay, proc
        self.window_title = window_title
        self.window = None
        self._out = b""
        self._err = b""

    # -- the process -------------------------------------------------------

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=DEADLINE):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("the demo did not end within %.0f s" % timeout)
        self._out += out or b""
        self._err += err or b""
        return self.proc.returncode

    def output(self):
        """Everything the demo printed (standard output and error, unless the demo
        was started with split_stderr), once it has ended."""
        return self._out.decode(errors="replace")

    def error_output(self):
        """Standard error alone, for a demo started with split_stderr."""
        return self._err.decode(errors="replace")

    def check_running(self, what):
        """Fails, with how the demo ended and what it printed, unless it runs."""
        if self.running():
            return
        try:
            self.wait_exit(timeout=5)
        except HarnessError:
            pass
        raise HarnessError("the demo ended (exit status %s; negative: a signal) while "
                           "waiting for %s; it printed %r %r" % (
                               self.proc.returncode, what, self.output(), self.error_output()))

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()

    # -- the window --------------------------------------------------------

    def find_window(self, timeout=DEADLINE):
        def look():
            self.check_running("its window")
            r = self.xdisplay.x(["xdotool", "search", "--pid", str(self.proc.pid),
                                "--name", "^%s$" % self.window_title], check=False)
            ids = r.stdout.split()
            return ids[0] if ids else None
        self.window = wait_until(look, "the demo's window", timeout)
        return self.window

    def geometry(self):
        r = self.xdisplay.x(["xdotool", "getwindowgeometry", "--shell", self.window])
        values = dict(line.split("=", 1) for line in r.stdout.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def title(self):
        return self.xdisplay.x(["xdotool", "getwindowname", self.window]).stdout.strip()

    def screenshot(self):
        """The window's current content."""
        r = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.xdisplay.env,
                           capture_output=True)
        if r.returncode != 0:
            self.check_running("a screenshot")
            raise HarnessError("xwd failed: %s" % r.stderr.decode(errors="replace").strip())
        xwd = r.stdout
        ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd,
                             capture_output=True, check=True).stdout
        return Image(PilImage.open(io.BytesIO(ppm)))

    def wait_for_screen(self, predicate, what, timeout=DEADLINE):
        """Takes screenshots until predicate(image) holds; returns that image."""
        def look():
            self.check_running(what)
            image = self.screenshot()
            return image if predicate(image) else None
        return wait_until(look, what, timeout, interval=0.1)

    def wait_until_still(self, box=BELOW_COUNT, gap=0.2, what="the picture to stop changing",
                         timeout=DEADLINE):
        """Waits until two screenshots `gap` seconds (about 14 frames) apart are alike
        inside box (by default all but the update count, which may change on its
        own); returns the later one."""
        previous = [self.screenshot()]

        def look():
            self.check_running(what)
            time.sleep(gap)
            image = self.screenshot()
            still = image.same_as(previous[0], box)
            previous[0] = image
            return image if still else None
        return wait_until(look, what, timeout, interval=0)

    def close_button(self):
        """Presses the window's close button (a WM_DELETE_WINDOW message)."""
        self.xdisplay.x([self.xdisplay.close_tool, self.window])

    def destroy_window(self):
        """Destroys the window from another client, as xdotool windowclose does."""
        self.xdisplay.x([self.xdisplay.close_tool, "--destroy", self.window])

    # -- text on the screen --------------------------------------------------

    def read_text(self, image, x, y, rgb, columns):
        """Text of `columns` characters from (x, y) in colour rgb (see Glyphs.read)."""
        return self.xdisplay.glyphs.read(image, x, y, rgb, columns)

    def status(self, image):
        """The four status values as the frame shows them, '' where one is left
        out: [update count, bone, side, angle]."""
        return [self.read_text(image, x, y, MAGENTA, VALUE_COLUMNS).strip()
                for y, _, x in STATUS_LINES]

    def angle(self, image):
        """The angle on the fourth status line as a number; fails if there is none."""
        text = self.status(image)[ANGLE]
        try:
            return float(text)
        except ValueError:
            fail("the angle reads %r, expected a number" % text, ("frame", image))

    def check_status_labels(self, image):
        """Fails unless all four red labels read as they should."""
        for y, label, _ in STATUS_LINES:
            shown = self.read_text(image, 0, y, RED, len(label))
            if shown != label:
                fail("status line at y %d reads %r, expected %r" % (y, shown, label),
                     ("frame", image))

    def wait_for_status(self, want, what, timeout=15):
        """Waits for a frame whose four status values match want (per value: the
        text, None for anything, SHOWN for any value that is there); returns it."""
        seen = []

        def match(image):
            values = self.status(image)
            seen[:] = [values]
            return all(w is None or w == v or (w is SHOWN and v) for w, v in zip(want, values))
        try:
            return self.wait_for_screen(match, what, timeout=timeout)
        except HarnessError:
            if not (seen and self.running()):
                raise
            fail("%s: the status values read %r, expected %r" % (
                what, seen[0], ["(shown)" if w is SHOWN else w for w in want]),
                 ("frame", self.screenshot()))

    # -- keys --------------------------------------------------------------

    def focus(self):
        self.xdisplay.x(["xdotool", "windowfocus", "--sync", self.window], check=False)

    def key_down(self, *names):
        self.focus()
        for name in names:
            self.xdisplay.x(["xdotool", "keydown", name])

    def key_up(self, *names):
        for name in reversed(names):
            self.xdisplay.x(["xdotool", "keyup", name])

    def hold(self, names, seconds):
        """Holds the keys (X keysym names, e.g. "Control_L", "Next") together."""
        if isinstance(names, str):
            names = [names]
        self.key_down(*names)
        time.sleep(seconds)
        self.key_up(*names)

    def tap(self, *names, hold=KEY_HOLD):
        """Presses and releases each key in turn, holding each for several updates."""
        for name in names:
            self.hold([name], hold)
            time.sleep(0.05)

    def quick_tap(self, tap_tool, hold_ms, *names):
        """Taps each key in turn with XTest through tap_tool (the built x_tap),
        each down for hold_ms milliseconds (0 or more) and the next one hold_ms
        later; returns once the X server has taken them all, with how long
        the server held the longest of them down, in milliseconds by its
        event times (-1 if unknown): on a loaded machine it may take a press
        and its release much further apart than hold_ms."""
        self.focus()
        r = self.xdisplay.x([tap_tool, "%g" % hold_ms, *names])
        try:
            return int(r.stdout.split()[-1])
        except (IndexError, ValueError):
            return -1

    # -- the demo's screens ------------------------------------------------

    def wait_for_dialog(self):
        """Waits for the mode dialog: a 320x200 window with text on white."""
        self.find_window()
        return self.wait_for_screen(
            lambda im: (im.width, im.height) == (320, 200) and im.count(BLACK) > 500,
            "the mode dialog")

    def choose_mode(self, driver="Auto windowed", mode="320x200"):
        """Picks a driver and a mode in the library's dialog with the keyboard and
        presses OK."""
        self.wait_for_dialog()
        self.tap(*(["Down"] * DRIVERS.index(driver)))
        if MODES.index(mode):
            self.tap("Tab", *(["Down"] * MODES.index(mode)))
        self.tap("Return")

    def cancel_dialog(self):
        self.wait_for_dialog()
        self.tap("Escape")

    def wait_for_size(self, width, height):
        what = "a %dx%d window" % (width, height)

        def sized():
            self.check_running(what)
            return self.geometry() == (width, height)
        wait_until(sized, what)

    def wait_for_help_screen(self):
        """Waits for the help screen; returns its picture."""
        return self.wait_for_screen(is_help_screen, "the help screen")

    def wait_for_frame(self, timeout=DEADLINE):
        """Waits for a frame of the demo itself; returns it."""
        return self.wait_for_screen(is_frame, "a frame of the demo", timeout)

    def open_help(self, driver="Auto windowed", mode="320x200"):
        """From the dialog to the help screen in the chosen mode; returns its picture."""
        self.choose_mode(driver, mode)
        self.wait_for_size(*(int(v) for v in mode.split("x")))
        return self.wait_for_help_screen()

    def leave_help(self, key="space"):
        """Taps key until the first frame shows; returns that frame."""
        # The help screen empties the key buffer before it waits; keep tapping
        # until the frame shows, in case a tap landed before that.
        def leave():
            self.tap(key)
            try:
                return self.wait_for_frame(timeout=2.0)
            except HarnessError:
                return None
        return wait_until(leave, "the first frame after the help screen")

    def start(self, driver="Auto windowed", mode="320x200"):
        """From the dialog to the first frame: choose, leave the help screen."""
        self.open_help(driver, mode)
        return self.leave_help()

    def quit(self):
        """Holds ESC until the demo ends; returns its exit status."""
        self.key_down("Escape")
        try:
            return self.wait_exit()
        finally:
            self.xdisplay.x(["xdotool", "keyup", "Escape"], check=False)


class XDisplay:
    """A private Xvfb display and the tools to drive the demo on it. Entering
    raises DisplayUnavailable when Xvfb or a tool is missing."""

    def __init__(self, demo, close_tool=None, glyph_tool=None, screen="1920x1200x24"):
        self.demo_path, self.close_tool, self.screen = demo, close_tool, screen
        self.glyph_tool = glyph_tool
        self._glyphs = None
        self.xvfb = None
        self.demos = []
        self.env = dict(os.environ)

    @property
    def glyphs(self):
        if self._glyphs is None:
            self._glyphs = Glyphs(self.glyph_tool)
        return self._glyphs

    def __enter__(self):
        for tool in ("Xvfb", "xdotool", "xwd", "convert"):
            if not shutil.which(tool):
                raise DisplayUnavailable("%s is not installed" % tool)
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        # Xvfb writes the number and the newline separately, and dies if the pipe
        # is closed in between: read up to the newline.
        reply, end = b"", time.monotonic() + DEADLINE
        while not reply.endswith(b"\n"):
            ready, _, _ = select.select([read_fd], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read_fd, 64) if ready else b""
            if not chunk:
                break
            reply += chunk
        os.close(read_fd)
        number = reply.decode().strip() if reply.endswith(b"\n") else ""
        if not number:
            self.xvfb.kill()
            self.xvfb.wait()
            raise DisplayUnavailable("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        return self

    def __exit__(self, *exc):
        self.kill_demos()
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        return False

    def x(self, command, check=True):
        """Runs an X client on this display."""
        r = subprocess.run(command, env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise HarnessError("%s failed: %s" % (" ".join(command), r.stderr.strip()))
        return r

    def start_demo(self, env=None, extra_env=None, split_stderr=False, command=None,
                   window_title=WINDOW_TITLE, cwd=None):
        """Starts the demo with its output captured (standard error folded into it,
        or kept apart with split_stderr: Xlib writes its warnings there). command
        (a list) and window_title start another program instead, in cwd if given."""
        run_env = dict(env if env is not None else self.env)
        run_env.update(extra_env or {})
        command = command or [self.demo_path]
        if run_env.get("LD_PRELOAD"):
            run_env["LD_PRELOAD"] = with_sanitizer_first(command[0], run_env["LD_PRELOAD"])
        proc = subprocess.Popen(command, env=run_env, cwd=cwd,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE if split_stderr else subprocess.STDOUT)
        demo = Demo(self, proc, window_title)
        self.demos.append(demo)
        return demo

    def kill_demos(self):
        """Ends every demo started on this display that still runs."""
        for demo in self.demos:
            demo.kill()
        self.demos.clear()
