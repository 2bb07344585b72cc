#!/usr/bin/python3
"""Plots of the comparison's table: area.png and crossings.png, the area
ratio and the crossing count of the outline against the bend, each with a
row below for the triangles of the mesh inside (their mean distortion under
the area, the triangles turned over under the crossings), for every method
in the table (the demo's skinning, linear blend, dual-quaternion and
centre-of-rotation skinning), one panel per inner joint, over the sweep and
stress poses. Joints are counted from 1, as the keys count bones: joint K
lies between bones K and K+1, and the table's column angle(K-1) holds its
angle. A chain of more than 8 inner joints gets 8 panels, for joints spread
evenly along it from the first to the last, and the title says which.

    tools/compare_plots.py OUT_DIR

(installed as /usr/share/velloran-demo/compare_plots.py). It runs under
Debian's own interpreter, which has Debian's python3-matplotlib; a python3
found first on PATH (pyenv, a virtualenv) may lack it.

Reads OUT_DIR/poses.csv as build/velloran-compare writes it and checks it
whole first: a bad table gets one line naming the file, the line and the
problem, status 1, and no plot. Both pictures are then drawn into temporary
files beside the table, synced, and only then renamed over the old ones.
Ctrl+C, SIGTERM or SIGHUP on the way removes the temporary files and ends
the run with status 128 plus the signal's number.
"""

import argparse
import contextlib
import math
import os
import re
import signal
import stat
import sys
import tempfile

# How each method is drawn: its label, colour and line. The methods and
# their order come from the table; one it holds that is not named here is
# drawn under its own name in grey. The heat-weight methods are dotted in
# their blend's colour, the bbw ones and those with a figure's own weights
# dashed, and the dist ones dash-dotted.
STYLES = {"demo": ("the demo", "#c000c0", "-"), "lbs": ("linear blend", "#d06000", "-"),
          "dqs": ("dual quaternion", "#0060d0", "-"), "cor": ("centres of rotation", "#00a040", "-"),
          "ddm": ("direct delta mush", "#202020", "-"),
          "lbs-heat": ("linear blend, heat", "#d06000", ":"), "dqs-heat": ("dual quaternion, heat", "#0060d0", ":"),
          "cor-heat": ("centres of rotation, heat", "#00a040", ":"),
          "ddm-heat": ("direct delta mush, heat", "#202020", ":"),
          "lbs-bbw": ("linear blend, bbw", "#d06000", "--"), "dqs-bbw": ("dual quaternion, bbw", "#0060d0", "--"),
          "cor-bbw": ("centres of rotation, bbw", "#00a040", "--"),
          "ddm-bbw": ("direct delta mush, bbw", "#202020", "--"),
          "lbs-dist": ("linear blend, dist", "#d06000", "-."), "dqs-dist": ("dual quaternion, dist", "#0060d0", "-."),
          "cor-dist": ("centres of rotation, dist", "#00a040", "-."),
          "ddm-dist": ("direct delta mush, dist", "#202020", "-."),
          "arap": ("as rigid as possible, the ideal", "#909090", "-"),
          "lbs-file": ("linear blend, file", "#d06000", "--"), "dqs-file": ("dual quaternion, file", "#0060d0", "--"),
          "cor-file": ("centres of rotation, file", "#00a040", "--"),
          "ddm-file": ("direct delta mush, file", "#202020", "--")}
OTHER_COLOUR = "#606060"
MAX_PANELS = 8
PANELS_PER_ROW = 4
SETS = ("sweep", "stress")   # the sets plotted; the table must hold both
HEAD = ["set", "pose"]
MESH_COLUMNS = ["flipped", "distortion_mean", "distortion_max", "conformal_max", "area_min"]
KIND_COLUMNS = ["skinning", "weights"]             # the method's blend and kind of weights
IDEAL_COLUMNS = ["ideal_gap", "ideal_energy"]      # against arap's placement of the pose
PLOTTED_WEIGHTS = ("zones", "heat", "file")        # the kinds of weights whose methods are plotted
IDEAL_METHOD = "arap"                              # plotted too
TAIL = ["method", "crossings", "area_ratio"] + MESH_COLUMNS + KIND_COLUMNS + IDEAL_COLUMNS
MAX_JOINTS = 63            # a figure has at most 64 bones

