"""The built page in headless Chromium: four panes drawn and labelled, the
demo's keys bending every pane alike, the limit pose marked and measured as
velloran-compare measures it, every shipped figure from the list with Tab
walking its bones, a bad file refused in velloran-compare's own line (one
past the size limit, one with a NUL, one nested too deep among them) while
one at the limit loads, a rig of each editor opened with its files and its
sprite cut as the native programs cut it, its meshes listed as
velloran-import lists them, its problems in the importer's line, and no
console errors (the page fixture checks that after every test)."""

import functools
import json
import math
import os
import re
import shutil
import subprocess

import pytest

from compare_output import limit_pose_measures
from conftest import wait_until

# The page's layout and texts, this test's own copy as the check on them:
# the live viewer's, a 1280x720 frame with a status line of 12 pixels, then
# 2x2 panes in the order below.
FRAME = (1280, 720)
STATUS_H = 12
PANE_NAMES = ["demo", "lbs", "dqs", "cor"]
RED, GREEN, MAGENTA = (255, 0, 0), (0, 255, 0), (255, 0, 255)
STATUS_RE = re.compile(r"bone (\d+) of (\d+)  turns at (?:joint (\d+)|no joint \(chain end\))  angle (-?\d+\.\d)  bend from start ([-+]\d+\.\d)"
                       r"  auto (on|off)(  limit off)?(  fill (distortion|checker|sprite))?"
                       r"(  (heat|bbw|dist|file) weights( not solved)?)?(  ddm)?(  weights)?(  ideal( not solved)?)?$")
CHECKER = {(255, 234, 178), (170, 202, 242)}  # the checker's two colours, 6-bit levels scaled to 8
FILL_RE = re.compile(r"flipped (\d+)   distortion (\d+\.\d\d)(, red 2)?$")
MEASURES_RE = re.compile(r"crossings (\d+)   area (\d+\.\d{3})$")
START_STATUS = "bone 1 of 4  turns at joint 1  angle 149.0  bend from start +0.0  auto off"
# The shipped figures and their bones, this test's own copy.
SHIPPED = {"demo": 4, "arm": 3, "tail": 8, "finger": 3, "eel": 16}


