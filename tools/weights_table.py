#!/usr/bin/env python3
"""docs/compare.md's table of methods against weight sets: for each figure and
method, at the joint the sheet bends, the first bend against the start
bend at which the outline crosses itself, and at the joint limit the
flipped triangles and the mean distortion of the mesh.

    /usr/bin/python3 tools/weights_table.py BUILD_DIR [FIGURE.json ...]

Runs BUILD_DIR/velloran-compare on the demo's figure and on each figure
file into a temporary folder and prints one Markdown table per figure.
"""

import csv
import os
import subprocess
import sys
import tempfile

from compare_plots import bend_of  # the plots' reading of a joint angle as a bend

SHEET_JOINT = 1   # src/compare/sheet.h: joint 2 counted from 1, or the last inner joint


def table(poses_csv):
    """{method: (first crossing bend or None, flipped, distortion_mean)} and
    the limit's bend, against the start bend."""
    with open(poses_csv, newline="") as f:
        rows = list(csv.DictReader(f))
    angles = [k for k in rows[0] if k.startswith("angle")]
    joint = "angle%d" % min(SHEET_JOINT, len(angles) - 1)
    start = {k: rows[0][k] for k in angles}
    own_way = 1 if bend_of(float(start[joint])) >= 0 else -1
    methods = list(dict.fromkeys(r["method"] for r in rows if r["set"] == "sweep" and r["pose"] == "0"))
    against = {}   # method: [(turned against, row)]
    for r in rows:
        if r["set"] not in ("sweep", "stress"):
            continue
        if any(r[k] != start[k] for k in angles if k != joint):
            continue
        turned = -own_way * bend_of(float(r[joint]))
        if turned >= 0:
            against.setdefault(r["method"], []).append((turned, r))
    result = {}
    limit_bend = None
    for m in methods:
        points = sorted(against[m], key=lambda p: p[0])
        crossing = next((t for t, r in points if int(r["crossings"]) > 0), None)
        limit_bend, limit = max((p for p in points if p[1]["set"] == "sweep"), key=lambda p: p[0])
        result[m] = (crossing, int(limit["flipped"]), float(limit["distortion_mean"]))
    return result, limit_bend


def main():
    if len(sys.argv) < 2:
        print("usage: weights_table.py BUILD_DIR [FIGURE.json ...]", file=sys.stderr)
        return 2
    build = sys.argv[1]
    compare = os.path.join(build, "velloran-compare")
    if not os.access(compare, os.X_OK):
        print("weights_table.py: no %s: build it first (make build)" % compare, file=sys.stderr)
        return 2
    figures = [None] + sys.argv[2:]
    for figure in figures:
        with tempfile.TemporaryDirectory() as out:
            command = [compare, "--quiet"] + (["--figure", figure] if figure else []) + [out]
            # velloran-compare's own one line says what went wrong.
            if subprocess.run(command).returncode != 0:
                return 2
            result, limit = table(os.path.join(out, "poses.csv"))
        name = os.path.splitext(os.path.basename(figure))[0] if figure else "demo"
        print("\n%s, joint limit %.0f degrees against the start bend:\n" % (name, limit))
        print("| method | zone weights: first crossing, flipped, distortion | heat weights: first crossing, flipped, distortion |")
        print("|---|---|---|")
        cell = lambda m: ("%.0f" % result[m][0] if result[m][0] is not None else "none") + \
            ", %d, %.2f" % result[m][1:]
        for zone, heat in (("lbs", "lbs-heat"), ("dqs", "dqs-heat"), ("cor", "cor-heat"), ("ddm", "ddm-heat")):
            print("| %s | %s | %s |" % (zone, cell(zone), cell(heat)))
        print("| demo | %s | |" % cell("demo"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
