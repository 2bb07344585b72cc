#!/usr/bin/env python3
"""How soon the live viewer ends on ESC while it binds the worst figures the
format allows.

    /usr/bin/python3 bench/bind_answer.py --build build [--before OLD_BUILD] [--into 2] [--cap 120]

For each of the worst shapes (tests/support/worst_figures.py: a 3-bone comb
of 1,300 teeth, a 3-bone star of 4,096 points, 64 bones with 4,096 points),
this build's velloran-live and, with --before, another build's start at once,
side by side, each on a private Xvfb display of its own. --into seconds after
each window shows, while the figure is still being bound (the comb's binding
takes minutes, the tube's over ten seconds, the star's a few), ESC goes down
in both, and the seconds until each process ends are measured. A viewer
still running --cap seconds after ESC is killed and shown as "> cap". Prints
one markdown table; the target is at most 1 s for this build's, whatever the
shape.
"""

import argparse
import contextlib
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import demo_harness as harness  # noqa: E402
import live_harness  # noqa: E402
from worst_figures import SHAPES, write_figure  # noqa: E402

# The target: seconds from ESC to the end of the process.
TARGET_S = 1.0
POLL_S = 0.005


def escape_times(programs, figure, into, cap):
    """Seconds from ESC to exit (None past cap) and the status of each program
    on the figure, each on a display of its own, all at once."""
    with contextlib.ExitStack() as stack:
        lives = []
        for program in programs:
            xdisplay = stack.enter_context(harness.XDisplay(program))
            lives.append(live_harness.start_live(xdisplay, program, "--figure", figure))
        for live in lives:
            live.demo.find_window()
        time.sleep(into)
        # Each clock starts before its key goes down: the time xdotool takes
        # to focus the window and send the key is counted in.
        sent = []
        for live in lives:
            live.demo.check_running("the binding")
            sent.append(time.monotonic())
            live.demo.key_down("Escape")
        ended = [None] * len(lives)
        while any(e is None for e in ended) and time.monotonic() - sent[0] < cap:
            for i, live in enumerate(lives):
                if ended[i] is None and not live.demo.running():
                    ended[i] = time.monotonic() - sent[i]
            time.sleep(POLL_S)
        results = []
        for live, took in zip(lives, ended):
            if took is None:
                live.demo.proc.kill()
            results.append((took, live.demo.proc.wait()))
        return results


def shown(took, cap):
    return "> %.0f s" % cap if took is None else "%.3f s" % took


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="this build's folder")
    parser.add_argument("--before", help="another build's folder, measured side by side")
    parser.add_argument("--into", type=float, default=2.0, help="seconds into the binding that ESC goes down")
    parser.add_argument("--cap", type=float, default=120.0, help="seconds after ESC a viewer may take")
    args = parser.parse_args()
    programs = [os.path.join(args.build, "velloran-live")]
    if args.before:
        programs.append(os.path.join(args.before, "velloran-live"))
    header = "| figure | ESC to exit | status |" + (" release before: ESC to exit, status | ratio |"
                                                    if args.before else "")
    print(header)
    print("|---" * (header.count("|") - 1) + "|")
    missed = 0
    with tempfile.TemporaryDirectory() as folder:
        for shape in SHAPES:
            figure = os.path.join(folder, shape + ".json")
            write_figure(shape, figure)
            results = escape_times(programs, figure, args.into, args.cap)
            took, status = results[0]
            missed += took is None or took > TARGET_S
            row = "| %s | %s | %d |" % (shape, shown(took, args.cap), status)
            if args.before:
                old, old_status = results[1]
                ratio = "%.3f" % (took / old) if took is not None and old is not None else (
                    "< %.4f" % (took / args.cap) if took is not None else "")
                row += " %s, %d | %s |" % (shown(old, args.cap), old_status, ratio)
            print(row, flush=True)
    print("target: at most %.0f s from ESC to exit; %s" % (TARGET_S, "met" if not missed else
                                                          "missed on %d figure(s)" % missed))


if __name__ == "__main__":
    main()
