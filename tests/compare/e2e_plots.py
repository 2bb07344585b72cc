"""tools/compare_plots.py on good and bad tables: a bad poses.csv gets one
line naming the file, the line and the problem, status 1, and no plot, the
old plots left as they were; a good one gets both plots, whole; an ending
signal while they are drawn leaves the old plots and no temporary file."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

import pytest
from PIL import Image

from compare_output import read_folder
from demo_harness import in_ci

PLOTS_TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "compare_plots.py")
OLD_PLOTS = {"area.png": b"old area plot", "crossings.png": b"old crossings plot"}


@pytest.fixture(scope="module")
def table(tool_path):
    """The lines of a table as velloran-compare writes it, line ends kept."""
    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run([tool_path("velloran-compare"), folder], capture_output=True, timeout=120)
        assert run.returncode == 0, run.stderr
        with open(os.path.join(folder, "poses.csv"), "rb") as f:
            return f.read().splitlines(keepends=True)


def first_line_of(lines, prefix):
    """The file's line number (from 1) of the first line that starts so."""
    return next(n for n, line in enumerate(lines, 1) if line.startswith(prefix))


def without(lines, n):
    return lines[:n - 1] + lines[n:]


def with_field(lines, n, column, value):
    fields = lines[n - 1].rstrip(b"\n").split(b",")
    fields[column] = value
    return lines[:n - 1] + [b",".join(fields) + b"\n"] + lines[n:]


def need_matplotlib():
    """Skips the test without matplotlib, and fails it in CI."""
    probe = subprocess.run([sys.executable, "-c", "import matplotlib"], capture_output=True)
    if probe.returncode != 0:
        if in_ci():
            pytest.fail("CI: no matplotlib (python3-matplotlib)")
        pytest.skip("no matplotlib (python3-matplotlib)")


def run_plots(folder):
    return subprocess.run([sys.executable, PLOTS_TOOL, folder], capture_output=True, timeout=120)


def place(folder, files):
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# Each bad table: a name, how it is made from the good one's lines, and the
# line the message must name (from 1; 1 is the header).
AREA, METHOD, ANGLE, FLIPPED, DISTORTION_MAX = 7, 5, 2, 8, 10  # columns


