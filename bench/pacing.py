#!/usr/bin/env python3
"""Pacing, CPU time, key-to-screen latency and memory of the real demo.

    /usr/bin/python3 bench/pacing.py --build build [--seconds 10] [--runs 3] [--before OLD_BUILD]

At each window size three programs run side by side over the same seconds,
each on a private Xvfb display of its own, so that every X server's CPU time
belongs to one program:

  - the built demo, driven through its mode dialog and help screen with
    keys, then watched idle, with PageDown held and with automatic control
    on (F4);
  - bench/baseline, the bare library loop: the demo's window, timer and loop
    (clear a bitmap, vsync, blit it whole to the screen) without the figure;
  - bench/shm_floor, the floor: a whole 32-bit frame sent with XShmPutImage
    70 times a second and nothing else;
  - bench/idle_floor, the idle floor: a program that only sleeps on the
    70 Hz timer (no display);
  - with --before OLD_BUILD, the demo of another build (an earlier release,
    say) on a display of its own, driven alike: the ratios of this build to
    that one are then measured side by side.

For each watch: the CPU time of each program and of its X server per second
of wall time (/proc/PID/stat, all threads), the same split by thread
(/proc/PID/task/*/schedstat: the main thread, the library's input thread,
its timer thread), the demo's passes per second and
the share of them that ran exactly one update, what each pass sent to the
screen, and peak resident memory (VmHWM). The demo's and the baseline's
passes are read by frame_probe.so (LD_PRELOAD): a pass starts where the demo
asks XPending on its main thread (or the bare loop clears its frame), and
the update count is the text the status line draws where src/draw/status.h
puts it. The cost of an extra megapixel is the slope of CPU (program and X
server) against the window's pixels over the sizes measured.

Then the live viewer (velloran-live) at 1280x720 and 1920x1080, and with
the eel (figures/eel.json, 16 bones) at 1920x1080, beside the
demo and the bare loop at the same size, each on its own display, through
the same conditions: its CPU and its X server's, its passes per second and
the share of them one tick of retrace_count apart (one update each: it
draws no update count for the probe to read).

Then the key-to-screen latency of the demo (and of the --before demo, in
the same run): bench/key_latency presses F1 with XTest and reads the window
until the digit F1 flips shows, --presses times; in ms and in ticks.

Sizes: 640x480 and 1600x1200 (the largest the dialog offers) through the
dialog as it stands; 1920x1080, which the dialog does not offer, by choosing
320x200 there and letting frame_probe.so replace the dialog's answer.

Also runs bench/frame_cost (the CPU cost of one pass without a display)
unless --no-frame-cost. Prints the tables and writes them as markdown to
<build>/bench-results.md. Exit status 0 even when a target is missed, unless
--strict.
"""

import argparse
import contextlib
import dataclasses
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Dict, List, Optional, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import demo_harness as harness  # noqa: E402
from frame_probe_log import ProbeLog  # noqa: E402
import live_harness  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
TICK_HZ = 1193181 / 17045          # retrace_count's rate: TIMERS_PER_SECOND / BPS_TO_TIMER(70)
TICK_MS = 1000 / TICK_HZ
SETTLE = 1.0                       # seconds between a change of state and a watch
SCREEN = "1920x1200x24"            # every display: room for the largest window

# Targets.
TARGET_FPS = (69.5, 70.5)
TARGET_ONE_UPDATE = 0.99
TARGET_LATENCY_MEDIAN_TICKS = 0.6
TARGET_LATENCY_MAX_TICKS = 1.2
# Against the --before build, measured side by side at 1920x1080: the most
# this build + its X server may cost of that one's, and the most it may cost
# idle at all.
TARGET_BEFORE = {"idle": 0.5, "PageDown": 0.7}
TARGET_LIVE_BEFORE = {"idle": 0.5, "PageDown": 0.7}
TARGET_IDLE_MAX = 0.025
# The most an extra megapixel of window may add to demo + X, per state.
TARGET_SLOPE = {"idle": 0.003, "PageDown": 0.015}
# The threads in the order the programs start them: the one that takes the
# ending signals (i_catch_signals, first thing in main), the library's X
# input thread (allegro_init) and its timer thread (install_timer); the
# thread that keeps the display's deadline has ended by then.
THREAD_NAMES = ("main", "signals", "input", "timer")


# -- records ------------------------------------------------------------------

@dataclasses.dataclass(frozen=True)
class Case:
    """One window size: the mode picked in the dialog, the mode frame_probe
    puts in its place (None: as picked), and the most the demo's CPU may be
    of the baseline's in each condition (None: no target)."""
    label: str
    dialog_mode: str
    forced_mode: Optional[str]
    max_ratio: Dict[str, float]
    # Whether demo + its X server must cost no more than floor + its X server
    # when idle; and whether the pacing targets apply.
    within_floor: bool = False
    paced: bool = True
    # The viewer's shipped figure (figures/NAME.json); None: the demo's.
    figure: Optional[str] = None

    @property
    def size(self):
        return self.forced_mode or self.dialog_mode

    @property
    def width_height(self):
        return tuple(int(v) for v in self.size.split("x"))


CASES = [
    Case("640x480", "640x480", None, {"idle": 0.5}),
    Case("1600x1200", "1600x1200", None, {}, paced=False),
    Case("1920x1080", "320x200", "1920x1080",
         {"idle": 0.4, "PageDown": 0.6, "auto": 0.6}, within_floor=True),
]

@dataclasses.dataclass(frozen=True)
class Condition:
    """A state of the demo during a watch: a key held through it, or a key
    tapped before and after it with the status lines that show it took."""
    name: str
    held: Optional[str] = None
    toggle: Optional[str] = None
    status_on: Optional[list] = None
    status_off: Optional[list] = None


# The viewer at each size, with the demo beside it as the dialog cannot offer
# these sizes; max_ratio is the most the viewer's CPU may be of the bare
# loop's.
LIVE_CASES = [
    Case("live 1280x720", "320x200", "1280x720", {}),
    Case("live 1920x1080", "320x200", "1920x1080", {"PageDown": 0.5, "auto": 0.5}),
    # The longest shipped chain: 16 bones, over 1,000 outline points.
    Case("live eel 1920x1080", "320x200", "1920x1080", {}, figure="eel"),
]
FIGURES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "figures")

CONDITIONS = [
    Condition("idle"),
    Condition("PageDown", held="Next"),
    # Automatic control hides the bone and the angle.
    Condition("auto", toggle="F4", status_on=[None, "", None, ""],
              status_off=[None, harness.SHOWN, None, harness.SHOWN]),
]