NAME = re.compile(r"[A-Za-z0-9_-]+\Z")              # a set or a method (lbs-heat)
# A pose's index, a crossing count: at most 9 digits, far past any table
# the program writes and short of what a float holds exactly.
COUNT = re.compile(r"[0-9]{1,9}\Z")
NUMBER = re.compile(r"-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?\Z")


class PlotError(Exception):
    pass


class Interrupted(BaseException):
    """An ending signal, raised where the run stands so that every finally
    on the way out removes what it made. Not an Exception: nothing may catch
    it by mistake."""

    def __init__(self, number):
        super().__init__(number)
        self.number = number


# The signals that end a run; each is turned into Interrupted.
ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


# An ending signal that came while held (signals_held), to be raised once
# the hold ends; HELD["on"] while a hold lasts.
HELD = {"on": False, "signal": None}


def raise_interrupted(number, frame):
    if HELD["on"]:
        HELD["signal"] = number
        return
    raise Interrupted(number)


@contextlib.contextmanager
def signals_held():
    """An ending signal that comes within is raised at its end. A signal
    mask would not hold it: the signal may go to any thread (numpy's
    OpenBLAS starts some as it loads), and Python then runs the handler in
    the main thread whatever the main thread's mask."""
    HELD["on"] = True
    try:
        yield
    finally:
        HELD["on"] = False
        number, HELD["signal"] = HELD["signal"], None
        if number is not None:
            raise Interrupted(number)


class TableError(PlotError):
    """A bad table: its file, the line (from 1) and what is wrong there."""

    def __init__(self, path, line, problem):
        super().__init__("%s:%d: %s" % (path, line, problem))


def bend_of(angle):
    """How far a joint is from straight, signed by the way the chain turns."""
    return (180.0 if angle >= 0 else -180.0) - angle


def read_rows(path):
    """The table's rows, each {"line", "set", "pose", "angles", "method",
    "crossings", "area_ratio"}, once the whole file is found good."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise PlotError("cannot read %s: %s" % (path, e.strerror))
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise TableError(path, data.count(b"\n", 0, e.start) + 1, "not UTF-8 text")
    lines = text.split("\n")
    if lines[-1] != "":
        raise TableError(path, len(lines), "cut short: the last line has no line end")
    lines.pop()
    header = lines[0].split(",") if lines else []
    joints = len(header) - len(HEAD) - len(TAIL)
    if not 1 <= joints <= MAX_JOINTS or header != columns(joints):
        raise TableError(path, 1, "the header is not %s" % ",".join(HEAD + ["angle0", "angle1", "..."] + TAIL))
    rows = [parse_row(path, n, line, joints) for n, line in enumerate(lines[1:], 2)]
    check_poses(path, rows, len(lines))
    return rows


def columns(joints):
    """The table's columns for a chain of that many inner joints."""
    return HEAD + ["angle%d" % j for j in range(joints)] + TAIL


def parse_row(path, n, line, joints):
    """One row's fields, each checked against its column."""
    fields = line.split(",")
    names = columns(joints)
    if len(fields) != len(names):
        raise TableError(path, n, "%d fields, not %d" % (len(fields), len(names)))
    value = dict(zip(names, fields))
    for column in ["set", "method"] + KIND_COLUMNS:
        if not NAME.match(value[column]):
            raise TableError(path, n, "%s is not a name: %r" % (column, value[column]))
    for column in ("pose", "crossings", "flipped"):
        if not COUNT.match(value[column]):
            raise TableError(path, n, "%s is not a count: %r" % (column, value[column]))
    numbers = {}
    for column in names[2:2 + joints] + ["area_ratio"] + MESH_COLUMNS[1:] + IDEAL_COLUMNS:
        number = float(value[column]) if NUMBER.match(value[column]) else math.nan
        if not math.isfinite(number):
            raise TableError(path, n, "%s is not a finite number: %r" % (column, value[column]))
        numbers[column] = number
    return {"line": n, "set": value["set"], "pose": int(value["pose"]), "method": value["method"],
            "angles": [numbers["angle%d" % j] for j in range(joints)], "crossings": int(value["crossings"]),
            "area_ratio": numbers["area_ratio"], "flipped": int(value["flipped"]),
            "distortion_mean": numbers["distortion_mean"], "weights": value["weights"]}


