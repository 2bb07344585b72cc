"""`make run` under a signal sent to the demo alone: make must end as the
demo did, by the same signal, so that the shell reports 128 + its number,
and print nothing of its own. make's signal handler used to race the end of
its child and stop with "wait: No child processes" (status 2). The race
shows when make shares its CPU with busy processes, so each run pins make,
and a couple of busy loops, to one CPU while the signal goes."""

import os
import signal
import subprocess
import sys

import pytest

from demo_harness import ROOT, WINDOW_TITLE, wait_until

MAKE_DEADLINE = 60.0   # make run rechecks the packages and the build first
BUSY_LOOPS = 2


def build_dir(pytestconfig):
    return os.path.dirname(os.path.abspath(pytestconfig.getoption("demo")))


def children(pid):
    """The pids whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                # The command name is in parentheses and may hold spaces.
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def demo_under(pid):
    """The velloran-demo among pid's descendants, if it runs yet."""
    for child in children(pid):
        try:
            with open("/proc/%d/comm" % child) as f:
                if f.read().strip() == "velloran-demo":
                    return child
        except OSError:
            continue
        below = demo_under(child)
        if below:
            return below
    return None


def pinned(cpu):
    return lambda: os.sched_setaffinity(0, {cpu})


@pytest.mark.parametrize("run", range(3))
@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP], ids=lambda s: s.name)
def test_make_run_ends_by_the_demos_signal(xdisplay, pytestconfig, sig, run):
    build = build_dir(pytestconfig)
    # make run configures a build of the demo alone where it finds none:
    # never in the build folder under test.
    if not any(os.path.exists(os.path.join(build, stamp))
               for stamp in (".configured-full", ".configured-demo")):
        pytest.skip("%s was not configured by make" % build)
    cpu = min(os.sched_getaffinity(0))
    make = subprocess.Popen(["make", "-s", "-C", ROOT, "run", "BUILD_DIR=" + build],
                            env=xdisplay.env, stdin=subprocess.DEVNULL, preexec_fn=pinned(cpu),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    busy = []
    try:
        demo = wait_until(lambda: make.poll() is None and demo_under(make.pid),
                          "the demo under make", timeout=MAKE_DEADLINE)
        # Its window shows once its signal handlers are in place.
        wait_until(lambda: xdisplay.x(["xdotool", "search", "--pid", str(demo), "--name",
                                       "^%s$" % WINDOW_TITLE], check=False).stdout.strip(),
                   "the demo's window")
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=pinned(cpu))
                for _ in range(BUSY_LOOPS)]
        os.kill(demo, sig)
        _, errors = make.communicate(timeout=MAKE_DEADLINE)
    finally:
        for loop in busy:
            loop.kill()
            loop.wait()
        if make.poll() is None:
            make.kill()
            make.wait()
    assert make.returncode == -sig, "make ended with %s, expected signal %d; stderr %r" % (
        make.returncode, sig, errors.decode(errors="replace"))
    assert b"make:" not in errors, errors.decode(errors="replace")
