#!/usr/bin/env python3
"""Pacing, CPU time and memory of the real demo in a real window.

    python3 bench/pacing.py --build build [--seconds 10] [--runs 1]

Runs the built demo on a private Xvfb display, picks "Auto windowed" and a
mode in the library's own mode dialog with keys, leaves the help screen and
then watches it for --seconds without touching it:

  - frames per second and the share of frames that ran exactly one update,
    read by frame_probe.so (LD_PRELOAD): it counts whole-screen blits to
    `screen` and reads the update count the status line draws at (296, 0);
  - CPU time of the demo process per second of wall time (/proc/PID/stat,
    all threads), next to the same figure for bench/baseline (the same window
    and loop without the figure), as the ratio demo / baseline;
  - the X server's CPU time meanwhile, for reference (not part of the ratio);
  - peak resident memory (VmHWM in /proc/PID/status).

Sizes: 640x480 and 1600x1200 (the largest the dialog offers) through the
dialog as it stands; 1920x1080, which the dialog does not offer, by choosing
320x200 there and letting frame_probe.so replace the dialog's answer.

Also runs bench/frame_cost (the CPU cost of one pass without a display)
unless --no-frame-cost. Prints the tables and writes them as markdown to
<build>/bench-results.md. Exit status 0 even when a target is missed, unless
--strict.
"""

import argparse
import os
import platform
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import demo_harness as harness  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
TICK_HZ = 1193182 / 17045          # the library's 70 Hz retrace_count
SETTLE = 1.0                       # seconds between the first frame and the window
SCREEN = (3840, 1200)              # room for two 1920x1080 windows side by side

TARGET_FPS = (69.5, 70.5)
TARGET_ONE_UPDATE = 0.99
TARGET_CPU_RATIO = 1.15

# label, mode picked in the dialog, mode put in its place (None: as picked),
# whether the targets apply at this size.
CASES = [
    ("640x480", "640x480", None, True),
    ("1600x1200", "1600x1200", None, False),
    ("1920x1080", "320x200", "1920x1080", True),
]


class BenchError(Exception):
    pass


# -- /proc --------------------------------------------------------------------

def cpu_seconds(pid):
    """User + system time of the whole process (all threads), in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        data = f.read()
    fields = data[data.rindex(")") + 2:].split()  # fields[0] is field 3, state
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def peak_rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise BenchError("no VmHWM for pid %d" % pid)


# -- the probe's file ---------------------------------------------------------

class ProbeLog:
    """What frame_probe.so wrote: its pid line, mode replacements, frames and
    call counts."""

    def __init__(self, path):
        self.path = path

    def read(self):
        pids, modes, frames, calls = [], [], [], None
        try:
            with open(self.path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            lines = []
        for line in lines:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "P":
                pids.append(int(parts[1]))
            elif parts[0] == "M":
                modes.append((parts[1], parts[2]))
            elif parts[0] == "F" and len(parts) == 5:
                frames.append((float(parts[1]), int(parts[2]), int(parts[3]), float(parts[4])))
            elif parts[0] == "C":
                calls = tuple(int(p) for p in parts[1:])
        return pids, modes, frames, calls

    def frames(self):
        return self.read()[2]


def wait_for_frames(log, proc, what):
    def look():
        if proc.poll() is not None:
            raise BenchError("%s ended before its first frame" % what)
        return bool(log.frames())
    harness.wait_until(look, "the first frame of %s" % what)


# -- one measurement ----------------------------------------------------------

def watch(watched, seconds, xserver_pid):
    """Watches running processes over one and the same window of `seconds`.
    watched: (Popen, ProbeLog) pairs. Returns one dict of figures per pair."""
    time.sleep(SETTLE)
    pids = [proc.pid for proc, _ in watched]
    t0 = time.monotonic()
    c0 = [cpu_seconds(pid) for pid in pids]
    x0 = cpu_seconds(xserver_pid)
    time.sleep(seconds)
    t1 = time.monotonic()
    c1 = [cpu_seconds(pid) for pid in pids]
    x1 = cpu_seconds(xserver_pid)
    hwm = [peak_rss_mib(pid) for pid in pids]
    time.sleep(0.6)  # the probe writes about four times a second
    wall = t1 - t0
    results = []
    for (proc, log), a, b, peak in zip(watched, c0, c1, hwm):
        frames = [f for f in log.frames() if t0 <= f[0] <= t1]
        if len(frames) < 2:
            raise BenchError("only %d frames seen in %.1f s" % (len(frames), wall))
        counts = [f[1] for f in frames]
        steps = [q[2] - p[2] for p, q in zip(frames, frames[1:])]
        gaps = [q[0] - p[0] for p, q in zip(frames, frames[1:])]
        results.append({
            "frames": len(frames),
            "fps": len(frames) / wall,
            "counts": counts,
            "one_update": sum(1 for c in counts if c == 1) / len(counts),
            "count_hist": histogram(counts),
            "tick_steps": histogram(steps),
            "max_gap_ms": 1000 * max(gaps),
            "vsync_ms": 1000 * sum(f[3] for f in frames) / len(frames),
            "cpu": (b - a) / wall,
            "xserver_cpu": (x1 - x0) / wall,
            "peak_mib": peak,
            "ticks": (frames[-1][2] - frames[0][2]) / (frames[-1][0] - frames[0][0]),
        })
    return results


def histogram(values):
    h = {}
    for v in values:
        h[v] = h.get(v, 0) + 1
    return dict(sorted(h.items()))


def start_demo(stage, probe, label, dialog_mode, forced_mode, workdir):
    """The real demo from its mode dialog to its main loop's first frame."""
    log = ProbeLog(os.path.join(workdir, "demo-%s.log" % label))
    env = {"LD_PRELOAD": probe, "FRAME_PROBE_OUT": log.path}
    if forced_mode:
        env["FRAME_PROBE_MODE"] = forced_mode
    demo = stage.start_demo(extra_env=env)
    demo.choose_mode("Auto windowed", dialog_mode)
    width, height = (int(v) for v in (forced_mode or dialog_mode).split("x"))
    demo.wait_for_size(width, height)

    # The help screen empties the key buffer before it waits, so a tap can be
    # lost; tap until the probe sees the main loop's first frame.
    def leave_help():
        demo.tap("space")
        end = time.monotonic() + 1.5
        while time.monotonic() < end:
            if log.frames():
                return True
            time.sleep(0.05)
        return False
    harness.wait_until(leave_help, "the first frame after the help screen")
    return demo, log