def check_poses(path, rows, last_line):
    """Each set's poses in one run, numbered from 0; each pose with the
    methods of the first pose, in the same order and with the same angles;
    the first pose the start pose (the sweep's pose 0); the plotted sets
    all there."""
    if not rows:
        raise TableError(path, last_line, "no rows after the header")
    first = rows[0]
    if (first["set"], first["pose"]) != ("sweep", 0):
        raise TableError(path, 2, "the first row is not the start pose, sweep 0")
    methods = methods_of(rows)
    done_sets = set()
    pose = None   # the first row of the pose being read
    k = 0         # the row's place within its pose
    for row in rows:
        if pose is None or (row["set"], row["pose"]) != (pose["set"], pose["pose"]):
            if pose is not None and k < len(methods):
                raise TableError(path, row["line"], "pose %s %d lacks method %s"
                                 % (pose["set"], pose["pose"], methods[k]))
            if pose is None or row["set"] != pose["set"]:
                if row["set"] in done_sets:
                    raise TableError(path, row["line"], "the %s poses come again after other sets" % row["set"])
                due = 0
                if pose is not None:
                    done_sets.add(pose["set"])
            else:
                due = pose["pose"] + 1
            if row["pose"] != due:
                raise TableError(path, row["line"], "pose %s %d, where pose %d was due"
                                 % (row["set"], row["pose"], due))
            pose, k = row, 0
        if k >= len(methods) or row["method"] != methods[k]:
            raise TableError(path, row["line"], "method %s in pose %s %d, where %s was due"
                             % (row["method"], row["set"], row["pose"],
                                methods[k] if k < len(methods) else "the next pose"))
        if row["angles"] != pose["angles"]:
            raise TableError(path, row["line"], "the angles differ from those of pose %s %d's first row"
                             % (row["set"], row["pose"]))
        k += 1
    if k < len(methods):
        raise TableError(path, last_line, "pose %s %d lacks method %s" % (pose["set"], pose["pose"], methods[k]))
    done_sets.add(pose["set"])
    for wanted in SETS:
        if wanted not in done_sets:
            raise TableError(path, last_line, "the table ends without %s poses" % wanted)


def curves(rows):
    """{(joint, method): sorted [(bend, crossings, area_ratio, flipped,
    distortion_mean)]} over sweep
    and stress, joints counted from 0 as the columns are. A pose belongs to
    the joint whose angle differs from the start pose's (the first row); the
    start pose belongs to every joint."""
    start = rows[0]["angles"]
    joints = range(len(start))
    found = {}
    for row in rows:
        if row["set"] not in SETS:
            continue
        angles = row["angles"]
        moved = [j for j in joints if angles[j] != start[j]]
        for joint in (moved if moved else joints):
            found.setdefault((joint, row["method"]), []).append(
                (bend_of(angles[joint]), row["crossings"], row["area_ratio"], row["flipped"],
                 row["distortion_mean"]))
    return {key: sorted(points) for key, points in found.items()}


def limits(rows):
    """{joint: (lowest, highest)}: the furthest bends the sweep set reaches
    at each joint, either way, where the joint limit stops it and the stress
    poses go on."""
    start = rows[0]["angles"]
    found = {}
    for row in rows:
        if row["set"] != "sweep":
            continue
        for joint, angle in enumerate(row["angles"]):
            if angle != start[joint] or row["pose"] == 0:
                low, high = found.get(joint, (math.inf, -math.inf))
                bend = bend_of(angle)
                found[joint] = (min(low, bend), max(high, bend))
    return found


def panel_joints(joints):
    """The joints (from 0) that get a panel: all of them up to MAX_PANELS,
    beyond that MAX_PANELS spread evenly from the first to the last."""
    if joints <= MAX_PANELS:
        return list(range(joints))
    return [round(k * (joints - 1) / (MAX_PANELS - 1)) for k in range(MAX_PANELS)]


def methods_of(rows):
    """The table's methods: those of its first pose, in their order."""
    first = (rows[0]["set"], rows[0]["pose"])
    return list(dict.fromkeys(row["method"] for row in rows if (row["set"], row["pose"]) == first))


