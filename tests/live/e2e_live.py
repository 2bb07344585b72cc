"""The real velloran-live on a private Xvfb display: its window and panes,
the demo's keys acting on every pane alike, the limit pose measured as
velloran-compare measures it, the viewer's own keys L, R and P, every
shipped figure drawn with its bones walked by Tab, Shift+Tab and the keys
1 to 9 and picked by a click, its endings (also while it binds a figure),
its refusals of a bad command line and a bad figure file, and a figure it
takes with a warning."""

import os
import resource
import signal
import subprocess
import time

import pytest

from compare_output import limit_pose_measures
from demo_harness import HarnessError, Image, PilImage, XDisplay, fail, read_c_string, wait_until
from live_harness import DEFAULT_SIZE, FAST, ORANGE, PANE_NAMES, pane_box, start_live as launch
from worst_figures import write_figure

USAGE = "usage: velloran-live [--size WxH] [--figure FILE] [--help] [--version]"   # the check on options.h
FIGURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "figures")
# The shipped figures and their bones, this test's own copy.
SHIPPED = {"demo": 4, "arm": 3, "tail": 8, "finger": 3, "eel": 16}
BONE_KEYS = "123456789"
RED, MAGENTA = (255, 0, 0), (255, 0, 255)
DISPLAY_LOST = read_c_string("platform/i_exit.h", "I_DISPLAY_LOST_TEXT") + "\n"
NO_DISPLAY = "Error setting graphics mode\n%s\n\n" % read_c_string("platform/i_system.h",
                                                                    "I_NO_DISPLAY_TEXT")


@pytest.fixture
def start_live(xdisplay, start_demo, tool_path):
    """start_live(*args, cwd=None, env=None): a live_harness.Live started with the
    arguments; it ends with the test."""
    return lambda *args, **options: launch(xdisplay, tool_path("velloran-live"), *args, **options)


@pytest.mark.parametrize("size", [None, (800, 600)], ids=["default", "800x600"])
def test_window_and_labelled_panes(start_live, size):
    live = start_live(*(["--size", "%dx%d" % size] if size else []))
    demo = live.demo
    image = live.first_frame()
    want = size or DEFAULT_SIZE
    if demo.geometry() != want or (image.width, image.height) != want:
        fail("window %s, picture %dx%d, expected %dx%d"
             % (demo.geometry(), image.width, image.height, *want), ("first", image))
    names = [first for first, _ in live.labels(image)]
    if names != PANE_NAMES:
        fail("the panes are labelled %r, expected %r" % (names, PANE_NAMES), ("first", image))
    measured = live.measured(image)
    # In the start pose, the bind pose, every method places the skin alike.
    if set(measured) != set(PANE_NAMES) or set(measured.values()) != {(0, 1.0)}:
        fail("start pose measures %r, expected 0 crossings and area 1.000 in every pane"
             % measured, ("first", image))
    if live.status(image) != (1, 1, 149.0, 0.0, False, False):
        fail("start status %r" % (live.status(image),), ("first", image))


def test_keys_move_every_pane_alike(start_live):
    live = start_live()
    demo = live.demo
    start = live.first_frame()
    demo.tap("F3", "2")
    demo.hold(["Control_L", "Next"], 0.4)
    demo.hold(["Right"], 0.3)
    demo.hold(["KP_Add"], 0.3)
    image = demo.wait_until_still(box=None)
    bone, _, angle, bend, _, _ = live.status(image)
    if bone != 2 or bend <= 0:
        fail("bone %d, bend %.1f after 2 and Ctrl+PageDown" % (bone, bend), ("after", image))
    panes = [i for i, name in enumerate(PANE_NAMES) if name in live.measured(image)]
    bones = [live.bone_pixels(image, i) for i in panes]
    if not bones[0] or bones[0] == live.bone_pixels(start, 0):
        fail("the keys did not move the demo pane's bones", ("start", start), ("after", image))
    for i, pixels in zip(panes[1:], bones[1:]):
        if pixels != bones[0]:
            fail("the %s pane's bones differ from the demo pane's in %d pixels"
                 % (PANE_NAMES[i], len(pixels ^ bones[0])), ("after", image))


