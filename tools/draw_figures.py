#!/usr/bin/env python3
"""Draws the shipped figures (figures/arm.json, tail.json, finger.json and
eel.json): for each, a nearly straight chain of joints and a width on each
side of it along its length, walked into a closed outline of [x, y] points,
which the loader binds to the nearest bone.

    tools/draw_figures.py [FOLDER]      (default: figures/ beside tools/)

The outline runs out along the side of the normal (dy, -dx) (the demo's
positive offsets), round the far tip, and back along the other side, with
the near tip closed by a round cap. Each width is a sum of smooth bumps, so a
figure is drawn by saying where it is thick: a bulging elbow, a knuckle, a
fin. The same run writes the same bytes.
"""

import json
import math
import os
import sys

FORMAT = "velloran-figure 1"
DIGITS = 4  # model units to four decimals: far below a pixel at any zoom the viewers use


def bump(s, centre, width, height):
    """A smooth bump of the given height at centre, about width wide."""
    return height * math.exp(-((s - centre) / width) ** 2)


def smoothstep(a, b, s):
    """0 before a, 1 after b, smooth between."""
    if s <= a:
        return 0.0
    if s >= b:
        return 1.0
    u = (s - a) / (b - a)
    return u * u * (3 - 2 * u)


class Chain:
    """A polyline of joints walked by arc length, its direction eased
    across each joint so that the outline bends smoothly there."""

    def __init__(self, joints, ease=0.35):
        self.joints = joints
        self.ease = ease
        self.starts = [0.0]
        self.dirs = []
        for (ax, ay), (bx, by) in zip(joints, joints[1:]):
            length = math.hypot(bx - ax, by - ay)
            self.dirs.append(((bx - ax) / length, (by - ay) / length))
            self.starts.append(self.starts[-1] + length)
        self.length = self.starts[-1]

    def at(self, s):
        """The point at arc length s and the eased unit direction there."""
        i = 0
        while i < len(self.dirs) - 1 and s > self.starts[i + 1]:
            i += 1
        ax, ay = self.joints[i]
        ux, uy = self.dirs[i]
        along = s - self.starts[i]
        px, py = ax + ux * along, ay + uy * along
        dx, dy = ux, uy
        for j in range(1, len(self.dirs)):
            # Across joint j, from the direction of bone j-1 to that of bone j.
            w = smoothstep(self.starts[j] - self.ease, self.starts[j] + self.ease, s)
            if self.starts[j] - self.ease < s < self.starts[j] + self.ease:
                (bx, by), (cx, cy) = self.dirs[j - 1], self.dirs[j]
                dx, dy = bx * (1 - w) + cx * w, by * (1 - w) + cy * w
        norm = math.hypot(dx, dy)
        return px, py, dx / norm, dy / norm


def outline(chain, width_pos, width_neg, samples, cap=8):
    """samples points out along the positive side, a round cap at the far
    tip, samples back along the negative side and a cap at the near tip."""
    points = []
    margin = 0.0
    for k in range(samples):
        s = margin + (chain.length - 2 * margin) * k / (samples - 1)
        px, py, ux, uy = chain.at(s)
        w = width_pos(s)
        points.append((px + uy * w, py - ux * w))
    for end, sides in ((chain.length, (width_pos, width_neg)), (0.0, (width_neg, width_pos))):
        px, py, ux, uy = chain.at(end)
        r0, r1 = sides[0](end), sides[1](end)
        sign = 1 if end > 0 else -1
        for k in range(1, cap):
            a = math.pi * k / cap
            r = r0 + (r1 - r0) * k / cap
            # From the side just walked, round the tip to the other side: from
            # the normal through the bone's direction at the far tip, from
            # minus the normal through minus the direction at the near one.
            nx = sign * (uy * math.cos(a) + ux * math.sin(a))
            ny = sign * (-ux * math.cos(a) + uy * math.sin(a))
            points.append((px + nx * r, py + ny * r))
        if end > 0:
            for k in range(samples):
                s = chain.length - margin - (chain.length - 2 * margin) * k / (samples - 1)
                qx, qy, vx, vy = chain.at(s)
                w = width_neg(s)
                points.append((qx - vy * w, qy + vx * w))
    return points


def figure_text(name, joints, points, blend=None, limit=None):
    """The file, one joint and one point a line, as velloran-compare
    --write-figure lays its files out."""
    def num(v):
        v = round(v, DIGITS)
        return str(int(v)) if v == int(v) else repr(v)

    def pair(p):
        return "[" + num(p[0]) + "," + num(p[1]) + "]"

    lines = ["{", '  "format": ' + json.dumps(FORMAT) + ",", '  "name": ' + json.dumps(name) + ",",
             '  "joints": [']
    lines += ["    " + pair(j) + ("," if i + 1 < len(joints) else "") for i, j in enumerate(joints)]
    lines.append("  ],")
    if blend is not None:
        lines.append('  "blend": [')
        lines += ["    " + pair(b) + ("," if i + 1 < len(blend) else "") for i, b in enumerate(blend)]
        lines.append("  ],")
    if limit is not None:
        lines.append('  "limit": ' + str(limit) + ",")
    lines.append('  "outline": [')
    lines += ["    " + pair(p) + ("," if i + 1 < len(points) else "") for i, p in enumerate(points)]
    lines += ["  ]", "}"]
    return "\n".join(lines) + "\n"


