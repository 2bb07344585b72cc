"""tools/rig_table.py, docs/rig.md's tables: on the Godot fixture rig, a
table per inner joint whose cells are the first crossings and the flipped
triangles that the fixture's own poses.csv gives, worked out here by turns
from the start pose; its refusals; and on GBot, where it is beside the
project, every table it prints standing on the page as it is."""

import csv
import os
import shutil
import subprocess
import sys

import pytest

from demo_harness import ROOT

TOOLS = os.path.join(ROOT, "tools")
sys.path.insert(0, TOOLS)
from compare_plots import bend_of  # noqa: E402  the plots' reading of a joint angle as a bend

SCRIPT = os.path.join(TOOLS, "rig_table.py")
FIXTURE = os.path.join(ROOT, "tests", "rig", "godot", "arm.tscn")
GBOT = os.path.join(ROOT, "..", "shared", "rigs", "gbot", "player.tscn")
PAGE_ORDER = ["LeftArm", "RightArm", "LeftLeg", "RightLeg", "Body"]
DEADLINE = 120  # seconds, for a rig of five limbs on a loaded machine


def run_tool(tool_path, *args):
    build = os.path.dirname(tool_path("velloran-import"))
    assert build == os.path.dirname(tool_path("velloran-compare"))
    return subprocess.run([sys.executable, SCRIPT, build] + list(args), capture_output=True, text=True,
                          timeout=DEADLINE)


def tables(out):
    """{title line: {method: [zones, heat, file cells]}} of the full tables."""
    found, title = {}, None
    for line in out.splitlines():
        if line.startswith("**"):
            title = line
            found[title] = {}
        elif title and line.startswith("| ") and not line.startswith("| method"):
            cells = [c.strip() for c in line.strip("|").split("|")]
            found[title][cells[0]] = cells[1:]
    return found


def expected_cell(poses_csv, joint, method):
    """The cell "with / against; flipped with / flipped against" of a method
    at a joint: on each side of the start, the crossing nearest to it in turn
    and the sweep's furthest pose; "with" is the side whose limit lies the
    start pose's way."""
    with open(poses_csv, newline="") as f:
        rows = [r for r in csv.DictReader(f) if r["set"] in ("sweep", "stress") and r["method"] == method]
    angles = [k for k in rows[0] if k.startswith("angle")]
    start = {k: float(rows[0][k]) for k in angles}
    sign = 1 if bend_of(start[angles[joint]]) >= 0 else -1
    sides = {}
    for r in rows:
        if any(float(r[k]) != start[k] for k in angles if k != angles[joint]):
            continue
        turn = (float(r[angles[joint]]) - start[angles[joint]] + 180) % 360 - 180
        if turn != 0:
            sides.setdefault(turn > 0, []).append((abs(turn), r))
    ways = []
    for steps in sides.values():
        limit = max((s for s in steps if s[1]["set"] == "sweep"), key=lambda s: s[0])[1]
        hits = [s for s in steps if int(s[1]["crossings"]) > 0]
        first = "%.0f" % (sign * bend_of(float(min(hits, key=lambda s: s[0])[1][angles[joint]]))) if hits else "none"
        ways.append((sign * bend_of(float(limit[angles[joint]])), first, limit["flipped"]))
    ways.sort(reverse=True)
    return "%s / %s; %s / %s" % (ways[0][1], ways[1][1], ways[0][2], ways[1][2])


# The Godot fixture as shipped (straight, no vertex on two bones), and with
# Lower's rest turned by -37 degrees, so that the start pose bends joint 1 the
# negative way, and its vertex 1 weighted to Lower as much as to Upper.
BENT = [("rotation = 0.3\nrest = Transform2D(1, 0, 0, 1, 0, 10)",
         "rotation = 0.3\nrest = Transform2D(0.8, 0.6, -0.6, 0.8, 0, 10)"),
        ('"Shoulder/Upper/Lower", PackedFloat32Array(0, 0, 1, 1,', '"Shoulder/Upper/Lower", PackedFloat32Array(0, 1, 1, 1,')]


@pytest.mark.parametrize("edits, start_bend, shared", [([], "0", 0), (BENT, "37", 1)], ids=["straight", "bent"])
def test_the_fixture_rigs_tables(tool_path, tmp_path, edits, start_bend, shared):
    folder = tmp_path / "godot"
    shutil.copytree(os.path.dirname(FIXTURE), folder)
    scene = folder / "arm.tscn"
    text = scene.read_text()
    for old, new in edits:
        assert old in text
        text = text.replace(old, new)
    scene.write_text(text)
    result = run_tool(tool_path, str(scene))
    assert result.returncode == 0, result.stderr
    found = tables(result.stdout)
    titles = list(found)
    assert [t.split(" (")[0] for t in titles] == ["**Arm joint 1**", "**Arm joint 2**"], titles
    assert titles[0].startswith("**Arm joint 1** (start bend %s;" % start_bend), titles[0]
    for title, rows in found.items():
        assert list(rows) == ["demo", "lbs", "dqs", "cor", "ddm"], title
        assert rows["demo"][1:] == ["", ""], title
        assert all(len(cells) == 3 and all(cells) for method, cells in rows.items() if method != "demo"), title
    assert "| Arm | %s |" % " | ".join(c.split(";")[0] for c in found[titles[0]]["lbs"]) in result.stdout
    assert "(Arm %d of 12)" % shared in result.stdout

    figure, out = tmp_path / "arm.json", tmp_path / "out"
    subprocess.run([tool_path("velloran-import"), str(scene), "--mesh", "Arm", str(figure)], check=True,
                   timeout=60, capture_output=True)
    subprocess.run([tool_path("velloran-compare"), "--quiet", "--figure", str(figure), str(out)], check=True,
                   timeout=DEADLINE, capture_output=True)
    for joint, column, method in ((0, 2, "lbs-file"), (0, 1, "dqs-heat"), (1, 1, "lbs-heat"), (1, 0, "cor")):
        row = method.split("-")[0]
        assert found[titles[joint]][row][column] == expected_cell(str(out / "poses.csv"), joint, method), \
            (joint, method)


@pytest.mark.parametrize("args, message", [
    ((), "usage: rig_table.py BUILD_DIR RIG [MESH...]"),
    ((FIXTURE, "Leg"), "rig_table.py: %s: no limb mesh Leg (it has Arm)" % FIXTURE),
    (("missing.tscn",), "velloran-import: missing.tscn: "),
])
def test_refusals(tool_path, args, message):
    result = run_tool(tool_path, *args) if args else \
        subprocess.run([sys.executable, SCRIPT], capture_output=True, text=True, timeout=DEADLINE)
    assert result.returncode == 2 and result.stdout == "", result.stdout
    assert result.stderr.startswith(message) and result.stderr.count("\n") == 1, result.stderr


def test_gbots_tables_stand_on_the_page(tool_path):
    if not os.path.isfile(GBOT):
        pytest.skip("no GBot at %s: the page's tables are not checked" % GBOT)
    result = run_tool(tool_path, GBOT, *PAGE_ORDER)
    assert result.returncode == 0, result.stderr
    with open(os.path.join(ROOT, "docs", "rig.md"), encoding="utf-8") as f:
        page = f.read()
    blocks = [b for b in result.stdout.split("\n\n") if b.startswith(("|", "**", "Elbows"))]
    assert len(blocks) == 1 + 1 + 2 * 9, blocks  # the summary, its heading, and nine tables with their titles
    for block in blocks:
        assert block in page, "docs/rig.md lacks, as the tool prints it:\n" + block