def test_limit_pose_then_l_r_and_p(start_live, tool_path, tmp_path):
    live = start_live(cwd=str(tmp_path))
    demo = live.demo
    start = live.first_frame()
    width, height = start.width, start.height

    # PageDown at bone 1's end joint, as at start, until the limit refuses.
    expected, limit_angle = limit_pose_measures(tool_path("velloran-compare"))
    image = live.hold_until(FAST + ("Next",), live.at_limit, "the joint at its limit")
    image = demo.wait_until_still(box=None)
    if abs(live.status(image)[2] - limit_angle) > 0.051:
        fail("the turn stopped at %.1f, the comparison's limit pose has %.3f"
             % (live.status(image)[2], limit_angle), ("limit", image))
    shown = live.measured(image)
    for method in PANE_NAMES:
        crossings, ratio = expected[method]
        got = shown.get(method)
        if got is None or got[0] != crossings or abs(got[1] - ratio) > 0.0005 + 1e-9:
            fail("%s pane shows %r, velloran-compare measures %d crossings, area %.6f"
                 % (method, got, crossings, ratio), ("limit", image))
    marks = {name: image.count(ORANGE, pane_box(i, width, height))
             for i, name in enumerate(PANE_NAMES)}
    if expected["lbs"][0] == 0 or expected["demo"][0] != 0 or marks["lbs"] == 0 or marks["demo"]:
        fail("at the limit: crossings %r, orange pixels per pane %r; expected lbs crossed "
             "and marked, demo neither" % (expected, marks), ("limit", image))

    # P: the window as it is, in the viewer's folder.
    demo.tap("p")
    path = tmp_path / "velloran-live-001.png"
    wait_until(path.exists, "velloran-live-001.png")
    saved = Image(PilImage.open(str(path)))
    if not saved.same_as(image):
        fail("velloran-live-001.png differs from the window", ("window", image), ("png", saved))
    if [p.name for p in tmp_path.iterdir()] != ["velloran-live-001.png"]:
        fail("the folder holds %r" % sorted(p.name for p in tmp_path.iterdir()))

    # L: the limit off, and the same keys turn the joint past it.
    demo.tap("l")
    image = demo.wait_for_screen(lambda im: live.status(im)[5], "\"limit off\"")
    image = live.hold_until(FAST + ("Next",), lambda im: -40 < live.status(im)[2] < 0,
                            "the joint past its limit")

    # R: the first frame again, pixel for pixel.
    demo.tap("r")
    image = demo.wait_for_screen(lambda im: im.same_as(start), "the first frame after R")
    status = demo.quit()
    if status != 0 or demo.output() != "velloran-live-001.png\n" or demo.error_output():
        fail("ESC: status %d, stdout %r, stderr %r; expected 0 and the PNG's name"
             % (status, demo.output(), demo.error_output()))


def figure_file(name):
    return os.path.join(FIGURES, name + ".json")