@dataclasses.dataclass(frozen=True)
class Pacing:
    """The passes of one program over one watch."""
    frames: int
    fps: float
    one_update: float               # share of passes with exactly one update
    count_hist: Dict[int, int]      # update count -> passes
    tick_steps: Dict[int, int]      # counter step between passes -> passes
    ticks_per_s: float
    max_gap_ms: float
    rects: float                    # blits to the screen per pass
    sent: float                     # share of the screen's pixels sent per pass


@dataclasses.dataclass(frozen=True)
class Usage:
    """CPU time per second of wall time of a program and of its X server."""
    cpu: float
    x_cpu: float

    @property
    def total(self):
        return self.cpu + self.x_cpu


@dataclasses.dataclass(frozen=True)
class Watch:
    """One condition at one size in one run, all the programs side by side."""
    case: Case
    condition: str
    run: int
    demo: Usage
    base: Usage
    floor: Optional[Usage]          # None where the floor could not run
    demo_pacing: Pacing
    base_pacing: Pacing
    peak_mib: Tuple[float, float]   # demo, baseline
    idle: float = 0.0               # the idle floor's CPU
    before: Optional[Usage] = None  # the --before build's demo
    threads: Dict[str, Dict[str, float]] = dataclasses.field(default_factory=dict)

    @property
    def before_ratio(self):
        return self.demo.total / self.before.total if self.before and self.before.total else None

    @property
    def ratio(self):
        return self.demo.cpu / self.base.cpu if self.base.cpu > 0 else float("inf")

    @property
    def floor_ratio(self):
        if self.floor is None:
            return float("nan")
        return self.demo.total / self.floor.total if self.floor.total > 0 else float("inf")


@dataclasses.dataclass(frozen=True)
class LiveWatch:
    """One condition at one size in one run: the viewer, the demo and the
    bare loop side by side."""
    case: Case
    condition: str
    run: int
    live: Usage
    demo: Usage
    base: Usage
    live_pacing: Pacing
    peak_mib: float                 # the viewer's
    before: Optional[Usage] = None  # the --before build's viewer
    threads: Dict[str, Dict[str, float]] = dataclasses.field(default_factory=dict)

    @property
    def ratio(self):
        return self.live.cpu / self.base.cpu if self.base.cpu > 0 else float("inf")

    @property
    def before_ratio(self):
        return self.live.total / self.before.total if self.before and self.before.total else None

    @property
    def one_tick(self):
        """Share of the viewer's passes one tick after the one before."""
        steps = self.live_pacing.tick_steps
        return steps.get(1, 0) / max(1, sum(steps.values()))


@dataclasses.dataclass(frozen=True)
class Latency:
    """Key-to-screen latencies of one size in one run."""
    case: Case
    run: int
    seconds: List[float]
    lost: int
    program: str = "demo"

    def quantile(self, q):
        ordered = sorted(self.seconds)
        return ordered[min(len(ordered) - 1, int(q * len(ordered)))]

    @property
    def median(self):
        return statistics.median(self.seconds)


@dataclasses.dataclass(frozen=True)
class Paths:
    demo: str
    probe: str
    baseline: str
    floor: str
    latency: str
    frame_cost: str
    glyphs: str      # the font dump the harness reads status lines with
    live: str
    idle_floor: str
    before_demo: Optional[str] = None   # --before's programs
    before_live: Optional[str] = None


@dataclasses.dataclass(frozen=True)
class Running:
    """The three programs of one size as they run, with their probe logs
    and their displays (demo's, baseline's, floor's)."""
    demo: "harness.Demo"
    demo_log: "ProbeLog"
    base: subprocess.Popen
    base_log: "ProbeLog"
    floor: Optional[subprocess.Popen]
    displays: Tuple["harness.XDisplay", ...]
    idle: Optional[subprocess.Popen] = None
    before: Optional["harness.Demo"] = None


@dataclasses.dataclass
class Results:
    watches: List[Watch]
    latencies: List[Latency]
    floor_fps: Dict[Tuple[str, int], float]     # (size, run) -> the floor's own count
    reference: Optional[Pacing]
    reference_cpu: Optional[float]
    cost_rows: List[Tuple[str, float, float, str]]
    live_watches: List[LiveWatch] = dataclasses.field(default_factory=list)


class BenchError(Exception):
    pass


# -- /proc --------------------------------------------------------------------