def plotted_methods(rows):
    """The methods the plots draw: methods_of's with the zone, the heat or
    the figure's own weights, and the ideal; the eight with the bbw and dist weights would
    crowd the panels past reading, and the sheets and the table hold them."""
    kinds = {row["method"]: row["weights"] for row in rows}
    return [m for m in methods_of(rows) if kinds[m] in PLOTTED_WEIGHTS or m == IDEAL_METHOD]


def pyplot():
    """matplotlib's pyplot without a display, loaded only once a table has
    been found good: a bad one is told at once."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot
    except ImportError:
        raise PlotError("matplotlib is missing (Debian: python3-matplotlib)")
    return matplotlib.pyplot


# What a panel row shows: the curve's place in curves()'s points, the y
# axis's label, how far apart the methods' lines are moved (so that equal
# counts stay visible; the legend gives each line's move, and with more
# methods than COUNT_ROOM / spread the spread narrows so that the moves stay
# under half a count, and a line still reads as its own count), and whether the axis is logarithmic away from 0, for a
# measure that is never negative.
CROSSINGS = (1, "pairs of outline edges that cross", 0.08, False)
AREA = (2, "outline area / area at start", 0.0, False)
FLIPPED = (3, "triangles turned over", 0.08, False)
DISTORTION = (4, "mean distortion of the triangles", 0.0, True)
COUNT_ROOM = 0.9           # the moves of all the methods' lines together, at most
SPREAD_STEP = 0.02         # a narrowed spread is a multiple of this, so that every move has two decimals
MOVED_TITLE = "each line moved up or down as shown,\nso that equal counts stay apart"


def plot(data, methods, stops, joints, measures, title):
    """One panel per joint of panel_joints and measure, as a figure: each
    measure's panels PANELS_PER_ROW to a row, the measures' rows one under
    the other. stops are limits()'s, drawn dashed."""
    plt = pyplot()
    shown = panel_joints(joints)
    across = min(len(shown), PANELS_PER_ROW)
    down = (len(shown) + across - 1) // across
    # Three panels a row, as the demo's figure has, keep the demo's 12 x 4
    # inches a row.
    width, height = 4 * max(across, 3), 4 * down * len(measures)
    fig, grid = plt.subplots(down * len(measures), across, figsize=(width, height), sharey="row", squeeze=False)
    # Fixed margins, in inches, for the title, the axis labels and each
    # panel's title: matplotlib's constrained layout would find about the
    # same, in half the plot's time.
    title_lines = 1 if len(shown) == joints else 2
    fig.subplots_adjust(left=0.8 / width, right=1 - 0.15 / width, bottom=0.55 / height,
                        top=1 - (0.35 + 0.3 * title_lines) / height, wspace=0.06, hspace=0.33)
    for m, (column, ylabel, spread, logarithmic) in enumerate(measures):
        axes = [ax for row in grid[m * down:(m + 1) * down] for ax in row]
        for ax in axes[len(shown):]:
            ax.set_visible(False)
        for ax, joint in zip(axes, shown):
            for k, method in enumerate(methods):
                label, colour, line = STYLES.get(method, (method, OTHER_COLOUR, "-"))
                points = data.get((joint, method), [])
                narrowed = math.floor(COUNT_ROOM / len(methods) / SPREAD_STEP) * SPREAD_STEP
                shift = (k - (len(methods) - 1) / 2) * min(spread, narrowed)
                if spread:
                    label = "%s  %+.2f" % (label, shift)
                ax.plot([p[0] for p in points], [p[column] + shift for p in points], label=label,
                        color=colour, linestyle=line, linewidth=1.4, drawstyle="steps-mid" if spread else "default")
            for x in stops.get(joint, ()):
                ax.axvline(x, color="#888888", linestyle="--", linewidth=0.8)
            if logarithmic:
                # Left to itself, symlog's scale may reach down into
                # negative decades that no value has.
                ax.set_yscale("symlog", linthresh=0.01)
                ax.set_ylim(bottom=0)
            ax.set_title("joint %d, between bones %d and %d" % (joint + 1, joint + 1, joint + 2))
            ax.set_xlabel("bend, degrees (+: the start pose's way)")
            ax.set_xlim(-175, 175)
            ax.grid(True, color="#dddddd", linewidth=0.6)
        for row in grid[m * down:(m + 1) * down]:
            row[0].set_ylabel(ylabel)
        axes[0].legend(loc="best", fontsize=9, title=MOVED_TITLE if spread else None, title_fontsize=9)
    if len(shown) < joints:
        title += "\njoints %s of %d, spread along the chain" % (", ".join(str(j + 1) for j in shown), joints)
    fig.suptitle(title + "   (dashed: the joint limit; beyond it the stress poses)")
    return fig