@pytest.mark.parametrize("name", sorted(SHIPPED))
def test_each_shipped_figure_walked_by_its_keys(start_live, tool_path, name):
    """Every pane draws the figure, Tab walks every bone round to the first,
    Shift+Tab goes back round to the last, and each of the keys 4 to 9
    selects its bone where the figure has it, and nothing where not."""
    live = start_live("--figure", figure_file(name))
    demo = live.demo
    bones = SHIPPED[name]
    image = live.first_frame()
    if [first for first, _ in live.labels(image)] != PANE_NAMES or live.selection(image) != (1, bones):
        fail("%s: labels %r, selection %r" % (name, live.labels(image), live.selection(image)), ("first", image))
    # The ribs off, so that the eel's thousand hide none of its bones.
    x_tap = tool_path("x_tap")
    demo.quick_tap(x_tap, 20, "F3")
    demo.wait_for_screen(lambda im: all(live.bone_pixels(im, i) and im.count(MAGENTA, pane_box(i, *DEFAULT_SIZE))
                                        for i in range(len(PANE_NAMES))),
                         "%s: bones and outline in every pane" % name)

    def select(want, what):
        return demo.wait_for_screen(lambda im: live.selection(im)[0] == want, "%s: %s" % (name, what))
    for step in range(bones):
        demo.quick_tap(x_tap, 20, "Tab")
        select(step + 2 if step + 1 < bones else 1, "Tab %d" % (step + 1))
    demo.key_down("Shift_L")
    try:
        demo.quick_tap(x_tap, 20, "Tab")
        select(bones, "Shift+Tab from bone 1")
    finally:
        demo.key_up("Shift_L")
    for key in BONE_KEYS[3:]:
        demo.quick_tap(x_tap, 20, "1", key)
        want = int(key) if int(key) <= bones else 1
        image = select(want, "key %s" % key)
    # One more tap after the last, so that a key past the chain's end had its
    # update before the frame is read.
    demo.quick_tap(x_tap, 20, "Tab")
    image = select(want % bones + 1, "Tab after the keys")
    if demo.quit() != 0:
        fail("%s: the viewer did not end with status 0 on ESC" % name, ("last", image))


def test_a_click_on_a_bone_selects_it(start_live, tool_path):
    """A click on the tail's last bone, in the dqs pane, selects bone 8."""
    live = start_live("--figure", figure_file("tail"))
    demo = live.demo
    image = live.first_frame()
    pane = PANE_NAMES.index("dqs")
    box = pane_box(pane, image.width, image.height)
    tip = max(image.where(RED, box))  # the chain runs left to right: its free end is the rightmost
    demo.focus()
    demo.xdisplay.x(["xdotool", "mousemove", "--window", demo.window, str(tip[0] - 2), str(tip[1]),
                     "click", "1"])
    image = demo.wait_for_screen(lambda im: live.selection(im) == (8, 8), "bone 8 selected by the click")
    demo.xdisplay.x(["xdotool", "mousemove", "--window", demo.window, str(box[0] + 20), str(box[3] - 20),
                     "click", "1"])
    demo.quick_tap(tool_path("x_tap"), 20, "Tab")
    image = demo.wait_for_screen(lambda im: live.selection(im) == (1, 8), "Tab after a click on nothing")


def test_p_into_a_closed_pipe(start_live, tmp_path):
    """The output's reader has gone (velloran-live | head -1, after its one
    line): P still saves each picture, the name goes nowhere, and the viewer
    runs on until ESC, status 0, nothing on stderr."""
    live = start_live(cwd=str(tmp_path))
    demo = live.demo
    live.first_frame()
    demo.proc.stdout.close()
    names = ["velloran-live-001.png", "velloran-live-002.png"]
    for name in names:
        demo.tap("p")
        wait_until(lambda: (tmp_path / name).exists() or not demo.running(), name)
        demo.check_running("the picture %s" % name)
    status = demo.quit()
    if status != 0 or demo.error_output() or sorted(p.name for p in tmp_path.iterdir()) != names:
        fail("P into a closed pipe: status %d (negative: a signal), stderr %r, folder %r"
             % (status, demo.error_output(), sorted(p.name for p in tmp_path.iterdir())))


ENDINGS = ["ESC", "close button", "SIGINT", "SIGTERM", "SIGHUP"]