def arm():
    """Shoulder to hand: a thick upper arm with its biceps, an elbow that
    bulges out behind, a forearm that swells below the elbow and narrows to
    the wrist, and a flat hand."""
    joints = [(0, 0), (3.2, 0.25), (6.1, 0.05), (7.3, 0.2)]
    chain = Chain(joints, ease=0.3)
    elbow, wrist = chain.starts[1], chain.starts[2]

    def front(s):  # the positive side: biceps and the inside of the forearm
        return (0.78 - 0.12 * smoothstep(0, elbow, s) + bump(s, 1.5, 0.9, 0.16)
                + bump(s, elbow + 0.9, 0.7, 0.1) - 0.3 * smoothstep(elbow + 0.8, wrist, s)
                + bump(s, wrist + 0.55, 0.35, 0.08))

    def back(s):  # the negative side: triceps, the elbow's point, the forearm's back
        return (0.74 - 0.14 * smoothstep(0, elbow, s) + bump(s, 1.8, 1.0, 0.1)
                + bump(s, elbow, 0.28, 0.22) + bump(s, elbow + 0.9, 0.7, 0.06)
                - 0.28 * smoothstep(elbow + 0.8, wrist, s) + bump(s, wrist + 0.55, 0.35, 0.06))

    return "arm", joints, outline(chain, front, back, 56), None, None


def tail():
    """Eight bones, each shorter than the one before, the tail tapering
    from a thick root to a thin tip."""
    lengths = [1.5, 1.35, 1.2, 1.05, 0.9, 0.75, 0.6, 0.5]
    joints, x, y, heading = [(0.0, 0.0)], 0.0, 0.0, 0.0
    for i, length in enumerate(lengths):
        heading += math.radians(4 if i % 2 == 0 else 2)  # a gentle curl, a few degrees a joint
        x, y = x + length * math.cos(heading), y + length * math.sin(heading)
        joints.append((x, y))
    chain = Chain(joints, ease=0.25)

    def width(s):
        u = s / chain.length
        return 0.8 * (1 - u) ** 1.3 + 0.04

    return "tail", joints, outline(chain, width, width, 80, cap=6), None, None


def finger():
    """Three short bones, the phalanges, with knuckles at the joints on the
    back of the finger and pads between them underneath; a rounded tip."""
    joints = [(0, 0), (1.0, 0.04), (1.65, 0.08), (2.15, 0.1)]
    chain = Chain(joints, ease=0.12)
    knuckles = chain.starts[1:3]

    def back(s):  # the positive side, the back of the finger: knuckles
        return (0.24 - 0.05 * smoothstep(0, chain.length, s) + bump(s, 0.0, 0.12, 0.05)
                + sum(bump(s, k, 0.09, 0.05) for k in knuckles))

    def palm(s):  # the negative side: pads between the creases at the joints
        return (0.23 - 0.05 * smoothstep(0, chain.length, s)
                + bump(s, 0.5, 0.25, 0.03) + bump(s, 1.33, 0.18, 0.03) + bump(s, 1.9, 0.15, 0.04)
                - sum(bump(s, k, 0.05, 0.025) for k in knuckles))

    return "finger", joints, outline(chain, back, palm, 48, cap=8), None, None


EEL_CAP = 12


def eel(samples=508):
    """Sixteen bones of a long eel: a blunt head, a body that keeps its
    width, a fin along the back that grows toward the tail, and a thin tip.
    Over a thousand outline points, for the benchmark, which draws it with
    other numbers of samples along each side (2 * samples + 2 * (EEL_CAP -
    1) points in all)."""
    joints, x, y, heading = [(0.0, 0.0)], 0.0, 0.0, 0.0
    for i in range(16):
        heading = math.radians(3) * math.sin(i * 0.8)  # a slight wave, a few degrees a joint
        x, y = x + math.cos(heading), y + math.sin(heading)
        joints.append((x, y))
    chain = Chain(joints, ease=0.3)
    length = chain.length

    def body(s):
        u = s / length
        head = 0.38 + 0.12 * smoothstep(0, 1.2, s)
        return head * (1 - 0.8 * smoothstep(0.45, 1.0, u)) + 0.03

    def back(s):  # the fin along the back, from the middle to the tip
        u = s / length
        return body(s) + 0.14 * smoothstep(0.35, 0.75, u) * (1 - smoothstep(0.9, 1.0, u))

    return "eel", joints, outline(chain, back, body, samples, cap=EEL_CAP), None, None


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 os.pardir, "figures")
    for make in (arm, tail, finger, eel):
        name, joints, points, blend, limit = make()
        path = os.path.join(folder, name + ".json")
        with open(path, "w") as f:
            f.write(figure_text(name, joints, points, blend, limit))
        print(f"{os.path.normpath(path)}: {len(joints) - 1} bones, {len(points)} outline points")


if __name__ == "__main__":
    main()