def replace_problem(path):
    """Why the file at path may not be replaced by a rename, or None.
    os.replace asks only the folder: it would put a picture over a FIFO or
    a read-only file without a word, and refuse a folder only after the
    plots before it were replaced."""
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return None
    except OSError as e:
        return "cannot replace %s: %s" % (path, e.strerror)
    if stat.S_ISLNK(info.st_mode):
        try:
            info = os.stat(path)
        except OSError:
            return "cannot replace %s: it is a symbolic link to nothing" % path
    if stat.S_ISDIR(info.st_mode):
        return "cannot replace %s: it is a folder" % path
    if not stat.S_ISREG(info.st_mode):
        return "cannot replace %s: it is not a regular file" % path
    # Root may write any file, so the mode's own write bits count too.
    if info.st_mode & 0o222 == 0 or not os.access(path, os.W_OK, effective_ids=os.access in os.supports_effective_ids):
        return "cannot replace %s: it is read-only" % path
    return None


def save_all(figures):
    """{path: figure}: each drawn into a synced temporary file beside its
    path, and only when all are there renamed into place; on any failure
    the temporary files go again and the old pictures stay."""
    written = {}
    target = None  # what a failure is about
    try:
        for target, fig in figures.items():
            folder, name = os.path.split(target)
            # Held off until the name is noted, so a signal cannot leave a
            # file no finally knows of.
            with signals_held():
                fd, temporary = tempfile.mkstemp(prefix="." + name + ".tmp-", dir=folder or ".")
                written[target] = temporary
            with os.fdopen(fd, "wb") as f:
                # No software or date stamp, so the same table gives the same file.
                fig.savefig(f, format="png", dpi=100, metadata={"Software": None})
                f.flush()
                os.fchmod(f.fileno(), 0o644)
                os.fsync(f.fileno())
            pyplot().close(fig)
        # Every name checked before the first rename, so that no failure
        # leaves a new plot beside an old one.
        for target in written:
            problem = replace_problem(target)
            if problem:
                raise PlotError(problem)
        for target in list(written):
            os.replace(written[target], target)
            del written[target]
        for target in {os.path.dirname(path) or "." for path in figures}:
            fd = os.open(target, os.O_RDONLY | os.O_DIRECTORY)
            try:
                os.fsync(fd)
            finally:
                os.close(fd)
    except OSError as e:
        raise PlotError("cannot write %s: %s" % (target, e.strerror))
    finally:
        for temporary in written.values():
            # A signal between a rename and its del leaves the name here
            # after the file has gone.
            try:
                os.unlink(temporary)
            except FileNotFoundError:
                pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    args = parser.parse_args()
    for number in ENDING_SIGNALS:
        signal.signal(number, raise_interrupted)
    try:
        rows = read_rows(os.path.join(args.out_dir, "poses.csv"))
        data, methods, stops, joints = curves(rows), plotted_methods(rows), limits(rows), len(rows[0]["angles"])
        save_all({
            os.path.join(args.out_dir, "area.png"):
                plot(data, methods, stops, joints, [AREA, DISTORTION],
                     "Area of the outline and mean distortion of the triangles inside, against the bend"),
            os.path.join(args.out_dir, "crossings.png"):
                plot(data, methods, stops, joints, [CROSSINGS, FLIPPED],
                     "Self-crossings of the outline and triangles turned over inside, against the bend"),
        })
    except PlotError as e:
        print("compare_plots: %s" % e, file=sys.stderr)
        return 1
    except Interrupted as e:
        return 128 + e.number
    return 0


if __name__ == "__main__":
    sys.exit(main())
