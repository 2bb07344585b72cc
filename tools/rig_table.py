#!/usr/bin/env python3
"""docs/rig.md's tables, measured on a rig: for each limb mesh and each of its
inner joints, per method and kind of weights (zones, heat, file), the bend at
which the outline first crosses itself turned further the start pose's way /
back through straight and beyond, and the triangles turned over at the joint
limit the same two ways; the summary table of lbs at joint 1; and the counts
the page's prose gives.

    /usr/bin/python3 tools/rig_table.py BUILD_DIR RIG [MESH...]

Lists the rig's limb meshes with BUILD_DIR/velloran-import RIG, writes each
(or each MESH named, in that order) as a figure into a temporary folder and
runs BUILD_DIR/velloran-compare --quiet --figure LIMB.json --joint 1 on it,
with --methods the tables' own: the sweep and the stress set turn every inner
joint alone, so one run's poses.csv holds every joint's rows, the same
whichever joint --joint names (it names the joint of the pictures only). A
joint's rows are the sweep's and the stress set's poses that turn that joint
alone. Bends are in degrees from straight, positive the way the start pose
bends the joint; "none" means the outline stays simple up to the stress set's
bend of 170; the limit each way is the sweep's last pose that way. Prints
Markdown.
"""

import csv
import os
import re
import subprocess
import sys
import tempfile

from compare_plots import bend_of  # the plots' reading of a joint angle as a bend
from mesh_table import read as read_table  # poses.csv's rows grouped by pose

# The tables' rows, each method by kind of weights: (zones, heat, file).
ROWS = (("demo", ("demo", None, None)),
        ("lbs", ("lbs", "lbs-heat", "lbs-file")),
        ("dqs", ("dqs", "dqs-heat", "dqs-file")),
        ("cor", ("cor", "cor-heat", "cor-file")),
        ("ddm", ("ddm", "ddm-heat", "ddm-file")))
METHODS = [m for _, kinds in ROWS for m in kinds if m]
WAYS = ("with", "against")  # further the start pose's way; back through straight
LISTING = re.compile(r"^(.+): (\d+) vertices, (\d+) triangles, chain (.+)$")
SUMMARY_JOINT = 0  # joint 1, the elbow, the knee or the waist


def limb_meshes(listing):
    """[(mesh name, vertex count)] of velloran-import's listing."""
    meshes = []
    for line in listing.splitlines():
        found = LISTING.match(line)
        if found:
            meshes.append((found.group(1), int(found.group(2))))
    return meshes


def read_poses(path):
    """[(set, angles, {method: row})] of the sweep and the stress set, in
    table order, one per pose."""
    return [pose for pose in read_table(path) if pose[0] in ("sweep", "stress")]


def joint_numbers(poses, joint):
    """{"start": the joint's start bend (the start pose's way positive),
    "limits": {way: the sweep's last bend}, "cells": {(method, way): (first
    crossing bend or None, flipped at the limit)}}."""
    start = poses[0][1]
    sign = 1 if bend_of(start[joint]) >= 0 else -1
    own = sign * bend_of(start[joint])
    turned = {way: [] for way in WAYS}  # way: [(turn from the start, bend, set, {method: row})]
    for set_name, angles, rows in poses:
        if angles[joint] == start[joint] or any(a != s for j, (a, s) in enumerate(zip(angles, start)) if j != joint):
            continue
        bend = sign * bend_of(angles[joint])
        turned["with" if bend > own else "against"].append((abs(bend - own), bend, set_name, rows))
    limits, cells = {}, {}
    for way, steps in turned.items():
        steps.sort(key=lambda step: step[0])
        # A joint that starts at its limit one way reaches it there.
        _, limits[way], _, at_limit = max((s for s in steps if s[2] == "sweep"), key=lambda step: step[0],
                                          default=(0, own, "sweep", poses[0][2]))
        for m in at_limit:
            hit = next((bend for _, bend, _, rows in steps if int(rows[m]["crossings"]) > 0), None)
            cells[m, way] = (hit, int(at_limit[m]["flipped"]))
    return {"start": own, "limits": limits, "cells": cells}


def shared_vertices(weights_csv):
    """How many vertices the file's weights give to more than one bone."""
    with open(weights_csv, newline="") as f:
        rows = list(csv.DictReader(f))
    return sum(1 for r in rows if r["weights"] == "file"
               and sum(1 for k, v in r.items() if k.startswith("bone") and float(v) > 0) > 1)


def span(low, high, digits="%d"):
    """"low to high", or the one number where they are the same."""
    return digits % low if digits % low == digits % high else (digits + " to " + digits) % (low, high)


def shown(bend):
    """A bend as the tables give it."""
    return "none" if bend is None else "%.0f" % bend if "%.0f" % bend != "-0" else "0"


def crossings(cells, method):
    """A method's first crossings each way, "W / A"."""
    return " / ".join(shown(cells[method, way][0]) for way in WAYS)


def row(cells):
    """A Markdown table row, an empty cell left blank."""
    return "|" + "|".join(" %s " % c if c else " " for c in cells) + "|"


def cell(cells, method):
    """A method's full cell, "W / A; flipped W / flipped A", or empty."""
    if not method or (method, WAYS[0]) not in cells:
        return ""
    return "%s; %s" % (crossings(cells, method), " / ".join("%d" % cells[method, way][1] for way in WAYS))


