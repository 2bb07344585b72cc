#!/usr/bin/env python3
"""docs/compare.md's table of the mesh's measures, from the tables of several
runs of velloran-compare: for each figure and method, at the figure's most
bent joint (the one bent furthest in the start pose, as
tools/crossing_table.py takes it), turned against its start bend to the
joint limit and to a bend of 150 degrees, the triangles turned over, the
mean and largest distortion, the worst shear and the worst squeeze.

    tools/mesh_table.py NAME=OUT_DIR...

Each OUT_DIR holds the poses.csv of one run (velloran-compare --figure
figures/NAME.json OUT_DIR). The limit is the sweep set's last pose that
way; 150 is the stress pose whose bend is nearest to it. Prints a Markdown
table.
"""

import csv
import sys

from compare_plots import bend_of  # the plots' reading of a joint angle as a bend

STRESS_BEND = 150


def read(path):
    """[(set, angles, {method: row})] in table order, one per pose."""
    poses = []
    with open(path, newline="") as f:
        rows = csv.DictReader(f)
        joints = [name for name in rows.fieldnames if name.startswith("angle")]
        key = None
        for row in rows:
            if (row["set"], row["pose"]) != key:
                key = (row["set"], row["pose"])
                poses.append((row["set"], [float(row[j]) for j in joints], {}))
            poses[-1][2][row["method"]] = row
    return poses


def picked(poses):
    """The joint (from 0), its start bend, and the joint's poses at the limit
    and at STRESS_BEND against the start bend, with their bends."""
    start = poses[0][1]
    bends = [bend_of(a) for a in start]
    joint = max(range(len(bends)), key=lambda j: abs(bends[j]))
    sign = 1 if bends[joint] >= 0 else -1
    against = {"sweep": [], "stress": []}
    for set_name, angles, rows in poses:
        if set_name in against and angles[joint] != start[joint] \
                and all(angles[j] == start[j] for j in range(len(start)) if j != joint):
            bend = sign * bend_of(angles[joint])
            if bend < sign * bends[joint]:
                against[set_name].append((bend, rows))
    limit = min(against["sweep"], key=lambda p: p[0])
    stress = min(against["stress"], key=lambda p: abs(p[0] + STRESS_BEND))
    return joint, bends[joint], [("limit", limit), ("%d" % STRESS_BEND, stress)]


def main():
    print("| figure | joint (start bend) | bend | method | flipped | distortion mean | distortion max "
          "| worst shear | worst squeeze |")
    print("|---|---|---|---|---|---|---|---|---|")
    for argument in sys.argv[1:]:
        name, folder = argument.split("=", 1)
        joint, start_bend, rows = picked(read(folder + "/poses.csv"))
        for label, (bend, methods) in rows:
            for method, row in methods.items():
                print("| %s | %d (%.0f) | %s (%.0f) | %s | %s | %.3g | %.3g | %.2f | %.3f |"
                      % (name, joint + 1, abs(start_bend), label, bend, method, row["flipped"],
                         float(row["distortion_mean"]), float(row["distortion_max"]),
                         float(row["conformal_max"]), float(row["area_min"])))


if __name__ == "__main__":
    main()
