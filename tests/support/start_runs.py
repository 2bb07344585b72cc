"""Starts of the programs with a window, many at a time, each watched until
its window comes, as tests/platform/e2e_start.py and e2e_late_display.py run
them:

    from start_runs import displays, in_parallel, programs, start_once  # fixtures too

    def test_it(displays, programs, tool_path):
        command, title = programs["viewer"]
        jobs = [lambda d: start_once(d, tool_path("x_new_window"), command, title)]
        reached, status, out, err = in_parallel(displays, jobs)[0]

x_new_window takes the first new window on its display, so each display
holds one start at a time: in_parallel hands each job a display of its own.
"""

import os
import resource
import select
import signal
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from demo_harness import DEADLINE, WINDOW_TITLE, XDisplay
from live_harness import LIVE_TITLE


def workers():
    """Starts at once: twice the cores this may run on, so that they load
    the machine."""
    return max(4, min(12, 2 * len(os.sched_getaffinity(0))))


@pytest.fixture(scope="module")
def displays(xdisplay):
    """One private display per worker, the run's own among them."""
    opened = []
    try:
        for _ in range(workers() - 1):
            opened.append(XDisplay(xdisplay.demo_path).__enter__())
        yield [xdisplay] + opened
    finally:
        for display in opened:
            display.__exit__(None, None, None)


@pytest.fixture(scope="module")
def programs(xdisplay, tool_path):
    """{name: (command, window title)} of the two programs with a window."""
    return {"demo": ([xdisplay.demo_path], WINDOW_TITLE),
            "viewer": ([tool_path("velloran-live")], LIVE_TITLE)}


def start_once(display, watcher, command, title, limit=None, moment="mapped", destroy_after=None,
               env=None, started=None):
    """Starts command on the display (with env instead of the display's, if
    given; started(), if given, is called once it runs) and waits for its
    window to come at the moment (destroying it destroy_after microseconds
    later, if given) or for it to end. A window left standing then gets
    SIGTERM. Returns (reached, status, stdout, stderr), status negative for
    a signal."""
    watch = [watcher, moment] + ([title] if moment == "titled" else [])
    watch += [str(destroy_after)] if destroy_after is not None else []
    tool = subprocess.Popen(watch, env=display.env, stdout=subprocess.PIPE, text=True)
    try:
        assert tool.stdout.readline() == "ready\n", "x_new_window did not start"

        def limited():
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        proc = subprocess.Popen(command, env=env or display.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limited)
        if started:
            started()
        reached, end = False, time.monotonic() + DEADLINE
        while proc.poll() is None and not reached and time.monotonic() < end:
            reached = bool(select.select([tool.stdout], [], [], 0.05)[0]) and bool(tool.stdout.readline())
        if reached and destroy_after is None:
            proc.send_signal(signal.SIGTERM)
        try:
            out, err = proc.communicate(timeout=DEADLINE)
            status = proc.returncode
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            status = "still running %d s on" % DEADLINE
        return reached, status, out.decode(errors="replace"), err.decode(errors="replace")
    finally:
        tool.kill()
        tool.wait()


def in_parallel(displays, jobs):
    """Runs job(display) for every job, each display one at a time."""
    free = list(displays)

    def run(job):
        display = free.pop()
        try:
            return job(display)
        finally:
            free.append(display)
    with ThreadPoolExecutor(len(displays)) as pool:
        return list(pool.map(run, jobs))
