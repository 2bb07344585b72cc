"""velloran-compare telling how a run goes: on a terminal (a pty here) its
status line on stderr, rewritten in place and cleared at the end, and its
summary on stdout, in the numbers tools/crossing_table.py and
tools/mesh_table.py read from the same run's poses.csv; with --quiet
neither, and the same files."""

import os
import pty
import re
import select
import subprocess
import sys
import time

from compare_output import read_folder

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import crossing_table  # noqa: E402  the docs' table of first crossings
import mesh_table  # noqa: E402  the docs' table of the mesh at the limit

DEADLINE = 240  # seconds for the demo's figure on a loaded machine of 2 cores
STATUS = re.compile(r"\rvelloran-compare: [a-z ]+(, \d+ of \d+ poses)?, \d+\.\d s(, about \d+\.\d s left)?\x1b\[K")


def run_on_terminal(arguments):
    """(status, stdout, stderr) of a run whose stdout and stderr are each a
    terminal of its own, read as it goes."""
    masters, slaves = zip(*(pty.openpty() for _ in range(2)))
    process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=slaves[0], stderr=slaves[1])
    for fd in slaves:
        os.close(fd)
    read = {fd: b"" for fd in masters}
    open_fds, end = set(masters), time.monotonic() + DEADLINE
    while open_fds and time.monotonic() < end:
        ready, _, _ = select.select(list(open_fds), [], [], 1.0)
        for fd in ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:  # the terminal's other end closed: EIO
                chunk = b""
            if chunk:
                read[fd] += chunk
            else:
                open_fds.discard(fd)
    status = process.wait(timeout=max(1, end - time.monotonic()))
    for fd in masters:
        os.close(fd)
    # A terminal turns each line end into a carriage return and a line end.
    out, err = (read[fd].decode().replace("\r\n", "\n") for fd in masters)
    return status, out, err


def summary_rows(out):
    """The joint line and {method: [against, with, flipped]} of a summary."""
    lines = out.splitlines()
    head, columns = lines[0], re.split(r"  +", lines[1])
    assert columns == ["method", "first crossing, against", "first crossing, with", "flipped at the limit"], lines
    rows = {}
    for line in lines[2:]:
        cells = line.split()
        assert len(cells) == 4, line
        # Aligned: each cell starts where its heading does.
        for heading, cell in zip(columns[1:], cells[1:]):
            at = lines[1].index(heading)
            assert line[at - 1] == " " and line[at:].split()[0] == cell, line
        rows[cells[0]] = cells[1:]
    return head, rows


def test_status_line_and_summary_on_a_terminal(tool_path, tmp_path):
    """The demo's figure on one thread, so that the run lasts a few ticks
    of the line: the line shows and is cleared, the summary follows it in
    the docs' tables' numbers, and --quiet prints neither."""
    loud, quiet = tmp_path / "loud", tmp_path / "quiet"
    loud.mkdir()
    quiet.mkdir()
    status, out, err = run_on_terminal([tool_path("velloran-compare"), "--jobs", "1", str(loud)])
    assert status == 0, err
    assert STATUS.search(err), repr(err)
    assert STATUS.sub("", err) == "\r\x1b[K", repr(err)  # nothing but the lines, and the last one cleared
    assert "measuring" in err, repr(err)

    head, rows = summary_rows(out)
    poses = crossing_table.read(str(loud / "poses.csv"))
    joint, start_bend, methods, result = crossing_table.numbers(poses)
    assert joint == 1  # the demo's most bent joint is the one the sheet bends
    assert head.startswith("joint 2 (start bend %.0f), joint limit " % abs(start_bend)), head
    _, _, picks = mesh_table.picked(mesh_table.read(str(loud / "poses.csv")))
    limit_bend, limit_rows = picks[0][1]
    assert head == "joint 2 (start bend %.0f), joint limit %.0f" % (abs(start_bend), limit_bend), head
    assert list(rows) == methods
    show = lambda b: "none" if b is None else "%.0f" % b
    for m in methods:
        against, with_ = result[m][:2]
        assert rows[m] == [show(against), show(with_), limit_rows[m]["flipped"]], m

    status, out, err = run_on_terminal([tool_path("velloran-compare"), "--jobs", "1", "--quiet", str(quiet)])
    assert (status, out, err) == (0, "", "")
    assert read_folder(str(quiet)) == read_folder(str(loud))


def test_a_short_run_off_a_terminal_says_nothing_but_its_summary(tool_path, tmp_path):
    """Stderr a pipe, a run of well under the 10 s between lines: no line."""
    strip = os.path.join(os.path.dirname(os.path.abspath(__file__)), "strip_figure.json")
    run = subprocess.run([tool_path("velloran-compare"), "--figure", strip, str(tmp_path)], capture_output=True,
                         text=True, timeout=DEADLINE)
    assert run.returncode == 0 and run.stderr == "", run.stderr
    assert run.stdout.startswith("joint 1 (start bend "), run.stdout
