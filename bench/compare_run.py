#!/usr/bin/env python3
"""Time of one whole comparison run on one core.

    /usr/bin/python3 bench/compare_run.py --build build [--runs 5]
        [--before OLD_BUILD] [--targets-only] [--worst]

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

--before OLD_BUILD adds the speed targets, each measured side by side in
this one run: the same work (--methods with the nine methods an older
build has, --jobs 1) on one CPU, this build's CPU time over OLD_BUILD's
velloran-compare's, on the eel and on a straight tube of 64 bones and
4,096 outline points, the runs of the two builds taking turns; then this
build's wall time for everything on two CPUs, on the demo's figure, the eel
and the tube. --worst adds the worst shapes the format allows, everything on
two CPUs, each cut off at WORST_CUTOFF seconds: a 3-bone comb of 1,300
teeth, a 3-bone star of 4,096 points, and the tube. --targets-only skips
the tables above. --slopes adds how this build's CPU time on one thread
grows with the bones (tubes of 8 to 64 bones, 1,024 points) and with the
points (tubes of 16 bones, 512 to 4,096 points): the exponent of a power
law fitted between the smallest and the largest.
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
# The methods every build since the bone-heat weights and DDM has: the same
# work across releases.
TODAYS_METHODS = "demo,lbs,dqs,cor,lbs-heat,dqs-heat,cor-heat,ddm-heat,ddm"
WORST_CUTOFF = 300  # seconds
FIGURES = ("demo", "tail", "eel")
RESAMPLED = (256, 512, 1024, 2048, 4096)  # the eel's outline points, up to the format's most

sys.path.insert(0, os.path.join(ROOT, "tools"))
import draw_figures  # noqa: E402  the shipped figures' own drawing, at other resolutions


def pin_to_one_cpu():
    """Runs in the child before exec: keep to the first CPU this process may use."""
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def pin_to(count):
    """A preexec function keeping the child to the first count CPUs this
    process may use."""
    cpus = sorted(os.sched_getaffinity(0))[:count]
    return lambda: os.sched_setaffinity(0, cpus)


def timed(command, pin=pin_to_one_cpu, timeout=None):
    """(wall seconds, CPU seconds) of one child run; raises on failure."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, preexec_fn=pin, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, timeout=timeout)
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


def write_figure(folder, name, joints, points):
    """A figure file of the chain and outline in folder; its path."""
    path = os.path.join(folder, name + ".json")
    with open(path, "w") as f:
        f.write(draw_figures.figure_text(name, joints, points))
    return path


def tube(bones=64, points=4096):
    """A straight tube of unit bones, its two sides points / 2 apiece."""
    side = points // 2
    joints = [(float(b), 0.0) for b in range(bones + 1)]
    length = float(bones)
    below = [(0.01 + (length - 0.02) * k / (side - 1), 0.2) for k in range(side)]
    above = [(x, -0.2) for x, _ in reversed(below)]
    return "tube", joints, below + above


def comb(teeth=1300, bones=3):
    """A straight back with a row of pointed teeth below it, 3 points a
    tooth, along a chain of bones."""
    length, depth = 30.0, 0.6
    width = length / teeth
    points = []
    for k in range(teeth):
        x = k * width
        points += [(x + 0.05 * width, 0.0), (x + 0.5 * width, depth), (x + 0.95 * width, 0.0)]
    points += [(length, -0.3), (0.0, -0.3)]
    joints = [(length * b / bones, 0.0) for b in range(bones + 1)]
    return "comb", joints, points


def star(points=4096, bones=3):
    """Spikes all round, every other point out at the tips, about the
    middle of a chain of bones that runs across it."""
    outer, inner = 10.0, 5.0
    ring = [((outer if k % 2 == 0 else inner) * math.cos(2 * math.pi * k / points),
             (outer if k % 2 == 0 else inner) * math.sin(2 * math.pi * k / points)) for k in range(points)]
    joints = [(-outer + 2 * outer * b / bones, 0.0) for b in range(bones + 1)]
    return "star", joints, ring


