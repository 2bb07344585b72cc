"""End-to-end harness: runs the real demo on a private Xvfb display, sends it
real key events and reads its window back.

    with XDisplay.from_args() as s:     # parses --demo, --close-tool, --glyph-tool
        demo = s.start_demo()
        demo.choose_mode(driver="Auto windowed", mode="320x200")
        demo.wait_for_help_screen()
        demo.tap("space")
        demo.wait_for_frame()
        shot = demo.screenshot()

Every wait polls for a state with a generous deadline instead of sleeping a
fixed time, so the tests hold on a loaded machine. Keys are held for several
ticks of the demo's 70 Hz update, since a press and release that both fall
between two updates is not seen.
"""

import argparse
import os
import select
import shutil
import subprocess
import sys
import time

SKIP = 77  # ctest's skip code (SKIP_RETURN_CODE)

WINDOW_TITLE = "Velloran Demo"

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

# The library's mode dialog, in list order as this library offers it.
DRIVERS = ["Autodetect", "Auto fullscreen", "Auto windowed", "X11 fullscreen",
           "X11 window", "DGA 2.0 soft", "DGA 2.0"]
MODES = ["320x200", "320x240", "640x400", "640x480", "800x600", "1024x768",
         "1280x960", "1280x1024", "1600x1200"]

KEY_HOLD = 0.15        # seconds a tapped key stays down: about 10 updates
DEADLINE = 30.0        # seconds any single wait may take before it fails


class HarnessError(AssertionError):
    pass


def in_ci():
    return os.environ.get("CI", "").lower() not in ("", "0", "false", "no")


def skip_or_fail(why):
    """Without the tools the tests cannot run: a skip locally, a failure in CI."""
    if in_ci():
        print("FAIL (CI): " + why, file=sys.stderr)
        sys.exit(1)
    print("SKIP: " + why, file=sys.stderr)
    sys.exit(SKIP)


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


class Image:
    """A screenshot: width, height and rows of (r, g, b) tuples."""

    def __init__(self, width, height, data):
        self.width, self.height, self._data = width, height, data

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self._data[i:i + 3])

    def count(self, rgb, box=None):
        return len(self.where(rgb, box))

    def where(self, rgb, box=None):
        """(x, y) of every pixel of this colour, inside box=(x0, y0, x1, y1) if given."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        r, g, b = rgb
        found = []
        d = self._data
        for y in range(max(0, y0), min(self.height, y1)):
            row = 3 * y * self.width
            for x in range(max(0, x0), min(self.width, x1)):
                i = row + 3 * x
                if d[i] == r and d[i + 1] == g and d[i + 2] == b:
                    found.append((x, y))
        return found

    def colours(self):
        seen = {}
        d = self._data
        for i in range(0, len(d), 3):
            rgb = (d[i], d[i + 1], d[i + 2])
            seen[rgb] = seen.get(rgb, 0) + 1
        return seen

    def same_as(self, other, box=None):
        """True if both images are alike, inside box=(x0, y0, x1, y1) if given."""
        if (self.width, self.height) != (other.width, other.height):
            return False
        if box is None:
            return self._data == other._data
        x0, y0, x1, y1 = box
        x0, x1 = max(0, x0), min(self.width, x1)
        for y in range(max(0, y0), min(self.height, y1)):
            i, j = 3 * (y * self.width + x0), 3 * (y * self.width + x1)
            if self._data[i:j] != other._data[i:j]:
                return False
        return True

    def save_png(self, path):
        header = b"P6 %d %d 255\n" % (self.width, self.height)
        subprocess.run(["convert", "ppm:-", path], input=header + bytes(self._data), check=True)


def parse_ppm(blob):
    """Reads a binary P6 image as convert writes it."""
    fields, pos = [], 0
    while len(fields) < 4:
        while blob[pos:pos + 1].isspace():
            pos += 1
        if blob[pos:pos + 1] == b"#":
            pos = blob.index(b"\n", pos) + 1
            continue
        end = pos
        while not blob[end:end + 1].isspace():
            end += 1
        fields.append(blob[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise HarnessError("unexpected image format %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    return Image(width, height, blob[pos:pos + 3 * width * height])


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
            cx = x + 8 * c
            if cx + 8 > image.width:
                break
            mask = tuple(tuple(image.pixel(cx + i, y + j) == rgb for i in range(8))
                         for j in range(8))
            text.append(self.by_mask.get(mask, "?"))
        return "".join(text)


class Demo:
    """One running demo process and its window."""

    def __init__(self, xdisplay, proc):
        self.xdisplay, self.proc = xdisplay, proc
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

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()

    # -- the window --------------------------------------------------------

    def find_window(self, timeout=DEADLINE):
        def look():
            if not self.running():
                raise HarnessError("the demo ended before its window appeared: %s"
                                   % self.proc.communicate()[0].decode(errors="replace"))
            r = self.xdisplay.x(["xdotool", "search", "--pid", str(self.proc.pid),
                                "--name", "^%s$" % WINDOW_TITLE], check=False)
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
        xwd = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.xdisplay.env,
                             capture_output=True, check=True).stdout
        ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd,
                             capture_output=True, check=True).stdout
        return parse_ppm(ppm)

    def wait_for_screen(self, predicate, what, timeout=DEADLINE):
        """Takes screenshots until predicate(image) holds; returns that image."""
        def look():
            if not self.running():
                raise HarnessError("the demo ended while waiting for %s" % what)
            image = self.screenshot()
            return image if predicate(image) else None
        return wait_until(look, what, timeout, interval=0.1)

    def wait_until_still(self, box=None, gap=0.2, what="the picture to stop changing",
                         timeout=DEADLINE):
        """Waits until two screenshots `gap` seconds (about 14 frames) apart are alike
        inside box (all of the window if None); returns the later one. Leave the
        first status line out of box: its update count may change on its own."""
        previous = [self.screenshot()]
        def look():
            if not self.running():
                raise HarnessError("the demo ended while waiting for %s" % what)
            time.sleep(gap)
            image = self.screenshot()
            still = image.same_as(previous[0], box)
            previous[0] = image
            return image if still else None
        return wait_until(look, what, timeout, interval=0)

    def close_button(self):
        """Presses the window's close button (a WM_DELETE_WINDOW message)."""
        self.xdisplay.x([self.xdisplay.close_tool, self.window])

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
        """Presses and releases each key in turn, holding each long enough to be seen."""
        for name in names:
            self.hold([name], hold)
            time.sleep(0.05)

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
        wait_until(lambda: self.running() and self.geometry() == (width, height),
                   "a %dx%d window" % (width, height))

    def wait_for_help_screen(self):
        """Waits for the help screen: the black title centred on the top row, and
        the magenta heading "During the demo:" at y 16."""
        return self.wait_for_screen(
            lambda im: im.count(BLACK, (0, 0, im.width, 8)) > 40
            and im.count(MAGENTA, (0, 16, 128, 24)) > 40
            and im.count(RED, (0, 0, im.width, 8)) == 0,
            "the help screen")

    def wait_for_frame(self, timeout=DEADLINE):
        """Waits for a frame of the demo itself: red status labels on the top row
        and no black help title."""
        return self.wait_for_screen(
            lambda im: im.count(RED, (0, 0, 296, 8)) > 100 and im.count(BLACK) == 0,
            "a frame of the demo", timeout)

    def start(self, driver="Auto windowed", mode="320x200"):
        """From the dialog to the first frame: choose, leave the help screen."""
        self.choose_mode(driver, mode)
        width, height = (int(v) for v in mode.split("x"))
        self.wait_for_size(width, height)
        self.wait_for_help_screen()
        # The help screen empties the key buffer before it waits; keep tapping
        # until the frame shows, in case a tap landed before that.
        def leave_help():
            self.tap("space")
            try:
                return self.wait_for_frame(timeout=2.0)
            except HarnessError:
                return None
        return wait_until(leave_help, "the first frame after the help screen")

    def quit(self):
        """Holds ESC until the demo ends; returns its exit status."""
        self.key_down("Escape")
        try:
            return self.wait_exit()
        finally:
            self.xdisplay.x(["xdotool", "keyup", "Escape"], check=False)


