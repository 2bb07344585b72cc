#!/usr/bin/env python3
"""docs/compare.md's table of first crossings, from the tables of several runs
of velloran-compare: for each figure and method, the bend of the figure's most
bent joint (the one bent furthest in the start pose) at which the outline
first crosses itself, turned against its start bend and with it, and the
share of the sweep set's poses in which the outline crosses, and the first
crossing in the curl (every inner joint turned together, either way): the
joints' mean bend there.

    tools/crossing_table.py NAME=OUT_DIR...

Each OUT_DIR holds the poses.csv of one run (velloran-compare --figure
figures/NAME.json OUT_DIR). Bends are given as the plots give them, in
degrees from straight, positive the way the start pose bends that joint;
"none" means the outline stays simple up to the stress set's bend of 170.
Prints a Markdown table.
"""

import csv
import math
import sys

from compare_plots import bend_of  # the plots' reading of a joint angle as a bend


def read(path):
    """[(set, angles, {method: crossings})] in table order, one per pose."""
    poses = []
    with open(path, newline="") as f:
        rows = csv.reader(f)
        header = next(rows)
        joints = [i for i, name in enumerate(header) if name.startswith("angle")]
        method, crossings = header.index("method"), header.index("crossings")
        key = None
        for row in rows:
            if (row[0], row[1]) != key:
                key = (row[0], row[1])
                poses.append((row[0], [float(row[i]) for i in joints], {}))
            poses[-1][2][row[method]] = int(row[crossings])
    return poses


def numbers(poses):
    """The joint (from 0), its start bend, and per method the first crossing
    bend against and with the start bend and the share of crossed sweep
    poses."""
    start = poses[0][1]
    bends = [bend_of(a) for a in start]
    joint = max(range(len(bends)), key=lambda j: abs(bends[j]))
    sign = 1 if bends[joint] >= 0 else -1
    methods = list(poses[0][2])
    turned = []  # (the joint's bend the start pose's way positive, crossings) of the joint's own poses
    for set_name, angles, crossings in poses:
        if set_name in ("sweep", "stress") and all(angles[j] == start[j] for j in range(len(start)) if j != joint) \
                and angles[joint] != start[joint]:
            turned.append((sign * bend_of(angles[joint]), crossings))
    own = sign * bends[joint]
    result = {}
    sweep = [c for s, _, c in poses if s == "sweep"]
    for m in methods:
        first = {}
        for way, ahead in (("against", lambda b: b < own), ("with", lambda b: b > own)):
            steps = sorted((p for p in turned if ahead(p[0])), key=lambda p: abs(p[0] - own))
            hit = next((b for b, c in steps if c[m] > 0), None)
            first[way] = hit
        share = sum(1 for c in sweep if c[m] > 0) / len(sweep)
        result[m] = (first["against"], first["with"], share)
    curl = curl_first_crossings(poses, methods)
    result = {m: result[m] + (curl[m],) for m in methods}
    return joint, bends[joint], methods, result


def wrapped(degrees):
    """A turn brought into (-180, 180]."""
    return degrees - 360 * math.ceil((degrees - 180) / 360)


def curl_first_crossings(poses, methods):
    """{method: the mean bend from straight, in degrees, of the first pose of
    the curl in which the outline crosses, the nearer of the two ways to the
    start pose, or None}."""
    start = poses[0][1]
    ways = {}   # way (1 or -1) -> [(turn, mean bend, crossings)]
    for set_name, angles, crossings in poses:
        if set_name not in ("curl", "curl-stress"):
            continue
        turn = sum(wrapped(a - s) for a, s in zip(angles, start)) / len(start)
        bend = sum(abs(bend_of(a)) for a in angles) / len(angles)
        ways.setdefault(1 if turn > 0 else -1, []).append((abs(turn), bend, crossings))
    first = {}
    for m in methods:
        hits = []
        for steps in ways.values():
            hit = next((b for _, b, c in sorted(steps, key=lambda s: s[0]) if c[m] > 0), None)
            if hit is not None:
                hits.append(hit)
        first[m] = min(hits) if hits else None
    return first


def main():
    print("| figure | joint (start bend) | method | first crossing, against | first crossing, with | sweep poses crossed "
          "| first crossing in the curl |")
    print("|---|---|---|---|---|---|---|")
    for argument in sys.argv[1:]:
        name, folder = argument.split("=", 1)
        joint, start_bend, methods, result = numbers(read(folder + "/poses.csv"))
        for m in methods:
            against, with_, share, curl = result[m]
            show = lambda b: "none" if b is None else "%.0f" % b
            print("| %s | %d (%.0f) | %s | %s | %s | %.1f%% | %s |"
                  % (name, joint + 1, abs(start_bend), m, show(against), show(with_), 100 * share, show(curl)))


if __name__ == "__main__":
    main()