@pytest.mark.parametrize("how", ENDINGS)
def test_endings(start_live, how):
    live = start_live()
    demo = live.demo
    live.first_frame()
    if how == "ESC":
        status = demo.quit()
    else:
        if how == "close button":
            demo.close_button()
        else:
            demo.proc.send_signal(getattr(signal, how))
        status = demo.wait_exit()
    want = 128 + getattr(signal, how) if how.startswith("SIG") else 0
    if status != want or demo.output() or demo.error_output():
        fail("%s: status %d, stdout %r, stderr %r; expected %d and nothing printed"
             % (how, status, demo.output(), demo.error_output(), want))


# The comb binds for far longer than this on any machine (minutes on a
# loaded one): an ending that waits for the binding cannot make it.
BINDING_ENDS_WITHIN = 5.0


@pytest.mark.parametrize("how", ["ESC", "close button", "SIGINT"])
def test_endings_while_binding(start_live, tmp_path, how):
    """The worst comb the format allows: the window shows the binding's line
    and counts its seconds, and ESC, the close button or Ctrl+C ends the
    viewer within seconds, with the usual status, nothing printed and nothing
    written."""
    figure = tmp_path / "comb.json"
    write_figure("comb", str(figure))
    live = start_live("--figure", str(figure), cwd=str(tmp_path))
    demo = live.demo
    demo.find_window()
    # A second counted shows the window answering while the binding runs.
    demo.wait_for_screen(lambda im: (live.binding(im) or 0) >= 1, "the binding's line at 1 s")
    if how == "ESC":
        demo.key_down("Escape")
    elif how == "close button":
        demo.close_button()
    else:
        demo.proc.send_signal(signal.SIGINT)
    sent = time.monotonic()
    try:
        status = demo.wait_exit(timeout=BINDING_ENDS_WITHIN)
    except HarnessError:
        fail("%s while binding: still running %.0f s later" % (how, BINDING_ENDS_WITHIN), ("window", demo.screenshot()))
    finally:
        if how == "ESC":
            demo.key_up("Escape")
    took = time.monotonic() - sent
    want = 128 + signal.SIGINT if how == "SIGINT" else 0
    left = sorted(p.name for p in tmp_path.iterdir())
    if status != want or demo.output() or demo.error_output() or left != ["comb.json"]:
        fail("%s while binding: status %d after %.1f s, stdout %r, stderr %r, folder %r; expected %d, "
             "nothing printed or written" % (how, status, took, demo.output(), demo.error_output(), left, want))


def test_lost_display(xdisplay, tool_path):
    with XDisplay(xdisplay.demo_path) as private:
        live = launch(private, tool_path("velloran-live"))
        demo = live.demo
        live.first_frame()
        private.xvfb.kill()
        try:
            status = demo.wait_exit(2.0)
        except HarnessError:
            fail("the viewer still runs 2 s after its display went away")
    if status != 1 or demo.error_output() != DISPLAY_LOST or demo.output():
        fail("display lost: status %d, stdout %r, stderr %r" % (status, demo.output(),
                                                                demo.error_output()))


def test_no_display(xdisplay, start_live):
    env = {k: v for k, v in xdisplay.env.items() if k != "DISPLAY"}
    live = start_live(env=env)
    demo = live.demo
    status = demo.wait_exit()
    if status != 1 or demo.output() != NO_DISPLAY:
        fail("no DISPLAY: status %d, stdout %r, expected 1 and %r"
             % (status, demo.output(), NO_DISPLAY))


@pytest.mark.parametrize("args", [["--size", "320x200"], ["--size", "wide"], ["--size"],
                                  ["--size", "40000x720"], ["--fullscreen"]],
                         ids=lambda a: " ".join(a))
def test_bad_command_line(xdisplay, tool_path, args):
    r = subprocess.run([tool_path("velloran-live"), *args], env=xdisplay.env,
                       capture_output=True, text=True, timeout=30)
    lines = r.stderr.splitlines()
    if r.returncode != 2 or r.stdout or len(lines) != 2 or lines[1] != USAGE \
            or not lines[0].startswith("velloran-live: "):
        fail("%r: status %d, stdout %r, stderr %r; expected 2 and one line, then %r"
             % (args, r.returncode, r.stdout, r.stderr, USAGE))


