#!/usr/bin/env python3
"""Time of one whole comparison run on one core.

    /usr/bin/python3 bench/compare_run.py --build build [--runs 5]

Runs build/velloran-compare into a fresh folder --runs times, pinned to one
CPU, and then tools/compare_plots.py on its table the same way. For each it
reports the median and the slowest wall time and the median CPU time (user +
system) of the child process, and the two added up: the whole run (every
pose set and method, poses.csv, the sheet, the GIF and the two plots) should
take under 2 s.

Then velloran-compare --figure on the shipped demo, tail and eel (--runs
times each), and on the eel drawn with 256 to 4,096 outline points by
tools/draw_figures.py (the same chain, the same poses;
one run each): how the
time grows with the outline's points, as the exponent of a power law fitted
between the smallest and the largest. Prints the tables and writes them as
markdown to <build>/compare-bench.md. Exit status 0 even when the target is
missed, unless --strict.
"""

import argparse
import json
import math
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TARGET_SECONDS = 2.0
FIGURES = ("demo", "tail", "eel")
RESAMPLED = (256, 512, 1024, 2048, 4096)  # the eel's outline points, up to the format's most

sys.path.insert(0, os.path.join(ROOT, "tools"))
import draw_figures  # noqa: E402  the shipped figures' own drawing, at other resolutions


def pin_to_one_cpu():
    """Runs in the child before exec: keep to the first CPU this process may use."""
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def timed(command):
    """(wall seconds, CPU seconds) of one child run; raises on failure."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, preexec_fn=pin_to_one_cpu, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (command[0], done.returncode, done.stderr.strip()))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def measure(label, make_command, runs):
    print("  %s, %d runs on one CPU ..." % (label, runs), flush=True)
    walls, cpus = [], []
    for _ in range(runs):
        wall, cpu = timed(make_command())
        walls.append(wall)
        cpus.append(cpu)
    return label, statistics.median(walls), max(walls), statistics.median(cpus)


def figure_runs(program, runs, fresh_folder):
    """[(label, points, median, slowest, cpu)] of the shipped figures, then
    of the eel drawn with each of RESAMPLED outline points."""
    results = []
    for name in FIGURES:
        path = os.path.join(ROOT, "figures", name + ".json")
        with open(path) as f:
            points = len(json.load(f)["outline"])
        label, median, slowest, cpu = measure("--figure figures/%s.json" % name,
                                              lambda: [program, "--figure", path, fresh_folder()], runs)
        results.append((label, points, median, slowest, cpu))
    work = tempfile.mkdtemp(prefix="compare-bench-eel-")
    try:
        for count in RESAMPLED:
            samples = (count - 2 * (draw_figures.EEL_CAP - 1)) // 2
            name, joints, points, blend, limit = draw_figures.eel(samples)
            count = len(points)
            path = os.path.join(work, "eel-%d.json" % count)
            with open(path, "w") as f:
                f.write(draw_figures.figure_text(name, joints, points, blend, limit))
            label, median, slowest, cpu = measure("the eel at %d points" % count,
                                                  lambda: [program, "--figure", path, fresh_folder()], 1)
            results.append((label, count, median, slowest, cpu))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--strict", action="store_true")
    args = parser.parse_args()

    program = os.path.join(args.build, "velloran-compare")
    plots = os.path.join(ROOT, "tools", "compare_plots.py")
    folders = []

    def fresh_folder():
        folders.append(tempfile.mkdtemp(prefix="compare-bench-"))
        return folders[-1]

    try:
        results = [measure("velloran-compare (poses.csv, sheet.png, sweep.gif)",
                           lambda: [program, fresh_folder()], args.runs)]
        table_dir = folders[-1]
        results.append(measure("compare_plots.py (area.png, crossings.png)",
                               lambda: [sys.executable, plots, table_dir], args.runs))
        figures = figure_runs(program, args.runs, fresh_folder)
    except (OSError, RuntimeError) as e:
        print("compare_run: %s" % e, file=sys.stderr)
        return 1
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)

    lines = ["| step, one CPU, %d runs | median wall | slowest wall | median CPU |" % args.runs,
             "|---|---|---|---|"]
    for label, median, slowest, cpu in results:
        lines.append("| %s | %.2f s | %.2f s | %.2f s |" % (label, median, slowest, cpu))
    whole = sum(r[1] for r in results), sum(r[2] for r in results), sum(r[3] for r in results)
    lines.append("| the whole run, both steps | %.2f s | %.2f s | %.2f s |" % whole)
    verdict = "%s: the whole run took %.2f s at the slowest (target under %.1f s)" % (
        "met" if whole[1] < TARGET_SECONDS else "MISSED", whole[1], TARGET_SECONDS)
    lines += ["", verdict, "",
              "| velloran-compare, one CPU | outline points | median wall | slowest wall | median CPU |",
              "|---|---|---|---|---|"]
    for label, points, median, slowest, cpu in figures:
        lines.append("| %s | %d | %.2f s | %.2f s | %.2f s |" % (label, points, median, slowest, cpu))
    small, large = figures[len(FIGURES)], figures[-1]
    growth = math.log(large[2] / small[2]) / math.log(large[1] / small[1])
    lines += ["", "the eel's time grows as its points to the power %.2f from %d to %d points" %
              (growth, small[1], large[1])]
    text = "\n".join(lines) + "\n"
    print(text, end="")
    with open(os.path.join(args.build, "compare-bench.md"), "w") as f:
        f.write(text)
    return 1 if args.strict and whole[1] >= TARGET_SECONDS else 0


if __name__ == "__main__":
    sys.exit(main())
