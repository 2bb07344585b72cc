"""The real velloran-live on a private Xvfb display: its window and panes,
the demo's keys acting on every pane alike, the limit pose measured as
velloran-compare measures it, the viewer's own keys L, R and P, its endings
and its refusals of a bad command line."""

import resource
import signal
import subprocess

import pytest

from compare_output import limit_pose_measures
from demo_harness import HarnessError, Image, PilImage, XDisplay, fail, read_c_string, wait_until
from live_harness import DEFAULT_SIZE, FAST, ORANGE, PANE_NAMES, pane_box, start_live as launch

USAGE = "usage: velloran-live [--size WxH] [--help] [--version]"   # the check on options.h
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
    for method, (crossings, ratio) in expected.items():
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