def test_bad_figure_file_one_line_and_no_window(xdisplay, tool_path, tmp_path):
    """A bone past the chain's end: the line velloran-compare prints for the
    same file, status 2, and no window."""
    bad = tmp_path / "bad.json"
    bad.write_text('{"format": "velloran-figure 1", "name": "bad", "joints": [[0, 0], [1, 0], [2, 0]],\n'
                   ' "outline": [[0, -1], [2, -1], {"bone": 2, "t": 0.5, "offset": 1}]}\n')
    native = subprocess.run([tool_path("velloran-compare"), "--figure", str(bad), str(tmp_path / "out")],
                            capture_output=True, text=True, timeout=30)
    r = subprocess.run([tool_path("velloran-live"), "--figure", str(bad)], env=xdisplay.env,
                       capture_output=True, text=True, timeout=30)
    windows = xdisplay.x(["xdotool", "search", "--name", "Velloran Live"], check=False).stdout
    if r.returncode != 2 or r.stdout or r.stderr != native.stderr or r.stderr.count("\n") != 1 or windows:
        fail("bad figure: status %d, stdout %r, stderr %r (velloran-compare: %r), windows %r"
             % (r.returncode, r.stdout, r.stderr, native.stderr, windows))


def test_limit_0_and_a_bone_outside_the_skin(start_live, tool_path, tmp_path):
    """A limit of 0, whose sweep to the limit once never ended (the viewer
    deaf to ESC before its first frame), and bones that stick out of the
    skin: the window, then ESC ends it, and the warning on stderr is the one
    line velloran-compare gives for the same file."""
    figure = tmp_path / "loose.json"
    figure.write_text('{"format": "velloran-figure 1", "name": "loose", "limit": 0,\n'
                      ' "joints": [[0, 0], [2, 3], [4, 0]], "outline": [[0, -1], [4, -1], [4, 1], [0, 1]]}\n')
    out = tmp_path / "out"
    out.mkdir()
    native = subprocess.run([tool_path("velloran-compare"), "--figure", str(figure), str(out)],
                            capture_output=True, text=True, timeout=120)
    want = "%s: warning: bones 1 and 2 (counted from 1) stick out of the skin in the bind pose\n" % figure
    live = start_live("--figure", str(figure))
    live.first_frame()
    status = live.demo.quit()
    if status != 0 or live.demo.error_output() != want or native.returncode != 0 or native.stderr != want:
        fail("limit 0, bones outside: status %d, stderr %r; velloran-compare status %d, stderr %r; expected 0 and %r"
             % (status, live.demo.error_output(), native.returncode, native.stderr, want))


def test_window_that_cannot_be_made(xdisplay, tool_path):
    """Options that are fine but a window too large for the memory there is
    (the address space held to 1 GiB, so that no machine has room for the
    4 GiB image of a 32767x32767 window): status 1 and one line, without
    the usage line, which is for bad arguments."""
    def little_memory():
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
    r = subprocess.run([tool_path("velloran-live"), "--size", "32767x32767"], env=xdisplay.env,
                       capture_output=True, text=True, timeout=60, preexec_fn=little_memory)
    lines = r.stderr.splitlines()
    if r.returncode != 1 or r.stdout or len(lines) != 1 \
            or not lines[0].startswith("velloran-live: cannot open a 32767x32767 window: "):
        fail("--size 32767x32767: status %d, stdout %r, stderr %r; expected 1 and one line"
             % (r.returncode, r.stdout, r.stderr))


def test_help(tool_path):
    r = subprocess.run([tool_path("velloran-live"), "--help"], capture_output=True, text=True,
                       timeout=30)
    if r.returncode != 0 or not r.stdout.startswith(USAGE + "\n") or r.stderr:
        fail("--help: status %d, stdout %r, stderr %r" % (r.returncode, r.stdout, r.stderr))
