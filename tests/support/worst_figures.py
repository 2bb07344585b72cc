"""The worst shapes the figure format allows, as figure files: a 3-bone comb
of 1,300 teeth, a 3-bone star of 4,096 points, a 64-bone tube of 4,096
points. The viewer's endings while it binds (tests/live/e2e_live.py) and
bench/bind_answer.py write them with write_figure."""

import json
import math


def comb(teeth=1300):
    """Three bones along x, 10 units each, under a sawtooth of the given teeth."""
    length, width = 30.0, 30.0 / teeth
    outline = []
    for i in range(teeth):
        x = i * width
        outline += [[x, -0.3], [x + 0.3 * width, -3.0], [x + 0.6 * width, -3.0]]
    outline += [[length, -0.3], [length, 0.3], [0.0, 0.3]]
    return {"name": "comb", "joints": [[0, 0], [10, 0], [20, 0], [30, 0]], "outline": outline}


def star(points=4096):
    """Three bones across the middle of a star of points / 2 spikes."""
    outline = []
    for i in range(points):
        angle = 2 * math.pi * i / points
        radius = 4.0 if i % 2 == 0 else 2.0
        outline.append([1.5 + radius * math.cos(angle), radius * math.sin(angle)])
    return {"name": "star", "joints": [[0, 0], [1, 0], [2, 0], [3, 0]], "outline": outline}


def tube(bones=64, points=4096):
    """A straight chain of unit bones inside a tube half a unit wide each way."""
    side = points // 2
    top = [[bones * i / (side - 1), -0.5] for i in range(side)]
    bottom = [[bones * i / (side - 1), 0.5] for i in range(side)]
    return {"name": "tube", "joints": [[i, 0] for i in range(bones + 1)], "outline": top + bottom[::-1]}


SHAPES = {"comb": comb, "star": star, "tube": tube}


def write_figure(shape, path):
    """Writes the shape (a key of SHAPES) as a figure file at path."""
    figure = {"format": "velloran-figure 1", **SHAPES[shape]()}
    figure["outline"] = [[round(x, 5), round(y, 5)] for x, y in figure["outline"]]
    with open(path, "w") as out:
        json.dump(figure, out)