class XDisplay:
    """A private Xvfb display and the tools to drive the demo on it."""

    def __init__(self, demo, close_tool=None, glyph_tool=None, screen="1920x1200x24"):
        self.demo_path, self.close_tool, self.screen = demo, close_tool, screen
        self.glyph_tool = glyph_tool
        self._glyphs = None
        self.xvfb = None
        self.demos = []
        self.env = dict(os.environ)

    @classmethod
    def from_args(cls, argv=None):
        parser = argparse.ArgumentParser()
        parser.add_argument("--demo", required=True)
        parser.add_argument("--close-tool")
        parser.add_argument("--glyph-tool")
        args, _ = parser.parse_known_args(argv)
        return cls(args.demo, args.close_tool, args.glyph_tool)

    @property
    def glyphs(self):
        if self._glyphs is None:
            self._glyphs = Glyphs(self.glyph_tool)
        return self._glyphs

    def __enter__(self):
        for tool in ("Xvfb", "xdotool", "xwd", "convert"):
            if not shutil.which(tool):
                skip_or_fail("%s is not installed" % tool)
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
            skip_or_fail("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        return self

    def __exit__(self, *exc):
        for demo in self.demos:
            demo.kill()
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

    def start_demo(self, env=None, extra_env=None, split_stderr=False):
        """Starts the demo with its output captured (standard error folded into it,
        or kept apart with split_stderr: Xlib writes its warnings there)."""
        run_env = dict(env if env is not None else self.env)
        run_env.update(extra_env or {})
        proc = subprocess.Popen([self.demo_path], env=run_env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE if split_stderr else subprocess.STDOUT)
        demo = Demo(self, proc)
        self.demos.append(demo)
        return demo


def save_evidence(image, label):
    """Saves a screenshot that explains a failure into the working directory (the
    build tree under ctest), named after the test script; returns its path."""
    script = os.path.splitext(os.path.basename(sys.argv[0]))[0] or "e2e"
    label = "".join(c if c.isalnum() or c in "-_" else "-" for c in label)
    path = os.path.abspath("%s-%s.png" % (script, label))
    try:
        image.save_png(path)
    except Exception as error:  # the failure itself matters more than its picture
        return "(could not save %s: %s)" % (path, error)
    return path


def run_tests(tests):
    """Runs (name, function(xdisplay)) pairs, each on the same display, and exits
    with 0 only if all pass. A failing test's demo processes are killed, after
    a screenshot of each of their windows is saved."""
    failed = []
    with XDisplay.from_args() as xdisplay:
        for name, test in tests:
            started = time.monotonic()
            try:
                test(xdisplay)
                print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
            except Exception as error:  # report every test, then fail
                failed.append(name)
                print("FAIL %s: %s: %s" % (name, type(error).__name__, error), flush=True)
                for n, demo in enumerate(xdisplay.demos):
                    if demo.window and demo.running():
                        try:
                            shot = demo.screenshot()
                        except Exception:
                            continue
                        print("  last screen: " + save_evidence(shot, "%s-%d-last" % (name, n)),
                              flush=True)
            finally:
                for demo in xdisplay.demos:
                    demo.kill()
                xdisplay.demos.clear()
    if failed:
        print("failed: " + ", ".join(failed))
        sys.exit(1)