def pane_box(index):
    w, h = FRAME[0] // 2, (FRAME[1] - STATUS_H) // 2
    x, y = (index % 2) * w, STATUS_H + (index // 2) * h
    return (x, y, x + w, y + h)


def status(page):
    """(bone, joint, angle, bend) from the status line."""
    found = STATUS_RE.match(page.status())
    assert found, "status line %r" % page.status()
    return int(found[1]), found[3] and int(found[3]), float(found[4]), float(found[5])


def selection(page):
    """(bone, bones): "bone N of M" from the status line."""
    found = STATUS_RE.match(page.status())
    assert found, "status line %r" % page.status()
    return int(found[1]), int(found[2])


def choose_figure(page, name):
    """Picks a shipped figure from the list and waits for it to show."""
    from selenium.webdriver.support.ui import Select
    wait_until(lambda: page.run("return velloranPage.figuresListed"), "the list of figures")
    Select(page.driver.find_element("id", "figure-list")).select_by_value(name)
    wait_until(lambda: page.run("return velloranPage.figure()") == name, "the figure %s" % name)
    page.next_frame()


def measured(page):
    """{method: (crossings, area ratio)} from the labels."""
    shown = {}
    for name, second, *_ in page.labels():
        found = MEASURES_RE.match(second)
        assert found, "label %r %r" % (name, second)
        shown[name] = (int(found[1]), float(found[2]))
    return shown


def bone_pixels(page, index):
    """The bones' pixels of a pane, relative to the pane's corner."""
    x0, y0, _, _ = box = pane_box(index)
    return {(x - x0, y - y0) for (x, y), rgb in page.pixels(box).items() if rgb in (RED, GREEN)}


def test_four_labelled_panes(page):
    assert page.run("return [document.getElementById('frame').width, document.getElementById('frame').height]") \
        == list(FRAME)
    assert [label[0] for label in page.labels()] == PANE_NAMES
    assert measured(page) == {name: (0, 1.0) for name in PANE_NAMES}
    assert page.status() == START_STATUS
    # Served isolated, as the bench needs for its clock, and whole all the same.
    assert page.run("return crossOriginIsolated") is True
    for index, name in enumerate(PANE_NAMES):
        colours = set(page.pixels(pane_box(index)).values())
        assert {MAGENTA, RED, GREEN} <= colours, "the %s pane lacks outline or bones" % name


def test_held_key_bends_every_pane_alike(page):
    page.tap(page.keys.F3)  # ribs off, so that none hides a bone's pixel
    start = bone_pixels(page, 0)
    page.hold([page.keys.CONTROL, page.keys.PAGE_DOWN], lambda: status(page)[3] >= 30,
              "a bend of 30 degrees from the start")
    page.next_frame()
    bones = [bone_pixels(page, i) for i in range(len(PANE_NAMES))]
    assert bones[0] and bones[0] != start, "the demo pane's bones did not move"
    for name, pixels in zip(PANE_NAMES[1:], bones[1:]):
        assert pixels == bones[0], "the %s pane's bones differ in %d pixels" % (name, len(pixels ^ bones[0]))


def send_keys(page, *events):
    """Key events dispatched in one script, within a millisecond: (type, code)."""
    page.run("for (const [type, code] of arguments[0])"
             "  window.dispatchEvent(new KeyboardEvent(type, {code: code}));", [list(e) for e in events])


def taps(*codes):
    return [event for code in codes for event in (("keydown", code), ("keyup", code))]


def test_taps_between_two_updates_each_count(page):
    """Two taps of PageDown sent in one go, so that both fall between the
    same two updates: two steps of one library unit (Ctrl+Shift held), one
    per tap."""
    send = functools.partial(send_keys, page)
    send(("keydown", "ControlLeft"), ("keydown", "ShiftLeft"))
    page.next_frame()
    send(("keydown", "PageDown"), ("keyup", "PageDown"), ("keydown", "PageDown"), ("keyup", "PageDown"))
    wait_until(lambda: status(page)[3] != 0, "the taps to turn the joint")
    for _ in range(3):
        page.next_frame()
    send(("keyup", "ShiftLeft"), ("keyup", "ControlLeft"))
    assert abs(status(page)[3]) == 2.8, "two taps turned the joint %.1f degrees, not 2 x 1.4" % status(page)[3]


# Keys sent all at once, and what the page must show once it has taken them
# in the order they came: (name, events, the status's end, the bone selected).
# An update reads R before M, and Shift with Tab: taken together, "m m r"
# would end on the checker, "m r m" on the checker, and a Tab tapped before
# a Shift would step back.
FAST_KEYS = [
    ("m_m_r", taps("KeyM", "KeyM", "KeyR"), "auto off", 1),
    ("m_r_m", taps("KeyM", "KeyR", "KeyM"), "  fill distortion", 1),
    ("tab_then_shift", taps("Tab", "ShiftLeft"), "auto off", 2),
    ("shift_tab", [("keydown", "ShiftLeft")] + taps("Tab") + [("keyup", "ShiftLeft")], "auto off", 4),
]


@pytest.mark.parametrize("name,events,ending,bone", FAST_KEYS, ids=[row[0] for row in FAST_KEYS])
def test_keys_sent_at_once_are_taken_in_order(page, name, events, ending, bone):
    send_keys(page, *events)
    for _ in range(6):  # a dozen updates and more: every event taken
        page.next_frame()
    shown = page.status()
    assert shown.endswith(ending), "%s: the status line %r" % (name, shown)
    assert re.match(r"bone (\d+) of", shown)[1] == str(bone), "%s: the status line %r" % (name, shown)


def test_help_names_every_letter_key(page):
    """The help line names each letter the buttons give, W, D, H and I among them."""
    help_text = page.run("return document.getElementById('help').textContent")
    letters = page.run("return Array.from(document.querySelectorAll('#buttons button'))"
                       ".map((b) => b.dataset.code).filter((c) => c.startsWith('Key')).map((c) => c.slice(3))")
    assert {"W", "D", "H", "I"} <= set(letters)
    missing = [letter for letter in letters if not re.search(r"\b%s\b" % letter, help_text)]
    assert not missing, "the help line omits %r: %r" % (missing, help_text)


def test_limit_pose_marked_and_measured(page, pytestconfig):
    compare = pytestconfig.getoption("compare")
    if not compare:
        pytest.fail("--compare is not given (tests/web/CMakeLists.txt gives it)")
    expected, limit_angle = limit_pose_measures(compare)

    # Ctrl+Shift: one library unit per update, so the turn held against the
    # start bend stops in the comparison's last sweep pose.
    def at_limit():
        angle = status(page)[2]
        if not -56 < angle < 0:
            return False
        page.next_frame()
        return status(page)[2] == angle
    page.hold([page.keys.CONTROL, page.keys.SHIFT, page.keys.PAGE_DOWN], at_limit, "the joint at its limit")
    page.next_frame()
    assert abs(status(page)[2] - limit_angle) <= 0.051

    shown = measured(page)
    assert set(shown) == set(PANE_NAMES)
    for method in shown:
        crossings, ratio = expected[method]
        assert shown[method][0] == crossings and abs(shown[method][1] - ratio) <= 0.0005 + 1e-9, \
            "%s shows %r, velloran-compare measures %d crossings, area %.6f" % (method, shown[method], crossings, ratio)
    assert expected["lbs"][0] > 0 and expected["demo"][0] == 0

    def pane_of(mark):
        return next(i for i in range(len(PANE_NAMES)) if pane_box(i)[0] <= mark[0] < pane_box(i)[2]
                    and pane_box(i)[1] <= mark[1] < pane_box(i)[3])
    marked = [PANE_NAMES[pane_of(mark)] for mark in page.marks()]
    assert marked.count("lbs") == expected["lbs"][0] and "demo" not in marked
    # The marks are on the canvas: orange (6-bit 63, 36, 0) around the first.
    x, y = next(mark for mark in page.marks() if pane_of(mark) == 1)
    ring = page.pixels((x - 8, y - 8, x + 9, y + 9)).values()
    assert any(r > 220 and 110 < g < 180 and b < 60 for r, g, b in ring), "no orange mark at (%d, %d)" % (x, y)
    if pytestconfig.getoption("shot"):
        page.screenshot(pytestconfig.getoption("shot"))


# The canvas as the changed rectangles left it against the same frame drawn
# over the whole canvas, in one script so that no frame comes between:
# the number of bytes that differ.
CANVAS_AGAINST_WHOLE = """
const c = document.getElementById('frame').getContext('2d');
const w = c.canvas.width, h = c.canvas.height;
const before = c.getImageData(0, 0, w, h).data;
velloranPage.showWhole();
const after = c.getImageData(0, 0, w, h).data;
let differing = 0;
for (let i = 0; i < before.length; i++) if (before[i] !== after[i]) differing++;
return differing;
"""


def test_changed_rectangles_give_the_whole_frame(page):
    """Frame after frame, under automatic control and on through a turn to
    the limit, where marks come and labels change, the canvas holds what the
    whole frame drawn over it holds."""
    page.tap(page.keys.F4)
    for _ in range(8):
        page.next_frame()
        assert page.run(CANVAS_AGAINST_WHOLE) == 0
    page.tap(page.keys.F4)
    # Automatic control left some bone selected, which bone depending on how
    # many updates it ran: bone 2, whatever it was, and its start joint,
    # where the marks come sooner against the other side (bone 1's start
    # joint, the chain's free end, would never turn).
    page.tap("2", page.keys.F1)
    checked = {"frames": 0}

    def checked_until_marked():
        assert page.run(CANVAS_AGAINST_WHOLE) == 0, "after %d frames of the turn" % checked["frames"]
        checked["frames"] += 1
        return page.marks() and checked["frames"] > 20
    page.hold([page.keys.CONTROL, page.keys.SHIFT, page.keys.PAGE_UP], checked_until_marked,
              "a crossing marked on the turn")
    page.next_frame()
    assert page.run(CANVAS_AGAINST_WHOLE) == 0


def test_without_webassembly_one_line(browser, served):
    """A browser without WebAssembly gets the page's one line instead."""
    added = browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": "delete window.WebAssembly;"})
    try:
        browser.get(served)
        notice = wait_until(lambda: browser.execute_script(
            "const n = document.getElementById('notice'); return !n.hidden && n.textContent"),
            "the notice")
        assert notice == "This page needs WebAssembly, which this browser does not have."
        assert browser.execute_script("return document.getElementById('frame').hidden")
    finally:
        browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})