def earlier(joint, first, second, way):
    """How many degrees sooner from the start pose the first method's outline
    crosses than the second's, that way: None for neither crossing, inf for
    only the first."""
    turns = []
    for m in (first, second):
        bend = joint["cells"][m, way][0]
        turns.append(float("inf") if bend is None else abs(bend - joint["start"]))
    if turns == [float("inf")] * 2:
        return None
    return turns[1] - turns[0]


def prose_counts(limbs):
    """The page's counts, one Markdown list item each, from
    [(name, vertices, shared, [joint results])]."""
    lines = []
    directions = [(name, way, joints[SUMMARY_JOINT]) for name, _, _, joints in limbs for way in WAYS]
    ties_shown = lambda n: "no tie" if n == 0 else "1 tie" if n == 1 else "%d ties" % n
    for method in ("lbs", "dqs", "cor", "ddm"):
        file_, heat = method + "-file", method + "-heat"
        sooner, ties, other = [], 0, []
        for name, way, joint in directions:
            by = earlier(joint, file_, heat, way)
            if by is not None and by > 0:
                sooner.append(by)
            elif by is None or by == 0:
                ties += 1
            else:
                other.append("%s %s: %s against %s" % (name, way, shown(joint["cells"][file_, way][0]),
                                                         shown(joint["cells"][heat, way][0])))
        finite = [b for b in sooner if b != float("inf")]
        lines.append("- %s: the file's weights cross at a smaller bend than heat in %d of the %d directions%s, %s%s"
                     % (method, len(sooner), len(directions),
                        ", by %s degrees" % span(min(finite), max(finite), "%.0f") if finite else "",
                        ties_shown(ties), "; not in " + ", ".join(other) if other else ""))
    flipped = {"heat": [], "file": []}
    fewer = more = same = 0
    for _, way, joint in directions:
        for method in ("lbs", "dqs", "cor", "ddm"):
            heat, file_ = (joint["cells"][method + kind, way][1] for kind in ("-heat", "-file"))
            flipped["heat"].append(heat)
            flipped["file"].append(file_)
            fewer, more, same = fewer + (file_ < heat), more + (file_ > heat), same + (file_ == heat)
    lines.append("- flipped at the limit at joint 1 (lbs, dqs, cor, ddm, both ways): heat %s, file %s; "
                 "file fewer in %d, more in %d, as many in %d"
                 % (span(min(flipped["heat"]), max(flipped["heat"])), span(min(flipped["file"]), max(flipped["file"])),
                    fewer, more, same))
    shared, vertices = [limb[2] for limb in limbs], [limb[1] for limb in limbs]
    lines.append("- vertices shared between bones by the file's weights: %s of each mesh's %s (%s)"
                 % (span(min(shared), max(shared)), span(min(vertices), max(vertices)),
                    ", ".join("%s %d of %d" % (limb[0], limb[2], limb[1]) for limb in limbs)))
    return lines


def measure(build, rig, names, folder):
    """[(name, vertices, shared, [joint results])] of the rig's limb meshes,
    or an error line."""
    importer = os.path.join(build, "velloran-import")
    compare = os.path.join(build, "velloran-compare")
    for program in (importer, compare):
        if not os.access(program, os.X_OK):
            return "rig_table.py: no %s: build it first (make build)" % program
    # velloran-import's and velloran-compare's own one line says what went wrong.
    listing = subprocess.run([importer, rig], stdout=subprocess.PIPE, text=True)
    if listing.returncode != 0:
        return ""
    meshes = dict(limb_meshes(listing.stdout))
    if not meshes:
        return "rig_table.py: %s: no mesh lies on a chain of bones" % rig
    for name in names:
        if name not in meshes:
            return "rig_table.py: %s: no limb mesh %s (it has %s)" % (rig, name, ", ".join(meshes))
    limbs = []
    for name in names or list(meshes):
        # Named after the mesh, for the lines velloran-compare may say about it.
        figure = os.path.join(folder, re.sub(r"[^\w.-]", "_", name) + ".json")
        out = os.path.join(folder, "out")
        if subprocess.run([importer, rig, "--mesh", name, figure]).returncode != 0:
            return ""
        if subprocess.run([compare, "--quiet", "--figure", figure, "--joint", "1", "--methods", ",".join(METHODS),
                           out]).returncode != 0:
            return ""
        poses = read_poses(os.path.join(out, "poses.csv"))
        joints = [joint_numbers(poses, joint) for joint in range(len(poses[0][1]))]
        limbs.append((name, meshes[name], shared_vertices(os.path.join(out, "weights.csv")), joints))
    return limbs


def main():
    if len(sys.argv) < 3:
        print("usage: rig_table.py BUILD_DIR RIG [MESH...]", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        limbs = measure(sys.argv[1], sys.argv[2], sys.argv[3:], folder)
    if isinstance(limbs, str):
        if limbs:
            print(limbs, file=sys.stderr)
        return 2
    print("Elbows, knees and the waist (joint 1), first crossing each way, lbs:\n")
    print("| limb | zones | heat | file |\n|---|---|---|---|")
    for name, _, _, joints in limbs:
        print(row([name] + [crossings(joints[SUMMARY_JOINT]["cells"], m) for m in ROWS[1][1]]))
    print()
    print("\n".join(prose_counts(limbs)))
    for name, _, _, joints in limbs:
        for number, joint in enumerate(joints, 1):
            print("\n**%s joint %d** (start bend %s; limit reached at %s):\n"
                  % (name, number, shown(joint["start"]), " / ".join(shown(joint["limits"][w]) for w in WAYS)))
            print("| method | zones | heat | file |\n|---|---|---|---|")
            for method, kinds in ROWS:
                print(row([method] + [cell(joint["cells"], m) for m in kinds]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