def bad_tables(lines):
    methods = sum(1 for line in lines if line.startswith(b"sweep,0,"))
    stress = first_line_of(lines, b"stress,")
    mid_sweep = stress // 2
    pose_2 = 2 + 2 * methods  # the line of the sweep's pose 2
    last = len(lines)
    return [
        ("empty", [], 1),
        ("header_only", lines[:1], 1),
        ("other_columns", [b"set,pose,a,b,c,method,crossings,area\n"] + lines[1:], 1),
        ("random_bytes", [b"\x8f\xff\x00\xfe\xc3\x28 noise\n"], 1),
        ("not_utf8_in_a_row", lines[:5] + [b"sweep,\xff\xfe\n"] + lines[5:], 6),
        ("half_a_row", lines[:9] + [lines[9][:len(lines[9]) // 2] + b"\n"] + lines[10:], 10),
        ("a_field_too_many", lines[:3] + [lines[3].rstrip(b"\n") + b",1\n"] + lines[4:], 4),
        ("not_a_number", with_field(lines, 12, AREA, b"abc"), 12),
        ("nan", with_field(lines, 20, AREA, b"nan"), 20),
        ("infinite_angle", with_field(lines, 21, ANGLE, b"1e999"), 21),
        ("negative_count", with_field(lines, 22, 6, b"-1"), 22),
        # Numbers past what a float or a count holds.
        ("an_overflowing_count", with_field(lines, 23, 6, b"9" * 400), 23),
        ("an_overflowing_pose", with_field(lines, 24, 1, b"1" + b"0" * 30), 24),
        ("an_overflowing_area", with_field(lines, 25, AREA, b"1e999"), 25),
        ("an_overflowing_negative_angle", with_field(lines, 26, ANGLE + 1, b"-1e400"), 26),
        # Rows of one pose with different angles: the first joint's in the
        # second row of sweep pose 1, the last joint's in the last row of
        # stress pose 0.
        ("one_pose_two_first_angles", with_field(lines, 3 + methods, ANGLE, b"150"), 3 + methods),
        ("one_pose_two_last_angles", with_field(lines, stress - 1 + methods, ANGLE + 2, b"-0.5"),
         stress - 1 + methods),
        ("a_flipped_count_not_whole", with_field(lines, 27, FLIPPED, b"1.5"), 27),
        ("an_infinite_distortion", with_field(lines, 28, DISTORTION_MAX, b"inf"), 28),
        ("cut_inside_a_row", lines[:mid_sweep] + [lines[mid_sweep][:20]], mid_sweep + 1),
        ("cut_between_sweep_rows", lines[:mid_sweep], mid_sweep),
        ("a_method_missing", without(lines, mid_sweep), mid_sweep),
        ("a_row_twice", lines[:mid_sweep] + lines[mid_sweep - 1:], mid_sweep + 1),
        # The first two rows of sweep pose 1, whose order the start pose set.
        ("methods_swapped", lines[:1 + methods] + [lines[2 + methods], lines[1 + methods]] + lines[3 + methods:],
         2 + methods),
        ("an_unknown_method", with_field(lines, stress + 1, METHOD, b"xyz"), stress + 1),
        ("a_pose_missing", lines[:pose_2 - 1] + lines[pose_2 - 1 + methods:], pose_2),
        ("the_last_pose_short", lines[:-1], last - 1),
        ("the_start_pose_missing", lines[:1] + lines[1 + methods:], 2),
        ("crlf_line_ends", [line.replace(b"\n", b"\r\n") for line in lines], 1),
    ]


def test_a_bad_table_gets_one_line_and_no_plot(table, tmp_path):
    """Every bad table of the list: status 1, one line that names the file
    and the line, nothing written, the old plots untouched. A missing table
    too, without a line number."""
    failures = []
    for name, lines, line in bad_tables(table):
        folder = tmp_path / name
        folder.mkdir()
        csv = str(folder / "poses.csv")
        files = dict(OLD_PLOTS, **{"poses.csv": b"".join(lines)})
        place(str(folder), files)
        run = run_plots(str(folder))
        message = run.stderr.decode(errors="replace")
        if not (run.returncode == 1 and message.startswith("compare_plots: %s:%d: " % (csv, line))
                and message.count("\n") == 1 and message.endswith("\n")
                and len(message) > len("compare_plots: %s:%d: \n" % (csv, line))):
            failures.append("%s: status %d, %r (line %d expected)" % (name, run.returncode, message, line))
        elif read_folder(str(folder)) != files:
            failures.append("%s: the folder changed" % name)
    assert not failures, "\n".join(failures)

    folder = tmp_path / "no_table"
    folder.mkdir()
    run = run_plots(str(folder))
    assert run.returncode == 1 and run.stderr.decode().startswith("compare_plots: cannot read ") \
        and run.stderr.count(b"\n") == 1, run.stderr
    assert os.listdir(str(folder)) == []


def test_a_good_table_gets_both_plots_whole(table, tmp_path):
    need_matplotlib()
    folder = str(tmp_path)
    place(folder, dict(OLD_PLOTS, **{"poses.csv": b"".join(table)}))
    run = run_plots(folder)
    assert run.returncode == 0 and run.stderr == b"", run.stderr
    assert sorted(os.listdir(folder)) == sorted(list(OLD_PLOTS) + ["poses.csv"])
    for name in OLD_PLOTS:
        path = os.path.join(folder, name)
        with Image.open(path) as image:
            image.verify()
        with Image.open(path) as image:
            image.load()


@pytest.mark.parametrize("blocker", ["folder", "read_only"])
def test_a_plot_that_cannot_be_replaced_leaves_both_old_ones(table, tmp_path, blocker):
    """crossings.png, renamed second, cannot be replaced: area.png is not
    replaced either, and no temporary file stays."""
    need_matplotlib()
    folder = str(tmp_path)
    place(folder, {"area.png": OLD_PLOTS["area.png"], "poses.csv": b"".join(table)})
    crossings = os.path.join(folder, "crossings.png")
    if blocker == "folder":
        os.mkdir(crossings)
        why = "it is a folder"
    else:
        place(folder, {"crossings.png": OLD_PLOTS["crossings.png"]})
        os.chmod(crossings, 0o444)
        why = "it is read-only"
    run = run_plots(folder)
    assert run.returncode == 1
    assert run.stderr == ("compare_plots: cannot replace %s: %s\n" % (crossings, why)).encode()
    with open(os.path.join(folder, "area.png"), "rb") as f:
        assert f.read() == OLD_PLOTS["area.png"]
    assert sorted(os.listdir(folder)) == ["area.png", "crossings.png", "poses.csv"]


def test_a_long_chain_gets_its_panels(tool_path, tmp_path):
    """The eel's table, 15 inner joints and an angle column each: read
    whole, and drawn into both plots with 8 panels for joints spread along
    the chain."""
    need_matplotlib()
    folder = str(tmp_path)
    eel = os.path.join(os.path.dirname(PLOTS_TOOL), "..", "figures", "eel.json")
    run = subprocess.run([tool_path("velloran-compare"), "--figure", eel, folder], capture_output=True, timeout=300)
    assert run.returncode == 0, run.stderr
    run = run_plots(folder)
    assert run.returncode == 0 and run.stderr == b"", run.stderr
    for name in OLD_PLOTS:
        with Image.open(os.path.join(folder, name)) as image:
            assert image.size[1] > 600  # two rows of panels
            image.load()


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP], ids=lambda s: s.name)
def test_a_signal_while_drawing_leaves_the_old_plots_and_no_temporary(table, tmp_path, sig):
    folder = str(tmp_path)
    place(folder, dict(OLD_PLOTS, **{"poses.csv": b"".join(table)}))
    # The signal must come while a plot is being drawn into its temporary
    # file; a run that ends before one shows is tried again.
    for attempt in range(5):
        run = subprocess.Popen([sys.executable, PLOTS_TOOL, folder],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 120
        while run.poll() is None and time.monotonic() < deadline:
            if any(".tmp-" in name for name in os.listdir(folder)):
                run.send_signal(sig)
                break
            time.sleep(0.001)
        out, err = run.communicate(timeout=120)
        if run.returncode != 0:
            break
        place(folder, OLD_PLOTS)
    assert run.returncode == 128 + sig, (run.returncode, err)
    assert err == b"" and out == b""
    assert read_folder(folder) == dict(OLD_PLOTS, **{"poses.csv": b"".join(table)})


def test_a_signal_taken_by_another_thread_waits_for_the_hold():
    """The making of a temporary file holds the ending signals off: even
    one that another thread takes, as numpy's OpenBLAS threads may, whose
    handler Python runs in the main thread whatever its mask. It is raised
    once the hold ends."""
    sys.path.insert(0, os.path.dirname(PLOTS_TOOL))
    try:
        import compare_plots
    finally:
        sys.path.pop(0)
    # A thread made before any mask, as a library's are when it loads.
    sleeper = threading.Thread(target=time.sleep, args=(1,), daemon=True)
    sleeper.start()
    old = signal.signal(signal.SIGTERM, compare_plots.raise_interrupted)
    reached_the_end = False
    try:
        with pytest.raises(compare_plots.Interrupted):
            with compare_plots.signals_held():
                os.kill(os.getpid(), signal.SIGTERM)
                for _ in range(50):  # time for the handler to run, were it not held
                    time.sleep(0.001)
                reached_the_end = True
    finally:
        signal.signal(signal.SIGTERM, old)
    assert reached_the_end


def import_plots():
    sys.path.insert(0, os.path.dirname(PLOTS_TOOL))
    try:
        import compare_plots
    finally:
        sys.path.pop(0)
    return compare_plots


def test_a_two_bone_figure_gets_true_axes(tool_path, tmp_path):
    """The script runs as the README gives it, tools/compare_plots.py
    OUT_DIR. For a figure of two bones (one inner joint) the mean
    distortion's axis starts at 0, as every value does, not in negative
    decades; the counts' lines are moved apart by less than half a count
    each, the legend giving each line's move, so that each still reads as
    its own count."""
    need_matplotlib()
    folder = str(tmp_path / "out")
    strip = os.path.join(os.path.dirname(os.path.abspath(__file__)), "strip_figure.json")
    subprocess.run([tool_path("velloran-compare"), "--figure", strip, folder], check=True)
    run = subprocess.run([PLOTS_TOOL, folder], capture_output=True, timeout=120)
    assert run.returncode == 0 and run.stderr == b"", run.stderr
    assert {"area.png", "crossings.png"} <= set(os.listdir(folder))

    plots = import_plots()
    rows = plots.read_rows(os.path.join(folder, "poses.csv"))
    data, methods, stops = plots.curves(rows), plots.methods_of(rows), plots.limits(rows)
    area = plots.plot(data, methods, stops, 1, [plots.AREA, plots.DISTORTION], "area")
    assert area.axes[1].get_ylim()[0] == 0
    counts = plots.plot(data, methods, stops, 1, [plots.CROSSINGS, plots.FLIPPED], "counts")
    for ax in counts.axes:
        legend = ax.get_legend()
        assert "moved" in legend.get_title().get_text()
        labels = [text.get_text() for text in legend.get_texts()]
        assert len(labels) == len(methods)
        for line, label in zip(ax.get_lines(), labels):
            shift = float(label.rsplit(" ", 1)[1])
            assert abs(shift) < 0.5, label
            assert all(round(y - shift, 9) == round(y) for y in line.get_ydata()), label