def check_demo(demo, log, result, forced_mode, status):
    """The probe really sat between the demo and the library: it was loaded
    into this process, saw its whole-screen blits and read an update count
    for every one of them (and replaced the dialog's answer when asked)."""
    pids, modes, _, calls = log.read()
    if pids != [demo.proc.pid]:
        raise BenchError("frame_probe.so was not loaded into the demo (pids %r)" % pids)
    if any(c < 0 for c in result["counts"]):
        raise BenchError("frames without an update count: textout_ex was not seen")
    if forced_mode and (not modes or modes[0][0] != forced_mode):
        raise BenchError("the dialog's answer was not replaced by %s" % forced_mode)
    if status != 0:
        raise BenchError("the demo ended with status %r" % status)
    result["replaced"] = modes[0][1] if modes else None
    result["calls"] = calls


def start_baseline(stage, probe, baseline, label, size, lifetime, workdir, *extra):
    log = ProbeLog(os.path.join(workdir, "baseline-%s.log" % label))
    width, height = size.split("x")
    env = dict(stage.env, LD_PRELOAD=probe, FRAME_PROBE_OUT=log.path)
    proc = subprocess.Popen([baseline, width, height, "%.1f" % lifetime, *extra], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    return proc, log


def measure_size(stage, probe, baseline, label, dialog_mode, forced, seconds, workdir):
    """The demo and the baseline side by side in one window of time, so both
    see the same machine: load from elsewhere moves both alike and the ratio
    holds still."""
    size = forced or dialog_mode
    demo, demo_log = start_demo(stage, probe, label, dialog_mode, forced, workdir)
    base = base_log = None
    try:
        # It ends by itself a little after the window closes.
        base, base_log = start_baseline(stage, probe, baseline, label, size,
                                        SETTLE + seconds + 15, workdir)
        wait_for_frames(base_log, base, "the baseline")
        # Side by side rather than on top, so neither window is clipped away.
        found = stage.x(["xdotool", "search", "--pid", str(base.pid), "--name", "^baseline$"],
                          check=False).stdout.split()
        if not found:
            raise BenchError("the baseline's window was not found")
        stage.x(["xdotool", "windowmove", found[0], str(SCREEN[0] // 2), "0"])
        demo_result, base_result = watch([(demo.proc, demo_log), (base, base_log)],
                                         seconds, stage.xvfb.pid)
        status = demo.quit()
    finally:
        demo.kill()
        if base and base.poll() is None:
            base.kill()
            base.wait()
    check_demo(demo, demo_log, demo_result, forced, status)
    if base_log.read()[0] != [base.pid]:
        raise BenchError("frame_probe.so was not loaded into the baseline")
    return demo_result, base_result


def measure_without_timer(stage, probe, baseline, seconds, workdir):
    """The baseline without a 70 Hz interrupt of its own: how the library's
    timer thread paces retrace_count, and so vsync(), when left alone."""
    proc, log = start_baseline(stage, probe, baseline, "no-timer", "640x480",
                               SETTLE + seconds + 15, workdir, "no-timer")
    try:
        wait_for_frames(log, proc, "the baseline without a timer")
        result, = watch([(proc, log)], seconds, stage.xvfb.pid)
    finally:
        proc.kill()
        proc.wait()
    return result


# -- frame_cost ---------------------------------------------------------------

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


# -- reporting ----------------------------------------------------------------

def fmt_hist(h):
    return " ".join("%d:%d" % kv for kv in h.items())


def pacing_rows(results):
    rows = []
    for label, run, demo, base, targeted in results:
        ratio = demo["cpu"] / base["cpu"] if base["cpu"] > 0 else float("inf")
        ok = {
            "fps": TARGET_FPS[0] <= demo["fps"] <= TARGET_FPS[1],
            "one": demo["one_update"] >= TARGET_ONE_UPDATE,
            "cpu": ratio <= TARGET_CPU_RATIO,
        }
        mark = lambda key: "" if not targeted else (" ok" if ok[key] else " MISS")
        rows.append({
            "size": label + (" *" if demo.get("replaced") else ""),
            "run": run,
            "fps": "%.2f%s" % (demo["fps"], mark("fps")),
            "one": "%.1f%%%s" % (100 * demo["one_update"], mark("one")),
            "updates": fmt_hist(demo["count_hist"]),
            "ticks": "%.2f" % demo["ticks"],
            "cpu": "%.1f%%" % (100 * demo["cpu"]),
            "base_cpu": "%.1f%%" % (100 * base["cpu"]),
            "ratio": "%.2f%s" % (ratio, mark("cpu")),
            "steps": fmt_hist(demo["tick_steps"]),
            "x_cpu": "%.0f%%" % (100 * demo["xserver_cpu"]),
            "base_fps": "%.2f" % base["fps"],
            "rss": "%.1f / %.1f" % (demo["peak_mib"], base["peak_mib"]),
            "gap": "%.1f" % demo["max_gap_ms"],
            "vsync": "%.1f" % demo["vsync_ms"],
            "missed": targeted and not all(ok.values()),
        })
    return rows


COLUMNS = [
    ("size", "size"), ("run", "run"), ("fps", "fps"), ("one", "1 update"),
    ("updates", "updates:frames"), ("steps", "counter steps"), ("ticks", "ticks/s"),
    ("cpu", "demo CPU"), ("base_cpu", "base CPU"), ("ratio", "CPU ratio"), ("x_cpu", "X CPU"),
    ("base_fps", "base fps"), ("rss", "peak RSS MiB d/b"), ("gap", "max gap ms"),
    ("vsync", "vsync ms"),
]


def text_table(header, rows):
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(header)]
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


NOTES = """\
Columns: fps = frames copied to the screen per second of wall time; 1 update =
share of those frames whose status line showed an update count of exactly 1;
updates:frames = how many frames showed each count; counter steps = how far
retrace_count moved from one frame to the next (step:frames); ticks/s = how
fast retrace_count advanced; demo/base CPU = user+system time of the process
(all threads) per second of wall time; CPU ratio = demo / baseline
(bench/baseline: the same window, timer and loop without the figure, running
beside the demo over the same seconds); X CPU = the X server's (Xvfb's) CPU
time meanwhile, serving both windows, not part of the ratio; peak RSS = VmHWM,
demo / baseline; max gap = longest time between two frames; vsync ms = mean
time per frame spent inside vsync().
Targets (640x480 and 1920x1080): fps 69.5..70.5, 1 update >= 99%%, CPU ratio
<= %.2f.
* 1920x1080 is not offered by the mode dialog: 320x200 was picked there and
frame_probe.so (LD_PRELOAD) replaced the dialog's answer with 1920x1080.""" % TARGET_CPU_RATIO


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the CMake build directory")
    parser.add_argument("--seconds", type=float, default=10.0, help="length of each watch")
    parser.add_argument("--runs", type=int, default=1, help="times to run every size")
    parser.add_argument("--sizes", default=",".join(c[0] for c in CASES),
                        help="comma-separated labels among %s" % ", ".join(c[0] for c in CASES))
    parser.add_argument("--no-frame-cost", action="store_true")
    parser.add_argument("--no-reference", action="store_true",
                        help="skip the baseline run without a timer of its own")
    parser.add_argument("--strict", action="store_true", help="exit 1 if a target is missed")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    demo_path = os.path.join(build, "velloran-demo")
    probe = os.path.join(build, "bench", "frame_probe.so")
    baseline = os.path.join(build, "bench", "baseline")
    frame_cost = os.path.join(build, "bench", "frame_cost")
    for path in (demo_path, probe, baseline):
        if not os.path.exists(path):
            sys.exit("missing %s: build first (cmake --build %s)" % (path, args.build))
    wanted = args.sizes.split(",")
    cases = [c for c in CASES if c[0] in wanted]

    print("machine: " + machine(), flush=True)
    cost_rows = []
    if not args.no_frame_cost and os.path.exists(frame_cost):
        print("frame_cost ...", flush=True)
        cost_rows = run_frame_cost(frame_cost)

    results = []
    reference = None
    with tempfile.TemporaryDirectory(prefix="velloran-bench-") as workdir:
        with harness.XDisplay(demo_path, screen="%dx%dx24" % SCREEN) as stage:
            for run in range(1, args.runs + 1):
                for label, dialog_mode, forced, targeted in cases:
                    size = forced or dialog_mode
                    note = (" (dialog: %s, answer replaced by %s via LD_PRELOAD)"
                            % (dialog_mode, forced)) if forced else ""
                    print("run %d %s: demo and baseline%s ..." % (run, size, note), flush=True)
                    demo, base = measure_size(stage, probe, baseline, "%s-%d" % (label, run),
                                              dialog_mode, forced, args.seconds, workdir)
                    results.append((label, str(run), demo, base, targeted))
            if not args.no_reference:
                print("baseline without a 70 Hz timer of its own, 640x480 ...", flush=True)
                reference = measure_without_timer(stage, probe, baseline,
                                                  min(args.seconds, 5.0), workdir)

    rows = pacing_rows(results)
    header = [title for _, title in COLUMNS]
    cells = [[r[key] for key, _ in COLUMNS] for r in rows]
    print()
    print("Pacing, CPU and memory, %.0f s per watch:" % args.seconds)
    print(text_table(header, cells))
    print(NOTES)

    reference_text = ""
    if reference:
        steps = reference["tick_steps"]
        mean_step = sum(k * n for k, n in steps.items()) / sum(steps.values())
        reference_text = (
            "Reference: the baseline at 640x480 with no timer of its own: %.2f fps, "
            "retrace_count at %.2f ticks/s, counter steps between frames %s, CPU %.1f%%."
            % (reference["fps"], reference["ticks"], fmt_hist(steps), 100 * reference["cpu"]))
        if mean_step > 1.5:
            reference_text += (
                " The library's timer thread, with no interrupt to serve, wakes seldom and "
                "moves the counter about %.1f ticks at a time; vsync() waits for the counter "
                "to move, so frames come at that pace. The demo's own 70 Hz timer "
                "(i_start_timer) is what gives it one tick, one update, per frame." % mean_step)
        print()
        print(reference_text)

    cost_header = ["case", "wall us", "CPU us", "share of 1/70 s tick"]
    cost_cells = [[c, "%.2f" % w, "%.2f" % u, t] for c, w, u, t in cost_rows]
    if cost_rows:
        print()
        print("Cost of one pass and its parts, no display (frame_cost):")
        print(text_table(cost_header, cost_cells))

    md = ["# Benchmark results", "",
          "Machine: %s. Command: `python3 bench/pacing.py --build %s --seconds %g --runs %d`."
          % (machine(), args.build, args.seconds, args.runs), "",
          "## Pacing, CPU and memory (real demo, Xvfb, %g s per watch)" % args.seconds, "",
          md_table(header, cells), "", NOTES, ""]
    if reference_text:
        md += [reference_text, ""]
    if cost_rows:
        md += ["## Cost of one pass and its parts (frame_cost, no display, median of 3)", "",
               "pass = clear + one rotate_bone + draw_bones + draw_skin + draw_status; "
               "copy_8bit = blit of the back buffer to another 8-bit memory bitmap.", "",
               md_table(cost_header, cost_cells), ""]
    out = os.path.join(build, "bench-results.md")
    with open(out, "w") as f:
        f.write("\n".join(md))
    print()
    print("written: " + out)

    missed = [r["size"] + " run " + r["run"] for r in rows if r["missed"]]
    if missed:
        print("targets missed: " + ", ".join(missed))
        if args.strict:
            sys.exit(1)


if __name__ == "__main__":
    try:
        main()
    except (BenchError, harness.HarnessError) as error:
        sys.exit("pacing: %s" % error)