def cpu_seconds(pid):
    """User + system time of the whole process (all threads), in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        data = f.read()
    fields = data[data.rindex(")") + 2:].split()  # fields[0] is field 3, state
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def thread_seconds(pid):
    """CPU seconds of each thread by role (THREAD_NAMES), from
    /proc/PID/task/*/schedstat (its first field: nanoseconds on a CPU). The
    main thread's id is the process's; the others are named in the order
    they were started; any further one counts as "other"."""
    tids = sorted(int(t) for t in os.listdir("/proc/%d/task" % pid))
    others = [t for t in tids if t != pid]
    names = {pid: "main"}
    for i, tid in enumerate(others):
        names[tid] = THREAD_NAMES[1 + i] if 1 + i < len(THREAD_NAMES) else "other"
    seconds = {}
    for tid, name in names.items():
        try:
            with open("/proc/%d/task/%d/schedstat" % (pid, tid)) as f:
                seconds[name] = seconds.get(name, 0.0) + int(f.read().split()[0]) / 1e9
        except OSError:
            pass  # a thread that has just ended
    return seconds


def thread_split(before, after, wall):
    """Each role's CPU per second of wall time between two thread_seconds."""
    return {name: (after.get(name, 0.0) - before.get(name, 0.0)) / wall for name in after}


def peak_rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise BenchError("no VmHWM for pid %d" % pid)


# -- the probe's passes -------------------------------------------------------

def histogram(values):
    h = {}
    for v in values:
        h[v] = h.get(v, 0) + 1
    return dict(sorted(h.items()))


def pacing_of(log, t0, t1, screen_pixels):
    """The passes that started between t0 and t1."""
    frames = [f for f in log.frames() if t0 <= f.t <= t1]
    if len(frames) < 2:
        raise BenchError("only %d passes seen in %.1f s (%s)" % (len(frames), t1 - t0, log.path))
    counts = [f.updates for f in frames]
    return Pacing(
        frames=len(frames),
        fps=len(frames) / (t1 - t0),
        one_update=sum(1 for c in counts if c == 1) / len(counts),
        count_hist=histogram(counts),
        tick_steps=histogram(q.retrace - p.retrace for p, q in zip(frames, frames[1:])),
        ticks_per_s=(frames[-1].retrace - frames[0].retrace) / (frames[-1].t - frames[0].t),
        max_gap_ms=1000 * max(q.t - p.t for p, q in zip(frames, frames[1:])),
        rects=sum(f.rects for f in frames) / len(frames),
        sent=sum(f.pixels for f in frames) / len(frames) / screen_pixels,
    )


def wait_for_frames(log, proc, what):
    def look():
        if proc.poll() is not None:
            raise BenchError("%s ended before its first pass" % what)
        return bool(log.frames())
    harness.wait_until(look, "the first pass of %s" % what)


# -- the three programs -------------------------------------------------------

def start_demo(display, paths, case, workdir, run):
    """The real demo from its mode dialog to its main loop."""
    log = ProbeLog(os.path.join(workdir, "demo-%s-%d.log" % (case.label, run)))
    env = {"LD_PRELOAD": paths.probe, "FRAME_PROBE_OUT": log.path}
    if case.forced_mode:
        env["FRAME_PROBE_MODE"] = case.forced_mode
    demo = display.start_demo(extra_env=env)
    demo.choose_mode("Auto windowed", case.dialog_mode)
    demo.wait_for_size(*case.width_height)
    demo.wait_for_help_screen()
    demo.leave_help()
    wait_for_frames(log, demo.proc, "the demo")
    return demo, log


def check_demo(demo, log, case, status):
    """The probe really sat between the demo and the library: it was loaded
    into this process, read an update count for every pass and replaced the
    dialog's answer when asked; and the demo ended well."""
    record = log.read()
    if record.pids != [demo.proc.pid]:
        raise BenchError("frame_probe.so was not loaded into the demo (pids %r)" % record.pids)
    if any(f.updates < 0 for f in record.frames[1:]):
        raise BenchError("passes without an update count: textout_ex was not seen")
    if case.forced_mode and (not record.modes or record.modes[0][0] != case.forced_mode):
        raise BenchError("the dialog's answer was not replaced by %s" % case.forced_mode)
    if status != 0:
        raise BenchError("the demo ended with status %r" % status)


def start_program(display, command, env=None):
    return subprocess.Popen(command, env=dict(display.env, **(env or {})),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)


def start_baseline(display, paths, size, workdir, label, *extra):
    log = ProbeLog(os.path.join(workdir, "baseline-%s.log" % label))
    width, height = size.split("x")
    proc = start_program(display, [paths.baseline, width, height, "0", *extra],
                         {"LD_PRELOAD": paths.probe, "FRAME_PROBE_OUT": log.path})
    wait_for_frames(log, proc, "the baseline")
    return proc, log


def start_floor(display, paths, size):
    """The floor, or None where it cannot run: an X server or a kernel
    without shared memory refuses it, and it ends at once."""
    proc = start_program(display, [paths.floor, *size.split("x")])
    harness.wait_until(
        lambda: proc.poll() is not None or
        display.x(["xdotool", "search", "--name", "^shm_floor$"], check=False).stdout,
        "the floor's window")
    if proc.poll() is not None:
        print("  shm_floor could not run here (no shared memory): left out", flush=True)
        return None
    return proc


def start_idle_floor(paths):
    return subprocess.Popen([paths.idle_floor], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)


def stop_floor(proc):
    """Ends the floor; returns the frames per second it counted itself."""
    proc.terminate()
    out, _ = proc.communicate(timeout=10)
    parts = out.split()
    if len(parts) != 4 or parts[0] not in ("frames", "wakeups"):
        raise BenchError("the floor printed %r" % out)
    return int(parts[1]) / float(parts[3])


def stop(proc):
    if proc and proc.poll() is None:
        proc.kill()
        proc.wait()


# -- conditions ---------------------------------------------------------------

def switch_condition(demo, condition, on):
    """Puts the demo into the condition (on) or back out of it."""
    if condition.held:
        (demo.key_down if on else demo.key_up)(condition.held)
    if condition.toggle:
        demo.tap(condition.toggle)
        demo.wait_for_status(condition.status_on if on else condition.status_off,
                             "%s %s" % (condition.name, "on" if on else "off"))


# -- measuring ----------------------------------------------------------------

def watch(case, condition, run, seconds, running):
    """CPU of every program and its X server over one and the same window of
    time, so that load from elsewhere moves them alike."""
    time.sleep(SETTLE)
    programs = [("the demo", running.demo.proc), ("the baseline", running.base),
                ("the floor", running.floor), ("the idle floor", running.idle)]
    programs = [(name, proc) for name, proc in programs if proc is not None]
    if running.before:
        programs.append(("the --before demo", running.before.proc))
    pids = [proc.pid for _, proc in programs] + [d.xvfb.pid for d in running.displays]
    threaded = [running.demo.proc.pid] + ([running.before.proc.pid] if running.before else [])
    t0 = time.monotonic()
    c0 = [cpu_seconds(pid) for pid in pids]
    s0 = [thread_seconds(pid) for pid in threaded]
    time.sleep(seconds)
    t1 = time.monotonic()
    for name, proc in programs:
        if proc.poll() is not None:
            raise BenchError("%s ended during the watch (%s %s), status %r"
                             % (name, case.label, condition.name, proc.returncode))
    c1 = [cpu_seconds(pid) for pid in pids]
    s1 = [thread_seconds(pid) for pid in threaded]
    peaks = (peak_rss_mib(running.demo.proc.pid), peak_rss_mib(running.base.pid))
    time.sleep(0.6)  # the probe writes about four times a second
    used = [(b - a) / (t1 - t0) for a, b in zip(c0, c1)]
    n = len(programs)
    own = dict(zip([name for name, _ in programs], used[:n]))
    # Each program's own X server, in the order of the displays.
    x = dict(zip(["the demo", "the baseline", "the floor", "the --before demo"], used[n:]))
    threads = {"demo": dict(thread_split(s0[0], s1[0], t1 - t0), X=x["the demo"])}
    before = None
    if running.before:
        before = Usage(own["the --before demo"], x["the --before demo"])
        threads["before"] = dict(thread_split(s0[1], s1[1], t1 - t0), X=x["the --before demo"])
    pixels = case.width_height[0] * case.width_height[1]
    return Watch(case, condition.name, run,
                 demo=Usage(own["the demo"], x["the demo"]), base=Usage(own["the baseline"], x["the baseline"]),
                 floor=Usage(own["the floor"], x["the floor"]) if running.floor else None,
                 demo_pacing=pacing_of(running.demo_log, t0, t1, pixels),
                 base_pacing=pacing_of(running.base_log, t0, t1, pixels),
                 peak_mib=peaks, idle=own["the idle floor"], before=before, threads=threads)


def measure_latency(display, demo, paths, case, run, presses, program="demo"):
    """F1 pressed with XTest; the window read until the joint side's digit flips."""
    y, _, x = harness.STATUS_LINES[harness.SIDE]
    demo.focus()
    r = display.x([paths.latency, demo.window, "F1", str(x), str(y), str(harness.GLYPH),
                   str(harness.GLYPH), str(presses)])
    lines = r.stdout.split("\n")
    seconds = [float(line.split()[1]) for line in lines if line.startswith("latency ")]
    lost = sum(1 for line in lines if line == "timeout")
    if not seconds:
        raise BenchError("no key press reached the screen")
    return Latency(case, run, seconds, lost, program)


def measure_case(case, run, args, paths, workdir):
    """One size: the programs side by side through every condition, then the
    latency. Returns (watches, latencies, the floor's frames per second)."""
    watches, latencies = [], []
    with contextlib.ExitStack() as stack:
        displays = tuple(
            stack.enter_context(harness.XDisplay(demo, glyph_tool=paths.glyphs, screen=SCREEN))
            for demo in [paths.demo] * 3 + ([paths.before_demo] if paths.before_demo else []))
        demo_display, base_display, floor_display = displays[:3]
        base = floor = idle = before = None
        try:
            base, base_log = start_baseline(base_display, paths, case.size, workdir,
                                            "%s-%d" % (case.label, run))
            floor = start_floor(floor_display, paths, case.size)
            idle = start_idle_floor(paths)
            demo, demo_log = start_demo(demo_display, paths, case, workdir, run)
            if paths.before_demo:
                before, _ = start_demo(displays[3], paths, case, workdir, -run)
            running = Running(demo, demo_log, base, base_log, floor, displays, idle, before)
            for condition in args.conditions:
                print("  %s ..." % condition.name, flush=True)
                switch_condition(demo, condition, True)
                if before:
                    switch_condition(before, condition, True)
                try:
                    watches.append(watch(case, condition, run, args.seconds, running))
                finally:
                    switch_condition(demo, condition, False)
                    if before:
                        switch_condition(before, condition, False)
            if args.presses:
                print("  latency, %d presses ..." % args.presses, flush=True)
                latencies.append(measure_latency(demo_display, demo, paths, case, run, args.presses))
                if before:
                    latencies.append(measure_latency(displays[3], before, paths, case, run, args.presses,
                                                     "before"))
            status = demo.quit()
            if before and before.quit() != 0:
                raise BenchError("the --before demo did not end well")
            floor_fps = stop_floor(floor) if floor else None
            stop_floor(idle)
        finally:
            stop(base)
            stop(floor)
            stop(idle)
            if before:
                stop(before.proc)
    check_demo(demo, demo_log, case, status)
    if base_log.read().pids != [base.pid]:
        raise BenchError("frame_probe.so was not loaded into the baseline")
    return watches, latencies, floor_fps


def switch_live_condition(live, condition, on):
    """Puts the viewer into the condition (on) or back out of it; its status
    line says whether automatic control is on."""
    if condition.held:
        (live.demo.key_down if on else live.demo.key_up)(condition.held)
    if condition.toggle:
        live.demo.tap(condition.toggle)
        live.demo.wait_for_screen(lambda im: live.status(im)[4] == on,
                                  "the viewer's %s %s" % (condition.name, "on" if on else "off"))


def measure_live_case(case, run, args, paths, workdir):
    """The viewer, the demo and the bare loop at one size through every
    condition (and the --before viewer beside them); returns the LiveWatch
    records."""
    watches = []
    with contextlib.ExitStack() as stack:
        displays = tuple(
            stack.enter_context(harness.XDisplay(paths.demo, glyph_tool=paths.glyphs,
                                                 screen=SCREEN))
            for _ in range(4 if paths.before_live else 3))
        live_display, demo_display, base_display = displays[:3]
        base = before = None
        try:
            base, _ = start_baseline(base_display, paths, case.size, workdir,
                                     "%s-%d" % (case.label.replace(" ", "-"), run))
            demo, _ = start_demo(demo_display, paths, case, workdir, run)
            log = ProbeLog(os.path.join(workdir, "viewer-%s-%d.log" % (case.label.replace(" ", "-"), run)))
            figure = ["--figure", os.path.join(FIGURES, case.figure + ".json")] if case.figure else []
            live = live_harness.start_live(live_display, paths.live, "--size", case.size, *figure,
                                           extra_env={"LD_PRELOAD": paths.probe,
                                                      "FRAME_PROBE_OUT": log.path})
            live.first_frame()
            wait_for_frames(log, live.demo.proc, "the viewer")
            if paths.before_live:
                before = live_harness.start_live(displays[3], paths.before_live, "--size", case.size)
                before.first_frame()
            viewers = [live] + ([before] if before else [])
            pixels = case.width_height[0] * case.width_height[1]
            for condition in args.conditions:
                print("  %s ..." % condition.name, flush=True)
                switch_condition(demo, condition, True)
                for viewer in viewers:
                    switch_live_condition(viewer, condition, True)
                try:
                    time.sleep(SETTLE)
                    procs = [live.demo.proc, demo.proc, base] + ([before.demo.proc] if before else [])
                    pids = [p.pid for p in procs] + [d.xvfb.pid for d in displays]
                    threaded = [v.demo.proc.pid for v in viewers]
                    t0, c0 = time.monotonic(), [cpu_seconds(pid) for pid in pids]
                    s0 = [thread_seconds(pid) for pid in threaded]
                    time.sleep(args.seconds)
                    t1, c1 = time.monotonic(), [cpu_seconds(pid) for pid in pids]
                    s1 = [thread_seconds(pid) for pid in threaded]
                    if any(p.poll() is not None for p in procs):
                        raise BenchError("a program ended during the watch (%s %s)"
                                         % (case.label, condition.name))
                    peak = peak_rss_mib(live.demo.proc.pid)
                    time.sleep(0.6)  # the probe writes about four times a second
                    used = [(b - a) / (t1 - t0) for a, b in zip(c0, c1)]
                    n = len(procs)
                    threads = {"viewer": dict(thread_split(s0[0], s1[0], t1 - t0), X=used[n])}
                    if before:
                        threads["before"] = dict(thread_split(s0[1], s1[1], t1 - t0), X=used[n + 3])
                    watches.append(LiveWatch(case, condition.name, run,
                                             live=Usage(used[0], used[n]),
                                             demo=Usage(used[1], used[n + 1]),
                                             base=Usage(used[2], used[n + 2]),
                                             live_pacing=pacing_of(log, t0, t1, pixels),
                                             peak_mib=peak,
                                             before=Usage(used[3], used[n + 3]) if before else None,
                                             threads=threads))
                finally:
                    for viewer in viewers:
                        switch_live_condition(viewer, condition, False)
                    switch_condition(demo, condition, False)
            statuses = (live.demo.quit(), demo.quit()) + ((before.demo.quit(),) if before else ())
        finally:
            stop(base)
            if before:
                stop(before.demo.proc)
    if any(statuses):
        raise BenchError("the viewer and the demo ended with statuses %r" % (statuses,))
    if log.read().pids != [live.demo.proc.pid]:
        raise BenchError("frame_probe.so was not loaded into the viewer")
    return watches


def measure_without_timer(paths, seconds, workdir):
    """The baseline without a 70 Hz interrupt of its own: how the library's
    timer thread paces retrace_count, and so vsync(), when left alone."""
    with harness.XDisplay(paths.demo, screen=SCREEN) as display:
        proc, log = start_baseline(display, paths, "640x480", workdir, "no-timer", "no-timer")
        try:
            time.sleep(SETTLE)
            t0, c0 = time.monotonic(), cpu_seconds(proc.pid)
            time.sleep(seconds)
            t1, c1 = time.monotonic(), cpu_seconds(proc.pid)
            time.sleep(0.6)
            return pacing_of(log, t0, t1, 640 * 480), (c1 - c0) / (t1 - t0)
        finally:
            stop(proc)


def run_frame_cost(path):
    """The frame_cost table as lines of (case, wall us, CPU us, tick%): the
    median of three repetitions, after a warm-up."""
    r = subprocess.run([path, "--benchmark_min_time=0.2", "--benchmark_min_warmup_time=0.1",
                        "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise BenchError("frame_cost failed: %s" % r.stderr.strip())
    rows = []
    for line in r.stdout.splitlines():
        parts = line.split()
        if len(parts) == 5 and "/" in parts[0] and parts[-1].endswith("%"):
            rows.append((parts[0], float(parts[1]), float(parts[2]), parts[-1]))
    medians = [(name[:-len("_median")],) + tuple(rest) for name, *rest in rows
               if name.endswith("_median")]
    # The plain timing loop (no Google Benchmark) prints one row per case.
    return medians or rows


def measure(args, paths, cases):
    """Every run of every size, then the reference and frame_cost."""
    results = Results([], [], {}, None, None, [])
    with tempfile.TemporaryDirectory(prefix="velloran-bench-") as workdir:
        for run in range(1, args.runs + 1):
            for case in cases:
                note = (" (dialog: %s, answer replaced by %s via LD_PRELOAD)"
                        % (case.dialog_mode, case.forced_mode)) if case.forced_mode else ""
                print("run %d %s: demo, baseline and floor%s" % (run, case.size, note),
                      flush=True)
                watches, latencies, floor_fps = measure_case(case, run, args, paths, workdir)
                results.watches += watches
                results.latencies += latencies
                results.floor_fps[(case.label, run)] = floor_fps
            for case in ([] if args.no_live else LIVE_CASES):
                print("run %d %s: the viewer, the demo and the baseline" % (run, case.label[len("live "):]),
                      flush=True)
                results.live_watches += measure_live_case(case, run, args, paths, workdir)
        if not args.no_reference:
            print("baseline without a 70 Hz timer of its own, 640x480 ...", flush=True)
            results.reference, results.reference_cpu = measure_without_timer(
                paths, min(args.seconds, 5.0), workdir)
    if not args.no_frame_cost and os.path.exists(paths.frame_cost):
        print("frame_cost: one update and one drawn frame into a memory bitmap, "
              "at each size (about 30 s) ...", flush=True)
        results.cost_rows = run_frame_cost(paths.frame_cost)
    return results


# -- the report ---------------------------------------------------------------

@dataclasses.dataclass
class Table:
    title: str
    header: List[str]
    rows: List[List[str]]
    notes: str = ""


@dataclasses.dataclass
class Report:
    tables: List[Table]
    missed: List[str]


def pct(value):
    return "-" if value is None or value != value else "%.1f%%" % (100 * value)


def fmt_hist(h):
    return " ".join("%d:%d" % kv for kv in h.items())


def mark(ok):
    return " ok" if ok else " MISS"


def cpu_table(results, runs):
    """Medians over the runs, one row per size and condition."""
    rows, missed = [], []
    groups = {}
    for w in results.watches:
        groups.setdefault((w.case.label, w.condition), []).append(w)
    for (label, condition), ws in groups.items():
        case = ws[0].case
        med = lambda f: statistics.median(f(w) for w in ws)
        ratio, floor_ratio = med(lambda w: w.ratio), med(lambda w: w.floor_ratio)
        fps, one = med(lambda w: w.demo_pacing.fps), med(lambda w: w.demo_pacing.one_update)
        limit = case.max_ratio.get(condition)
        ratio_text = "%.2f" % ratio
        if limit is not None:
            ratio_text += " (<= %.1f)%s" % (limit, mark(ratio <= limit))
            if ratio > limit:
                missed.append("%s %s: demo/base %.2f > %.1f" % (label, condition, ratio, limit))
        floor_text = "%.2f" % floor_ratio
        if case.within_floor and condition == "idle" and floor_ratio == floor_ratio:
            floor_text += " (<= 1)%s" % mark(floor_ratio <= 1)
            if floor_ratio > 1:
                missed.append("%s idle: demo+X / floor+X %.2f > 1" % (label, floor_ratio))
        fps_text, one_text = "%.2f" % fps, pct(one)
        if case.paced:
            fps_ok = TARGET_FPS[0] <= fps <= TARGET_FPS[1]
            one_ok = one >= TARGET_ONE_UPDATE
            fps_text += mark(fps_ok)
            one_text += mark(one_ok)
            if not fps_ok or not one_ok:
                missed.append("%s %s: %.2f passes/s, %s one update" % (label, condition, fps,
                                                                       pct(one)))
        rows.append([
            label + (" *" if case.forced_mode else ""), condition,
            pct(med(lambda w: w.demo.cpu)), pct(med(lambda w: w.demo.x_cpu)),
            pct(med(lambda w: w.base.cpu)), pct(med(lambda w: w.base.x_cpu)),
            pct(med(lambda w: w.floor.cpu if w.floor else float("nan"))),
            pct(med(lambda w: w.floor.x_cpu if w.floor else float("nan"))),
            ratio_text, floor_text, fps_text, one_text,
            "%.1f" % med(lambda w: w.demo_pacing.rects), pct(med(lambda w: w.demo_pacing.sent)),
            pct(med(lambda w: w.idle)),
        ] + ([pct(med(lambda w: w.before.cpu)), pct(med(lambda w: w.before.x_cpu)),
              "%.2f" % med(lambda w: w.before_ratio)] if ws[0].before else []))
    header = ["size", "demo", "demo CPU", "its X", "base CPU", "its X", "floor CPU", "its X",
              "demo/base", "demo+X / floor+X", "passes/s", "1 update", "rects/pass",
              "sent/pass", "idle floor CPU"]
    if results.watches and results.watches[0].before:
        header += ["before CPU", "its X", "demo+X / before+X"]
    notes = CPU_NOTES % (runs, runs)
    return Table("CPU side by side, median of %d run(s)" % runs, header, rows, notes), missed


CPU_NOTES = """\
Each row: the demo in that state, with bench/baseline (the bare library loop)
and bench/shm_floor (XShmPutImage of a whole 32-bit frame at 70 Hz) running
beside it over the same seconds, each on its own Xvfb; CPU = user+system time
of the process (all threads) per second of wall time; its X = that program's
own X server meanwhile. Medians over %d run(s); the ratios are medians of the
%d ratios measured side by side, not ratios of medians. passes/s, 1 update,
rects/pass and sent/pass (share of the screen's pixels) are the demo's. idle
floor: bench/idle_floor, which only sleeps on the 70 Hz timer. before: the
demo of the --before build, on its own Xvfb beside the others.
* 1920x1080 is not offered by the mode dialog: 320x200 was picked there and
frame_probe.so (LD_PRELOAD) replaced the dialog's answer with 1920x1080."""


def live_table(results, runs):
    """The viewer's medians over the runs, one row per size and condition."""
    rows, missed = [], []
    groups = {}
    for w in results.live_watches:
        groups.setdefault((w.case.label[len("live "):], w.condition), []).append(w)
    for (size, condition), ws in groups.items():
        med = lambda f: statistics.median(f(w) for w in ws)
        ratio, fps, one = med(lambda w: w.ratio), med(lambda w: w.live_pacing.fps), \
            med(lambda w: w.one_tick)
        limit = ws[0].case.max_ratio.get(condition)
        ratio_text = "%.2f" % ratio
        if limit is not None:
            ratio_text += " (<= %.1f)%s" % (limit, mark(ratio <= limit))
            if ratio > limit:
                missed.append("viewer %s %s: viewer/base %.2f > %.1f" % (size, condition, ratio,
                                                                        limit))
        fps_ok = TARGET_FPS[0] <= fps <= TARGET_FPS[1]
        one_ok = one >= TARGET_ONE_UPDATE
        if not fps_ok or not one_ok:
            missed.append("viewer %s %s: %.2f passes/s, %s one tick apart"
                          % (size, condition, fps, pct(one)))
        rows.append([size, condition, pct(med(lambda w: w.live.cpu)),
                     pct(med(lambda w: w.live.x_cpu)), pct(med(lambda w: w.demo.cpu)),
                     pct(med(lambda w: w.demo.x_cpu)), pct(med(lambda w: w.base.cpu)),
                     pct(med(lambda w: w.base.x_cpu)), ratio_text, "%.2f%s" % (fps, mark(fps_ok)),
                     pct(one) + mark(one_ok), "%.1f" % med(lambda w: w.live_pacing.rects),
                     "%.1f" % med(lambda w: w.peak_mib)])
    header = ["figure and size", "state", "viewer CPU", "its X", "demo CPU", "its X", "base CPU", "its X",
              "viewer/base", "passes/s", "1 tick apart", "rects/pass", "peak RSS MiB"]
    if results.live_watches[0].before:
        header += ["before CPU", "its X", "viewer+X / before+X"]
        for row, (_, ws) in zip(rows, groups.items()):
            med = lambda f: statistics.median(f(w) for w in ws)
            row += [pct(med(lambda w: w.before.cpu)), pct(med(lambda w: w.before.x_cpu)),
                    "%.2f" % med(lambda w: w.before_ratio)]
    notes = ("Each row: velloran-live in that state, with the demo (its size put in place of "
             "the dialog's answer by frame_probe.so) and bench/baseline at the same size beside "
             "it over the same seconds, each on its own Xvfb. Medians over %d run(s); "
             "viewer/base is the median of the ratios measured side by side. The viewer draws "
             "no update count, so one update a pass shows as passes one tick of retrace_count "
             "apart." % runs)
    return Table("The live viewer side by side, median of %d run(s)" % runs, header, rows,
                 notes), missed


def runs_table(results, floor_fps):
    rows = []
    for w in results.watches:
        rows.append([w.case.label, w.condition, str(w.run), pct(w.demo.cpu), pct(w.demo.x_cpu),
                     pct(w.base.cpu), pct(w.base.x_cpu), pct(w.floor.cpu if w.floor else None),
                     pct(w.floor.x_cpu if w.floor else None),
                     "%.2f" % w.ratio, "%.2f" % w.floor_ratio,
                     "%.2f" % w.demo_pacing.fps, fmt_hist(w.demo_pacing.count_hist),
                     fmt_hist(w.demo_pacing.tick_steps), "%.1f" % w.demo_pacing.max_gap_ms,
                     "%.2f / %s" % (w.base_pacing.fps, "-" if floor_fps[(w.case.label, w.run)] is None
                                    else "%.2f" % floor_fps[(w.case.label, w.run)]),
                     "%.1f / %.1f" % w.peak_mib])
    header = ["size", "demo", "run", "demo CPU", "its X", "base CPU", "its X", "floor CPU",
              "its X", "demo/base", "demo+X / floor+X", "passes/s", "updates:passes",
              "counter steps", "max gap ms", "base / floor fps", "peak RSS MiB d/b"]
    return Table("Every run", header, rows)


def latency_table(results):
    rows, missed = [], []
    for lat in results.latencies:
        med, p90, top = lat.median * 1000, lat.quantile(0.9) * 1000, max(lat.seconds) * 1000
        med_ok = med <= TARGET_LATENCY_MEDIAN_TICKS * TICK_MS
        max_ok = top <= TARGET_LATENCY_MAX_TICKS * TICK_MS and lat.lost == 0
        if lat.program == "demo" and (not med_ok or not max_ok):
            missed.append("%s run %d: latency median %.1f ms, max %.1f ms, %d lost"
                          % (lat.case.label, lat.run, med, top, lat.lost))
        rows.append([lat.case.label, lat.program, str(lat.run), str(len(lat.seconds)),
                     "%.1f (%.2f)%s" % (med, med / TICK_MS, mark(med_ok)),
                     "%.1f (%.2f)" % (p90, p90 / TICK_MS),
                     "%.1f (%.2f)%s" % (top, top / TICK_MS, mark(max_ok)), str(lat.lost)])
    header = ["size", "program", "run", "presses", "median ms (ticks)", "p90 ms (ticks)",
              "max ms (ticks)", "lost"]
    notes = ("From an XTest press of F1 to the first read of the window that shows the joint "
             "side's digit flipped (the window is read every 0.2 ms or so). Targets: median <= %.1f "
             "ticks, max <= %.1f ticks (1 tick = %.2f ms), for this build's demo; before: the "
             "--before build's demo, measured in the same run."
             % (TARGET_LATENCY_MEDIAN_TICKS, TARGET_LATENCY_MAX_TICKS, TICK_MS))
    return Table("Key-to-screen latency", header, rows, notes), missed


def thread_table(results):
    """Where the time goes: each program's threads and its X server, medians
    over the runs."""
    groups = {}
    for w in results.watches:
        for program, split in w.threads.items():
            groups.setdefault(("demo" if program == "demo" else "demo, before",
                               w.case.label, w.condition), []).append(split)
    for w in results.live_watches:
        for program, split in w.threads.items():
            groups.setdefault(("viewer" if program == "viewer" else "viewer, before",
                               w.case.size, w.condition), []).append(split)
    rows = []
    for (program, size, condition), splits in groups.items():
        med = lambda name: statistics.median(split.get(name, 0.0) for split in splits)
        rows.append([program, size, condition] + [pct(med(name)) for name in THREAD_NAMES + ("X",)])
    header = ["program", "size", "state", "main thread", "signal thread", "input thread",
              "timer thread", "its X server"]
    notes = ("CPU per second of wall time of each thread (/proc/PID/task/*/schedstat), medians "
             "over the runs: the main thread (updates, drawing, the copy to the screen), the "
             "thread that waits for the ending signals, the library's X input thread and its "
             "timer thread, and the program's own X server.")
    return Table("Where the time goes, by thread", header, rows, notes)