def targets(program, before, worst, fresh_folder):
    """The lines of the speed targets' table: each target, what it measures
    on which build, the numbers and the aim."""
    work = tempfile.mkdtemp(prefix="compare-bench-shapes-")
    eel = os.path.join(ROOT, "figures", "eel.json")
    tube_file = write_figure(work, *tube())
    lines = ["| target | before | now | ratio or wall | aim |", "|---|---|---|---|---|"]
    try:
        for label, figure, runs, aim in (("CPU, one thread, the same work: eel", eel, 3, 0.35),
                                         ("CPU, one thread, the same work: 64 bones, 4,096 points", tube_file, 1,
                                          0.2)):
            olds, news = [], []
            for _ in range(runs):  # the two builds take turns
                print("  %s, before ..." % label, flush=True)
                olds.append(timed([os.path.join(before, "velloran-compare"), "--figure", figure,
                                   fresh_folder()])[1])
                print("  %s, now ..." % label, flush=True)
                news.append(timed([program, "--methods", TODAYS_METHODS, "--jobs", "1", "--quiet", "--figure",
                                   figure, fresh_folder()])[1])
            old, new = statistics.median(olds), statistics.median(news)
            lines.append("| %s | %.2f s | %.2f s | %.3f | at most %.2f |" % (label, old, new, new / old, aim))
        for label, figure, aim in (("wall, 2 CPUs, everything: demo", None, 1.5), ("the same: eel", eel, 8),
                                   ("the same: 64 bones, 4,096 points", tube_file, 40)):
            print("  %s ..." % label, flush=True)
            command = [program, "--quiet"] + (["--figure", figure] if figure else []) + [fresh_folder()]
            wall = timed(command, pin=pin_to(2))[0]
            lines.append("| %s | | | %.2f s | at most %g s |" % (label, wall, aim))
        if worst:
            for name, joints, points in (comb(), star(), tube()):
                figure = write_figure(work, name + "-worst", joints, points)
                label = "worst shapes, wall, 2 CPUs: %s (%d bones, %d points)" % (name, len(joints) - 1,
                                                                                  len(points))
                print("  %s ..." % label, flush=True)
                try:
                    wall = "%.1f s" % timed([program, "--quiet", "--figure", figure, fresh_folder()],
                                            pin=pin_to(2), timeout=WORST_CUTOFF)[0]
                except subprocess.TimeoutExpired:
                    wall = "over %d s" % WORST_CUTOFF
                lines.append("| %s | | | %s | at most 60 s |" % (label, wall))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return lines


def slopes(program, fresh_folder):
    """The lines of the growth table: CPU time on one thread of tubes of
    more bones, then of more points, and each exponent."""
    work = tempfile.mkdtemp(prefix="compare-bench-slopes-")
    lines = ["| tube, one thread | bones | points | CPU |", "|---|---|---|---|"]
    try:
        for label, sizes in (("bones", [(b, 1024) for b in (8, 16, 32, 64)]),
                             ("points", [(16, p) for p in (512, 1024, 2048, 4096)])):
            times = []
            for bones, points in sizes:
                name, joints, outline = tube(bones, points)
                figure = write_figure(work, "%s-%d-%d" % (name, bones, points), joints, outline)
                print("  a tube of %d bones, %d points ..." % (bones, points), flush=True)
                cpu = timed([program, "--quiet", "--jobs", "1", "--figure", figure, fresh_folder()])[1]
                times.append(cpu)
                lines.append("| | %d | %d | %.2f s |" % (bones, points, cpu))
            index = 0 if label == "bones" else 1
            growth = math.log(times[-1] / times[0]) / math.log(sizes[-1][index] / sizes[0][index])
            lines.append("| grows with the %s to the power %.2f | | | |" % (label, growth))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--strict", action="store_true")
    parser.add_argument("--before", help="an older build folder, for the speed targets side by side")
    parser.add_argument("--targets-only", action="store_true", help="only the speed targets (with --before)")
    parser.add_argument("--worst", action="store_true", help="the worst shapes too (with --before)")
    parser.add_argument("--slopes", action="store_true", help="how the time grows with bones and points")
    args = parser.parse_args()

    program = os.path.join(args.build, "velloran-compare")
    plots = os.path.join(ROOT, "tools", "compare_plots.py")
    folders = []

    def fresh_folder():
        folders.append(tempfile.mkdtemp(prefix="compare-bench-"))
        return folders[-1]

    if args.targets_only and not args.before and not args.slopes:
        print("compare_run: --targets-only needs --before or --slopes", file=sys.stderr)
        return 2

    def target_part():
        """The speed targets beside --before, then the slopes, as asked."""
        lines = targets(program, args.before, args.worst, fresh_folder) if args.before else []
        if args.slopes:
            lines += ([""] if lines else []) + slopes(program, fresh_folder)
        return lines

    def written(text):
        """Prints the tables and keeps them beside the build."""
        print(text, end="")
        with open(os.path.join(args.build, "compare-bench.md"), "w") as f:
            f.write(text)

    try:
        if args.targets_only:
            written("\n".join(target_part()) + "\n")
            return 0
        results = [measure("velloran-compare (poses.csv, sheet.png, sweep.gif)",
                           lambda: [program, fresh_folder()], args.runs)]
        table_dir = folders[-1]
        results.append(measure("compare_plots.py (area.png, crossings.png)",
                               lambda: [sys.executable, plots, table_dir], args.runs))
        figures = figure_runs(program, args.runs, fresh_folder)
        target_lines = target_part()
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
    if target_lines:
        lines += ["", "speed targets (beside %s) and growth:" % args.before, ""] + target_lines
    written("\n".join(lines) + "\n")
    return 1 if args.strict and whole[1] >= TARGET_SECONDS else 0


if __name__ == "__main__":
    sys.exit(main())