def test_dragged_joint_turns_within_the_limit(page):
    """Dragging the chain's tip back over bone 3's neighbour turns the joint
    between bones 3 and 4 step by step until the joint limit holds it."""
    page.tap(page.keys.F3)
    reds = [p for p, rgb in page.pixels(pane_box(0)).items() if rgb == RED]
    middle = pane_box(0)[2] // 2
    tip = min((p for p in reds if p[0] > middle), key=lambda p: (p[1], -p[0]))  # bone 4's free end
    low = max(reds, key=lambda p: p[1])  # the joint between bones 2 and 3, the chain's lowest
    left, top, scale = page.run("const b = document.getElementById('frame').getBoundingClientRect();"
                                "return [b.left, b.top, b.width / arguments[0]];", FRAME[0])

    def client(p):
        return int(left + (p[0] + 0.5) * scale), int(top + (p[1] + 0.5) * scale)
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    actions = ActionBuilder(page.driver)
    actions.pointer_action.move_to_location(*client(tip)).pointer_down()
    for k in range(1, 11):
        actions.pointer_action.move_to_location(*client((tip[0] + (low[0] - tip[0]) * k // 10,
                                                         tip[1] + (low[1] - tip[1]) * k // 10)))
    actions.perform()
    try:
        def held_at_limit():
            angle = status(page)[2]
            if abs(angle) >= 56:
                return False
            page.next_frame()
            return status(page)[2] == angle
        wait_until(held_at_limit, "the dragged joint at its limit")
    finally:
        actions = ActionBuilder(page.driver)
        actions.pointer_action.pointer_up()
        actions.perform()
    bone, joint, angle, _ = status(page)
    assert (bone, joint) == (3, 3), "the drag selected bone %d, turning at joint %s" % (bone, joint)
    assert 54 < abs(angle) < 56, "the joint limit let the drag fold to %.1f" % angle


def drag(page, path, until, what):
    """Presses the pointer at the first frame pixel of path, moves it
    through the rest, waits for until() and lets go."""
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    left, top, scale = page.run("const b = document.getElementById('frame').getBoundingClientRect();"
                                "return [b.left, b.top, b.width / arguments[0]];", FRAME[0])

    def client(p):
        return int(left + (p[0] + 0.5) * scale), int(top + (p[1] + 0.5) * scale)
    actions = ActionBuilder(page.driver)
    actions.pointer_action.move_to_location(*client(path[0])).pointer_down()
    for p in path[1:]:
        actions.pointer_action.move_to_location(*client(p))
    actions.perform()
    try:
        wait_until(until, what)
    finally:
        actions = ActionBuilder(page.driver)
        actions.pointer_action.pointer_up()
        actions.perform()


def test_dragged_middle_joint_swings_the_chain_beyond_bone_1(page):
    """Dragging the joint between bones 2 and 3 turns the chain about the
    joint before it, between bones 1 and 2: bone 1 stays where it was, and
    the dragged joint follows the pointer round, 40 degrees clockwise."""
    page.tap(page.keys.F3)
    before = page.pixels(pane_box(0))
    first_bone = {p for p, rgb in before.items() if rgb == GREEN}  # bone 1, selected at start
    reds = {p for p, rgb in before.items() if rgb == RED}
    middle = max(reds, key=lambda p: p[1])  # the joint between bones 2 and 3, the chain's lowest
    pivot = max(first_bone, key=lambda p: p[0])  # bone 1's end
    turn = math.radians(40)  # clockwise on the screen, whose y grows downward
    dx, dy = middle[0] - pivot[0], middle[1] - pivot[1]
    target = (pivot[0] + dx * math.cos(turn) - dy * math.sin(turn),
              pivot[1] + dx * math.sin(turn) + dy * math.cos(turn))
    path = [(round(middle[0] + (target[0] - middle[0]) * k / 10), round(middle[1] + (target[1] - middle[1]) * k / 10))
            for k in range(11)]

    def settled():
        bend = status(page)[3]
        if bend < 30:
            return False
        page.next_frame()
        return status(page)[3] == bend
    drag(page, path, settled, "the dragged joint at the pointer")
    page.next_frame()
    bone, joint, _, bend = status(page)
    assert (bone, joint) == (1, 1), "the drag selected bone %d, turning at joint %s" % (bone, joint)
    assert abs(bend - 40) < 3, "the joint turned %+.1f degrees toward a pointer 40 degrees round" % bend
    after = page.pixels(pane_box(0))
    moved = [p for p in first_bone if after[p] != GREEN]
    assert not moved, "bone 1 moved: %d of its pixels changed, %r among them" % (len(moved), moved[:3])
    stayed = [p for p in reds if after[p] == RED]
    assert len(stayed) < len(reds) // 4, "%d of the other bones' %d pixels stayed" % (len(stayed), len(reds))


def test_l_r_p_and_the_buttons(page, tmp_path):
    """L lets the joint turn past the limit, R gives back the start, P saves
    the frame as a PNG, and a button holds its key as the keyboard does."""
    from PIL import Image
    page.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                {"behavior": "allow", "downloadPath": str(tmp_path)})
    start_labels = page.labels()

    page.tap("l")
    assert page.status().endswith("  limit off")
    page.hold([page.keys.CONTROL, page.keys.SHIFT, page.keys.PAGE_DOWN],
              lambda: -40 < status(page)[2] < 0, "the joint past its limit")

    page.tap("p")
    saved = tmp_path / "velloran-live-001.png"
    wait_until(saved.exists, "the PNG")
    shown = page.pixels((0, 0) + FRAME)
    with Image.open(saved) as picture:
        assert picture.size == FRAME
        rgb = picture.convert("RGB")
        wrong = sum(1 for (x, y), colour in shown.items() if rgb.getpixel((x, y)) != colour)
    assert wrong == 0, "the PNG differs from the canvas in %d pixels" % wrong

    page.tap("r")
    assert page.status() == START_STATUS and page.labels() == start_labels

    # M, by its button: the distortion fill, white to red with its scale in
    # every label, then the checker's two colours, then none again.
    fill_button = page.driver.find_element("css selector", "#buttons button[data-code='KeyM']")
    for fill, scale in (("distortion", True), ("checker", False)):
        fill_button.click()
        wait_until(lambda: page.status().endswith("  fill " + fill), "the %s fill" % fill)
        page.next_frame()
        for label in page.labels():
            assert len(label) == 3 and FILL_RE.match(label[2]) and bool(FILL_RE.match(label[2])[3]) == scale, \
                "the %s fill's label %r" % (fill, label)
    shown_colours = set(page.pixels(pane_box(0)).values())
    assert CHECKER <= shown_colours, "no checker in the demo's pane: %r" % shown_colours
    fill_button.click()
    wait_until(lambda: page.status() == START_STATUS, "no fill again")

    button = page.driver.find_element("css selector", "#buttons button[data-code='F3']")
    button.click()
    page.next_frame()
    blue = (0, 0, 255)
    assert all(blue not in page.pixels(pane_box(i)).values() for i in range(len(PANE_NAMES))), \
        "the F3 button left the ribs on"


def test_the_ideal_and_the_eels_kinds_of_weights(page):
    """I, at a bend of 50 degrees, draws the ideal's outline in the pane
    frames' grey inside every pane; then the eel, the largest shipped figure,
    bound with every kind of weights and the ideal in the page's memory,
    keeps I, and W twice gives its panes the bbw weights, named on the
    status line."""
    page.tap(page.keys.F3)  # ribs off: the outline shows between the figure's lines
    page.hold([page.keys.CONTROL, page.keys.PAGE_DOWN], lambda: status(page)[3] >= 50,
              "a bend of 50 degrees from the start")
    page.tap("i")
    wait_until(lambda: page.status().endswith("  ideal"), "the ideal")
    page.next_frame()
    x0, y0, _, _ = pane_box(1)
    grey = page.pixels((x0, y0 + 20, x0 + 1, y0 + 21))[(x0, y0 + 20)]  # the pane's frame
    for index in range(len(PANE_NAMES)):
        x0, y0, x1, y1 = pane_box(index)
        inside = page.pixels((x0 + 1, y0 + 1, x1 - 1, y1 - 1)).values()
        assert sum(1 for rgb in inside if rgb == grey) > 20, "pane %d shows no ideal in %r" % (index, grey)
    choose_figure(page, "eel")
    assert page.status().endswith("  ideal"), page.status()
    page.tap("w", "w")
    wait_until(lambda: page.status().endswith("  bbw weights  ideal"), "the bbw weights")
    page.next_frame()
    assert [label[0] for label in page.labels()] == ["demo", "lbs-bbw", "dqs-bbw", "cor-bbw"]


@pytest.mark.parametrize("name", sorted(SHIPPED))
def test_each_shipped_figure_from_the_list(page, name):
    """The list loads the figure: every pane draws it, and Tab walks every
    bone of it, round to the first again."""
    choose_figure(page, name)
    bones = SHIPPED[name]
    assert page.run("return velloranPage.bones()") == bones
    assert selection(page) == (1, bones)
    assert measured(page) == {method: (0, 1.0) for method in PANE_NAMES}
    page.tap(page.keys.F3)  # ribs off: the eel's thousand would hide its bones
    for index, method in enumerate(PANE_NAMES):
        colours = set(page.pixels(pane_box(index)).values())
        assert {MAGENTA, RED, GREEN} <= colours, "%s: the %s pane lacks outline or bones" % (name, method)
    walked = []
    for _ in range(bones):
        page.tap(page.keys.TAB)
        walked.append(selection(page)[0])
    assert walked == list(range(2, bones + 1)) + [1], "%s: Tab selected bones %r" % (name, walked)


def test_a_bad_file_shows_its_line_and_a_dropped_one_loads(page, pytestconfig, tmp_path):
    """A file opened with a bone past the chain's end: the line velloran-compare
    prints for it, and the figure on screen stays; then a good file dropped
    on the frame replaces it."""
    bad = tmp_path / "bad.json"
    bad.write_text('{"format": "velloran-figure 1", "name": "bad", "joints": [[0, 0], [1, 0], [2, 0]],\n'
                   ' "outline": [[0, -1], [2, -1], {"bone": 2, "t": 0.5, "offset": 1}]}\n')
    native = subprocess.run([pytestconfig.getoption("compare"), "--figure", bad.name, str(tmp_path / "out")],
                            cwd=str(tmp_path), capture_output=True, text=True, timeout=60)
    assert native.returncode == 2 and native.stderr.count("\n") == 1, native.stderr
    choose_figure(page, "arm")
    before = page.status()
    page.driver.find_element("id", "figure-file").send_keys(str(bad))
    wait_until(lambda: page.run("return velloranPage.problem()"), "the file's problem")
    assert page.run("return velloranPage.problem()") == native.stderr.strip()
    page.next_frame()
    assert page.run("return velloranPage.figure()") == "arm" and page.status() == before

    with open(pytestconfig.getoption("page_dir") + "/figures/tail.json") as f:
        text = f.read()
    page.run("const data = new DataTransfer();"
             "data.items.add(new File([arguments[0]], 'tail.json'));"
             "document.getElementById('frame').dispatchEvent(new DragEvent('drop', {dataTransfer: data}));", text)
    wait_until(lambda: page.run("return velloranPage.figure()") == "tail", "the dropped figure")
    assert page.run("return velloranPage.problem()") == ""
    assert selection(page) == (1, SHIPPED["tail"])
    assert listed(page) == "tail (tail.json)"


def listed(page):
    """The text of the figure list's chosen entry."""
    return page.run("const list = document.getElementById('figure-list');"
                    "return list.selectedIndex < 0 ? null : list.options[list.selectedIndex].textContent")


def test_the_list_names_an_opened_figure(page, pytestconfig, tmp_path):
    """A file opened: the list names its figure and the file, a shipped
    figure chosen after it is named in its turn, and the file's entry loads
    the file's figure again."""
    with open(pytestconfig.getoption("page_dir") + "/figures/finger.json") as f:
        text = f.read()
    mine = tmp_path / "mine.json"
    mine.write_text(text.replace('"name": "finger"', '"name": "my finger"', 1))
    choose_figure(page, "arm")
    assert listed(page) == "arm"
    page.driver.find_element("id", "figure-file").send_keys(str(mine))
    wait_until(lambda: page.run("return velloranPage.figure()") == "my finger", "the opened figure")
    assert listed(page) == "my finger (mine.json)"
    choose_figure(page, "eel")
    assert listed(page) == "eel"
    from selenium.webdriver.support.ui import Select
    Select(page.driver.find_element("id", "figure-list")).select_by_visible_text("my finger (mine.json)")
    wait_until(lambda: page.run("return velloranPage.figure()") == "my finger", "the opened figure again")
    assert selection(page) == (1, SHIPPED["finger"])


def test_dragged_tip_of_a_long_chain_turns_its_last_joint(page):
    """On the tail's 8 bones, dragging the tip a little round turns the
    joint between bones 7 and 8."""
    choose_figure(page, "tail")
    page.tap(page.keys.F3)
    reds = [p for p, rgb in page.pixels(pane_box(0)).items() if rgb == RED]
    tip = max(reds)  # the chain runs left to right: its free end is the rightmost
    drag(page, [tip] + [(tip[0] - k, tip[1] + 4 * k) for k in range(1, 6)],
         lambda: abs(status(page)[3]) > 5, "the tip's joint to turn")
    assert selection(page) == (7, SHIPPED["tail"]) and status(page)[1] == 7


# Files the loader refuses whole, as the native programs do: (name, the
# file's bytes from the tail's). The size is this test's own copy of the
# stated limit, 16 MiB; one byte past it the page refuses the file by its
# size, without reading it into its memory.
FIGURE_MAX_BYTES = 16 << 20
REFUSED_FILES = [
    ("past_the_limit", lambda tail: tail + b" " * (FIGURE_MAX_BYTES + 1 - len(tail))),
    ("nul_then_more", lambda tail: tail + b"\0" + tail),
    ("nested_a_million_deep", lambda tail: b"[" * 1000000),
]


@pytest.mark.parametrize("name,make", REFUSED_FILES, ids=[row[0] for row in REFUSED_FILES])
def test_a_file_refused_whole_in_the_native_line(page, pytestconfig, tmp_path, name, make):
    """The page shows velloran-compare's own line for the file, keeps the
    figure on screen and still answers keys."""
    with open(pytestconfig.getoption("page_dir") + "/figures/tail.json", "rb") as f:
        tail = f.read()
    bad = tmp_path / (name + ".json")
    bad.write_bytes(make(tail))
    native = subprocess.run([pytestconfig.getoption("compare"), "--figure", bad.name, str(tmp_path / "out")],
                            cwd=str(tmp_path), capture_output=True, text=True, timeout=60)
    assert native.returncode == 2 and native.stderr.count("\n") == 1, native.stderr
    choose_figure(page, "arm")
    page.driver.find_element("id", "figure-file").send_keys(str(bad))
    wait_until(lambda: page.run("return velloranPage.problem()"), "the file's problem")
    assert page.run("return velloranPage.problem()") == native.stderr.strip()
    assert page.run("return velloranPage.figure()") == "arm"
    page.tap(page.keys.TAB)
    assert selection(page) == (2, SHIPPED["arm"])


def test_a_file_at_the_limit_loads(page, pytestconfig, tmp_path):
    """The tail's figure spaced out to the stated limit exactly: the page
    has room for it, and shows it."""
    with open(pytestconfig.getoption("page_dir") + "/figures/tail.json", "rb") as f:
        tail = f.read()
    spaced = tmp_path / "spaced.json"
    spaced.write_bytes(tail + b" " * (FIGURE_MAX_BYTES - len(tail)))
    choose_figure(page, "arm")
    page.driver.find_element("id", "figure-file").send_keys(str(spaced))
    wait_until(lambda: page.run("return velloranPage.figure()") == "tail", "the spaced figure")
    assert page.run("return velloranPage.problem()") == ""
    assert selection(page) == (1, SHIPPED["tail"])


# --- Rigs --------------------------------------------------------------------

# The rig fixtures of tests/rig opened with the files beside them: (folder,
# the files picked together, the rig first, its mesh, and how its PNG is
# stored). A paletted PNG without transparency is read by the native PNG
# addon in 6-bit levels, which the page must read alike.
RIGS = [
    ("godot", ["arm.tscn", "arm.png"], "Arm", "as shipped"),
    ("godot", ["arm.tscn", "arm.png"], "Arm", "paletted"),
    ("dragonbones", ["arm_ske.json", "arm_tex.json", "arm_tex.png"], "arm", "as shipped"),
    ("spine", ["arm.json", "arm.atlas", "arm.png"], "arm", "as shipped"),
]
GBOT = "LeftArm"


def rig_copy(pytestconfig, tmp_path, folder, files, stored="as shipped"):
    """The fixture's files copied into tmp_path, its PNG re-stored if asked."""
    for name in files:
        shutil.copy(os.path.join(pytestconfig.getoption("rigs"), folder, name), tmp_path / name)
        if name.endswith(".png") and stored == "paletted":
            from PIL import Image
            with Image.open(tmp_path / name) as image:
                image.convert("RGB").quantize(16).save(tmp_path / name)
    return [str(tmp_path / name) for name in files]


def open_files(page, paths):
    """Picks the files together in the page's file dialog."""
    page.driver.find_element("id", "figure-file").send_keys("\n".join(paths))


def importer(pytestconfig, *args, cwd):
    return subprocess.run([pytestconfig.getoption("import_")] + list(args), cwd=str(cwd), capture_output=True,
                          text=True, timeout=60)


def native_sprite(pytestconfig, rig, mesh, tmp_path):
    """The mesh's sprite as velloran-import writes its figure and the native
    programs cut its PNG."""
    out = tmp_path / "native" / (mesh + ".json")
    out.parent.mkdir(exist_ok=True)
    made = importer(pytestconfig, rig, "--mesh", mesh, str(out), cwd=tmp_path)
    assert made.returncode == 0, made.stderr
    dump = subprocess.run([pytestconfig.getoption("sprite_dump"), str(out)], capture_output=True, text=True,
                          timeout=60)
    assert dump.returncode == 0, dump.stderr
    return json.loads(dump.stdout)


def show_sprite(page):
    """M until the fill is the sprite."""
    for _ in range(4):
        if page.status().endswith("fill sprite"):
            return
        page.tap("m")
    pytest.fail("M never gave the sprite fill: %r" % page.status())


def sprite_pixels(page, sprite):
    """How many pixels of each pane show one of the sprite's colours."""
    colours = {tuple(c) for c in sprite["colours"]}
    return [sum(rgb in colours for rgb in page.pixels(pane_box(i)).values()) for i in range(len(PANE_NAMES))]


@pytest.mark.parametrize("folder,files,mesh,stored", RIGS, ids=["-".join((r[0], r[3])) for r in RIGS])
def test_a_rig_opened_with_its_files_shows_its_sprite(page, pytestconfig, tmp_path, folder, files, mesh, stored):
    """The rig and the files beside it picked together: its one mesh is
    shown, listed by the figure's name and the rig's, its sprite's texels
    and colours those the native programs make of the same PNG, drawn in
    every pane by the fill's step after the checker."""
    paths = rig_copy(pytestconfig, tmp_path, folder, files, stored)
    native = native_sprite(pytestconfig, paths[0], mesh, tmp_path)
    open_files(page, paths)
    wait_until(lambda: page.run("return velloranPage.figure()") == mesh, "the rig's mesh")
    assert page.run("return velloranPage.problem()") == ""
    assert listed(page) == "%s (%s)" % (mesh, files[0])
    assert page.run("return velloranPage.sprite()") == native
    show_sprite(page)
    counts = sprite_pixels(page, native)
    assert min(counts) > 100, "sprite pixels in the panes: %r" % counts


def test_a_format_2_figure_with_its_png_shows_its_sprite(page, pytestconfig, tmp_path):
    """The figure velloran-import wrote for a rig's mesh, in a folder of its
    own, and the rig's PNG, picked together: the figure is taken as the
    viewer takes it, its sprite the native one."""
    paths = rig_copy(pytestconfig, tmp_path, "spine", ["arm.json", "arm.atlas", "arm.png"])
    native = native_sprite(pytestconfig, paths[0], "arm", tmp_path)
    figure = str(tmp_path / "native" / "arm.json")
    assert json.load(open(figure))["texture"] == "../arm.png"
    open_files(page, [figure, paths[2]])
    wait_until(lambda: page.run("return velloranPage.sprite()"), "the figure's sprite")
    assert page.run("return velloranPage.problem()") == ""
    assert listed(page) == "arm (arm.json)"
    assert page.run("return velloranPage.sprite()") == native


def two_mesh_scene(pytestconfig, tmp_path):
    """The Godot fixture with its mesh twice, the second named Arm2."""
    paths = rig_copy(pytestconfig, tmp_path, "godot", ["arm.tscn", "arm.png"])
    text = open(paths[0]).read()
    node = text[text.index('[node name="Arm" type="Polygon2D"'):]
    node = node[:node.index("\n\n") + 2] if "\n\n" in node else node + "\n"
    with open(paths[0], "w") as f:
        f.write(text + "\n" + node.replace('name="Arm"', 'name="Arm2"', 1))
    return paths


def test_a_rig_with_two_meshes_asks_which(page, pytestconfig, tmp_path):
    """Both meshes listed in velloran-import's lines, and nothing opened
    until one is chosen; the second chosen is shown, with its sprite."""
    from selenium.webdriver.support.ui import Select
    paths = two_mesh_scene(pytestconfig, tmp_path)
    listing = importer(pytestconfig, paths[0], cwd=tmp_path)
    assert listing.returncode == 0 and listing.stdout.count("\n") == 2, listing
    choose_figure(page, "arm")
    open_files(page, paths)
    wait_until(lambda: page.run("return velloranPage.meshes()"), "the list of meshes")
    assert page.run("return velloranPage.meshes()") == listing.stdout.splitlines()
    assert page.run("return velloranPage.figure()") == "arm"
    Select(page.driver.find_element("id", "mesh-list")).select_by_index(2)
    wait_until(lambda: page.run("return velloranPage.figure()") == "Arm2", "the chosen mesh")
    assert page.run("return velloranPage.meshes()") == []
    assert page.run("return velloranPage.sprite()") == native_sprite(pytestconfig, paths[0], "Arm2", tmp_path)


# Rigs the importer refuses: (the file's name, its text).
BAD_RIGS = [
    ("bad.tscn", '[gd_scene format=3]\n[node name="Root" type="Node2D"\n'),
    ("bad_ske.json", '{"armature": [ {"name": 3}'),
]


@pytest.mark.parametrize("name,text", BAD_RIGS, ids=[row[0] for row in BAD_RIGS])
def test_a_bad_rig_shows_the_importers_line(page, pytestconfig, tmp_path, name, text):
    """velloran-import's own line, and the figure on screen stays."""
    (tmp_path / name).write_text(text)
    native = importer(pytestconfig, name, cwd=tmp_path)
    assert native.returncode == 2 and native.stderr.count("\n") == 1, native.stderr
    choose_figure(page, "arm")
    open_files(page, [str(tmp_path / name)])
    wait_until(lambda: page.run("return velloranPage.problem()"), "the rig's problem")
    assert page.run("return velloranPage.problem()") == native.stderr.strip().replace("velloran-import: ", "", 1)
    assert page.run("return velloranPage.figure()") == "arm"


def test_a_missing_png_is_named_and_joins_when_opened(page, pytestconfig, tmp_path):
    """The scene alone: its mesh shown without a sprite, the line the
    importer warns with naming the PNG; the PNG opened alone then joins the
    scene, and the sprite is there."""
    paths = rig_copy(pytestconfig, tmp_path, "godot", ["arm.tscn", "arm.png"])
    alone = tmp_path / "alone"
    alone.mkdir()
    shutil.copy(paths[0], alone / "arm.tscn")
    warned = importer(pytestconfig, "arm.tscn", "--mesh", "Arm", "out.json", cwd=alone)
    assert warned.returncode == 0 and warned.stderr.count("\n") == 1, warned.stderr
    open_files(page, [str(alone / "arm.tscn")])
    wait_until(lambda: page.run("return velloranPage.figure()") == "Arm", "the scene's mesh")
    assert page.run("return velloranPage.problem()") == warned.stderr.strip().replace("velloran-import: ", "", 1)
    assert page.run("return velloranPage.sprite()") is None
    open_files(page, [paths[1]])
    wait_until(lambda: page.run("return velloranPage.sprite()"), "the sprite")
    assert page.run("return velloranPage.problem()") == ""
    assert page.run("return velloranPage.sprite()") == native_sprite(pytestconfig, paths[0], "Arm", tmp_path)


def test_gbot_left_arm_with_its_sprite(page, pytestconfig, tmp_path):
    """GBot's scene and sprite sheet (shared/rigs/gbot beside the repository,
    where it is): its meshes listed as the importer lists them, the left arm
    chosen, its sprite the native one; a screenshot beside the limit pose's."""
    from selenium.webdriver.support.ui import Select
    gbot = os.path.abspath(os.path.join(pytestconfig.getoption("rigs"), "..", "..", "..", "shared", "rigs", "gbot"))
    scene, sheet = os.path.join(gbot, "player.tscn"), os.path.join(gbot, "gBot.png")
    if not (os.path.exists(scene) and os.path.exists(sheet)):
        pytest.skip("no GBot at %s" % gbot)
    listing = importer(pytestconfig, scene, cwd=tmp_path)
    assert listing.returncode == 0, listing.stderr
    open_files(page, [scene, sheet])
    wait_until(lambda: page.run("return velloranPage.meshes()"), "the list of meshes")
    lines = listing.stdout.splitlines()
    assert page.run("return velloranPage.meshes()") == lines
    Select(page.driver.find_element("id", "mesh-list")).select_by_index(
        1 + [line.split(":")[0] for line in lines].index(GBOT))
    wait_until(lambda: page.run("return velloranPage.figure()") == GBOT, "the left arm")
    native = native_sprite(pytestconfig, scene, GBOT, tmp_path)
    assert page.run("return velloranPage.sprite()") == native
    show_sprite(page)
    assert min(sprite_pixels(page, native)) > 1000
    shot = pytestconfig.getoption("shot")
    if shot:
        page.tap("2")  # the elbow bent for the picture, the sprite carried
        page.hold([page.keys.PAGE_DOWN], until=lambda: abs(status(page)[3]) >= 45, what="the elbow bent")
        page.screenshot(os.path.join(os.path.dirname(shot), "web-page-gbot.png"))