def slope(points):
    """Least-squares slope of y against x."""
    n = len(points)
    mx, my = sum(x for x, _ in points) / n, sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / sxx if sxx else float("nan")


def megapixel_slopes(results, program):
    """{condition: CPU (program + X) per extra megapixel}, over the sizes."""
    points = {}
    for w in results.watches:
        usage = w.demo if program == "demo" else w.before
        if usage is None:
            continue
        w_px, h_px = w.case.width_height
        points.setdefault(w.condition, {}).setdefault(w_px * h_px / 1e6, []).append(usage.total)
    return {c: slope([(mp, statistics.median(v)) for mp, v in by_size.items()])
            for c, by_size in points.items() if len(by_size) >= 2}


def targets_table(results):
    """The targets of this round, each measured side by side in this run."""
    rows, missed = [], []

    def add(measure, before, now, target, ok):
        rows.append([measure, before, now, target, "ok" if ok else "MISS"])
        if not ok:
            missed.append("%s: %s (target %s)" % (measure, now, target))

    def med(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else None

    big = [w for w in results.watches if w.case.size == "1920x1080"]
    for condition in ("idle", "PageDown"):
        ws = [w for w in big if w.condition == condition]
        if not ws or not ws[0].before:
            continue
        now, before, ratio = med(w.demo.total for w in ws), med(w.before.total for w in ws), \
            med(w.before_ratio for w in ws)
        limit = TARGET_BEFORE[condition]
        ok = ratio <= limit and (condition != "idle" or now <= TARGET_IDLE_MAX)
        target = "<= %.1f of before" % limit + (", <= %s" % pct(TARGET_IDLE_MAX) if condition == "idle" else "")
        add("demo + its X, %s, 1920x1080" % condition, pct(before), "%s (%.2f of before)" % (pct(now), ratio),
            target, ok)
    # The viewer's targets hold on the figure both builds show, the demo's:
    # an older viewer may take no --figure. The eel's row beside them is
    # measured against that same older run, the demo's figure, and has no
    # target: it says what the larger figure costs on top.
    for condition in ("idle", "PageDown"):
        for eel in (False, True):
            ws = [w for w in results.live_watches if w.case.size == "1920x1080" and w.condition == condition
                  and (w.case.figure == "eel") == eel]
            if not ws or not ws[0].before:
                continue
            now, before, ratio = med(w.live.total for w in ws), med(w.before.total for w in ws), \
                med(w.before_ratio for w in ws)
            if eel:
                rows.append(["viewer + its X, the eel, %s, 1920x1080" % condition, pct(before) + " *",
                             "%s (%.2f of before)" % (pct(now), ratio), "-", ""])
                continue
            limit = TARGET_LIVE_BEFORE[condition]
            add("viewer + its X, %s, 1920x1080" % condition, pct(before),
                "%s (%.2f of before)" % (pct(now), ratio), "<= %.1f of before" % limit, ratio <= limit)
    lats = {p: [lat for lat in results.latencies if lat.program == p and lat.case.size == "1920x1080"]
            for p in ("demo", "before")}
    if lats["demo"]:
        ticks = lambda p, f: med(f(lat) * 1000 / TICK_MS for lat in lats[p]) if lats[p] else None
        text = lambda v: "%.2f ticks" % v if v is not None else "-"
        med_now, max_now = ticks("demo", lambda l: l.median), ticks("demo", lambda l: max(l.seconds))
        add("key to screen, median, 1920x1080", text(ticks("before", lambda l: l.median)), text(med_now),
            "<= %.1f ticks" % TARGET_LATENCY_MEDIAN_TICKS, med_now <= TARGET_LATENCY_MEDIAN_TICKS)
        add("key to screen, max, 1920x1080", text(ticks("before", lambda l: max(l.seconds))), text(max_now),
            "<= %.1f ticks" % TARGET_LATENCY_MAX_TICKS, max_now <= TARGET_LATENCY_MAX_TICKS)
    now_slopes, before_slopes = megapixel_slopes(results, "demo"), megapixel_slopes(results, "before")
    for condition, limit in TARGET_SLOPE.items():
        if condition in now_slopes:
            before = before_slopes.get(condition)
            add("demo + its X per extra megapixel, %s" % condition,
                pct(before) if before is not None else "-", pct(now_slopes[condition]),
                "< %s" % pct(limit), now_slopes[condition] < limit)
    header = ["measure", "before", "now", "target", ""]
    notes = ("before: the --before build, run beside this one on its own Xvfb in the same run; "
             "ratios are medians of the ratios measured side by side; the viewer's on the demo's "
             "figure. * The eel's before is the --before viewer on the demo's figure. The megapixel slopes are "
             "least-squares fits of CPU (demo + its X server) against the window's pixels over "
             "the sizes measured.")
    return Table("Targets, side by side", header, rows, notes), missed


def reference_text(results):
    if not results.reference:
        return ""
    ref = results.reference
    steps = ref.tick_steps
    mean_step = sum(k * n for k, n in steps.items()) / sum(steps.values())
    text = ("Reference: the baseline at 640x480 with no timer of its own: %.2f passes/s, "
            "retrace_count at %.2f ticks/s, counter steps between passes %s, CPU %s."
            % (ref.fps, ref.ticks_per_s, fmt_hist(steps), pct(results.reference_cpu)))
    if mean_step > 1.5:
        text += (" The library's timer thread, with no interrupt to serve, wakes seldom and "
                 "moves the counter about %.1f ticks at a time; the retrace wait waits for the "
                 "counter to move, so frames come at that pace. The demo's own 70 Hz timer "
                 "(i_start_timer) is what gives it one tick, one update, per frame." % mean_step)
    return text


def summarise(results, runs):
    """Every table of the report and every target missed."""
    cpu, missed = cpu_table(results, runs)
    tables = [cpu]
    targets, targets_missed = targets_table(results)
    if targets.rows:
        tables.insert(0, targets)
        missed += targets_missed
    tables.append(thread_table(results))
    if results.latencies:
        latency, latency_missed = latency_table(results)
        tables.append(latency)
        missed += latency_missed
    if results.live_watches:
        live, live_missed = live_table(results, runs)
        tables.append(live)
        missed += live_missed
    tables.append(runs_table(results, results.floor_fps))
    if results.cost_rows:
        tables.append(Table(
            "Cost of one pass and its parts (frame_cost, no display, median of 3)",
            ["case", "wall us", "CPU us", "share of 1/70 s tick"],
            [[c, "%.2f" % w, "%.2f" % u, t] for c, w, u, t in results.cost_rows],
            "pass = clear + one rotate_bone + draw_bones + draw_skin + draw_status; "
            "live_pass = clear + one rotate_bone + the viewer's frame (every method placed and "
            "measured, the status line, every pane); live_place = the placing and measuring; "
            "copy_8bit = blit of the back buffer to another 8-bit memory bitmap; "
            "live_pass_checker, live_pass_distortion = live_pass with that fill under every figure; "
            "mesh_build/NAME = a shipped figure's triangle mesh built from its bind outline, once per figure."))
    return Report(tables, missed)


def text_table(header, rows):
    widths = [max([len(h)] + [len(r[i]) for r in rows]) for i, h in enumerate(header)]
    line = lambda cells: "  ".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip()
    return "\n".join([line(header), line(["-" * w for w in widths])] + [line(r) for r in rows])


def md_table(header, rows):
    out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    out += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(out)


def machine():
    model = platform.processor() or "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d CPUs, load %.2f" % (model, os.cpu_count() or 0, os.getloadavg()[0])


def print_report(report, extra):
    for table in report.tables:
        print()
        print(table.title + ":")
        print(text_table(table.header, table.rows))
        if table.notes:
            print(table.notes)
    if extra:
        print()
        print(extra)
    if report.missed:
        print()
        print("targets missed:\n  " + "\n  ".join(report.missed))


def write_report(report, extra, command, path):
    md = ["# Benchmark results", "", "Machine: %s. Command: `%s`." % (machine(), command), ""]
    for table in report.tables:
        md += ["## " + table.title, "", md_table(table.header, table.rows), ""]
        if table.notes:
            md += [table.notes, ""]
    if extra:
        md += [extra, ""]
    if report.missed:
        md += ["Targets missed:", ""] + ["- " + m for m in report.missed] + [""]
    with open(path, "w") as f:
        f.write("\n".join(md))


# -- main ---------------------------------------------------------------------

def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the CMake build directory")
    parser.add_argument("--seconds", type=float, default=10.0, help="length of each watch")
    parser.add_argument("--runs", type=int, default=1, help="times to run every size")
    parser.add_argument("--sizes", default=",".join(c.label for c in CASES),
                        help="comma-separated labels among %s" % ", ".join(c.label for c in CASES))
    names = [c.name for c in CONDITIONS]
    parser.add_argument("--conditions", default=",".join(names),
                        help="comma-separated among %s" % ", ".join(names))
    parser.add_argument("--presses", type=int, default=40,
                        help="key presses timed per size and run (0: no latency)")
    parser.add_argument("--no-frame-cost", action="store_true")
    parser.add_argument("--no-reference", action="store_true",
                        help="skip the baseline run without a timer of its own")
    parser.add_argument("--no-live", action="store_true", help="skip the live viewer")
    parser.add_argument("--before", metavar="OLD_BUILD",
                        help="the build folder of an earlier version, whose demo and viewer run "
                             "beside this build's for the ratios between them")
    parser.add_argument("--strict", action="store_true", help="exit 1 if a target is missed")
    args = parser.parse_args()
    wanted = [c for c in args.conditions.split(",") if c]
    unknown = set(wanted) - set(names)
    if unknown:
        parser.error("unknown condition(s): %s" % ", ".join(sorted(unknown)))
    args.conditions = [c for c in CONDITIONS if c.name in wanted]
    return args


def main():
    args = parse_args()
    build = os.path.abspath(args.build)
    paths = Paths(demo=os.path.join(build, "velloran-demo"),
                  probe=os.path.join(build, "bench", "frame_probe.so"),
                  baseline=os.path.join(build, "bench", "baseline"),
                  floor=os.path.join(build, "bench", "shm_floor"),
                  latency=os.path.join(build, "bench", "key_latency"),
                  frame_cost=os.path.join(build, "bench", "frame_cost"),
                  glyphs=os.path.join(build, "tests", "font_glyphs"),
                  live=os.path.join(build, "velloran-live"),
                  idle_floor=os.path.join(build, "bench", "idle_floor"),
                  before_demo=os.path.join(os.path.abspath(args.before), "velloran-demo") if args.before else None,
                  before_live=os.path.join(os.path.abspath(args.before), "velloran-live") if args.before else None)
    for path in (paths.demo, paths.probe, paths.baseline, paths.floor, paths.latency,
                 paths.glyphs, paths.live, paths.idle_floor, paths.before_demo, paths.before_live):
        if path is None:
            continue
        if not os.path.exists(path):
            sys.exit("missing %s: build first (cmake --build %s)" % (path, args.build))
    wanted = args.sizes.split(",")
    cases = [c for c in CASES if c.label in wanted]

    print("machine: " + machine(), flush=True)
    results = measure(args, paths, cases)
    report = summarise(results, args.runs)
    extra = reference_text(results)
    print_report(report, extra)
    out = os.path.join(build, "bench-results.md")
    write_report(report, extra, " ".join(["bench/pacing.py"] + sys.argv[1:]), out)
    print()
    print("written: " + out)
    if report.missed and args.strict:
        sys.exit(1)


if __name__ == "__main__":
    try:
        main()
    except (BenchError, harness.HarnessError) as error:
        sys.exit("pacing: %s" % error)
