"""Start-up of the real demo and viewer at its edges: under an address-space
limit (ulimit -v) each start either reaches its window or ends with status 1
and one line; and in a soak of many starts at once, some with the window
destroyed by another client 0 to 5 ms after it is made, titled or mapped,
every run reaches its window and ends cleanly, or ends with status 1 and the
destroyed-window line, and none dies of a signal or hangs."""

import re
import signal

import pytest

from demo_harness import read_c_string
from start_runs import displays, in_parallel, programs, start_once  # noqa: F401 (fixtures)

WINDOW_GONE = read_c_string("platform/i_exit.h", "I_WINDOW_GONE_TEXT") + "\n"
START_FAILED = re.compile(re.escape(read_c_string("platform/i_input.h", "I_START_FAILED_FORMAT"))
                          .replace("%s", ".+") + "\n")
WINDOW_REFUSED = re.compile(r"velloran-live: cannot open a \d+x\d+ window: .+\n")
LOADER_REFUSED = re.compile(r".*: error while loading shared libraries: .+\n")
SOAK_STARTS = 500
MOMENTS = ["created", "titled", "mapped"]
DELAYS_US = [0, 1000, 2000, 3000, 4000, 5000]
# The limits tried: from well below what the programs need, in steps fine
# enough to stop between each of the library's threads and buffers, until
# this many limits in a row reach the window.
LIMIT_FROM, LIMIT_STEP, LIMIT_TO = 12 << 20, 256 << 10, 512 << 20
REACHED_IN_A_ROW = 8


def destroys():
    """(moment, microseconds) of every destroy tried, in turn, for ever."""
    while True:
        for delay in DELAYS_US:
            for moment in MOMENTS:
                yield moment, delay


@pytest.mark.parametrize("name", ["demo", "viewer"])
def test_under_a_memory_limit_every_start_ends_cleanly(displays, programs, tool_path, name):
    """Every limit from one the dynamic loader cannot work in up to ones the
    program runs in, each tried twice. Left alone, it reaches its window
    (the demo its mode dialog) and SIGTERM ends it with 143, or it ends with
    status 1 and one line on stderr saying what could not start. With its
    window destroyed 0 to 5 ms after it is made, titled or mapped, it ends
    with status 1 and that line or the destroyed-window line. Nothing on
    stdout, and never a signal or a hang: a library or an Xlib short of
    memory crashes, aborts, or waits for ever for a reply it lost."""
    command, title = programs[name]
    watcher = tool_path("x_new_window")
    destroy = destroys()
    bad, limit, in_a_row, tried = [], LIMIT_FROM, 0, 0
    while in_a_row < REACHED_IN_A_ROW:
        assert limit < LIMIT_TO, "no limit up to %d MiB let the %s start" % (LIMIT_TO >> 20, name)
        runs = [(limit + i // 2 * LIMIT_STEP, next(destroy) if i % 2 else None) for i in range(2 * len(displays))]
        limit += len(displays) * LIMIT_STEP
        results = in_parallel(displays, [
            lambda d, l=l, m=m: (l, m, start_once(d, watcher, command, title, limit=l, moment=m[0] if m else "mapped",
                                                   destroy_after=m[1] if m else None))
            for l, m in runs])
        for l, destroyed, (reached, status, out, err) in results:
            tried += 1
            refused = status == 1 and not out and (START_FAILED.fullmatch(err) or WINDOW_REFUSED.fullmatch(err))
            loader = status == 127 and LOADER_REFUSED.fullmatch(err)
            if destroyed is None:
                in_a_row = in_a_row + 1 if reached else 0
                clean = (reached and status == 128 + signal.SIGTERM and not out and not err) or refused or loader
            else:
                clean = (status == 1 and not out and err == WINDOW_GONE) or refused or loader
            if not clean:
                bad.append("%d KiB, %s: status %s, stdout %r, stderr %r"
                           % (l >> 10, "left alone" if destroyed is None else
                              "destroyed %d us after %s" % (destroyed[1], destroyed[0]), status, out, err))
    assert not bad, "%d of %d starts:\n%s" % (len(bad), tried, "\n".join(bad))


def test_a_soak_of_starts_with_windows_destroyed_at_once(displays, programs, tool_path):
    """SOAK_STARTS starts, several at once, of both programs: a quarter
    left alone, each of which reaches its window and ends with 143 on
    SIGTERM; the rest with their window destroyed 0 to 5 ms after it was
    made, titled or mapped, each of which ends with status 1 and the
    destroyed-window line alone."""
    watcher = tool_path("x_new_window")
    names = sorted(programs)
    cases = []
    for n in range(SOAK_STARTS):
        name = names[n % len(names)]
        kind = (n // len(names)) % (len(MOMENTS) + 1)
        moment = MOMENTS[kind - 1] if kind else "mapped"
        delay = DELAYS_US[(n // (len(names) * (len(MOMENTS) + 1))) % len(DELAYS_US)] if kind else None
        cases.append((name, moment, delay))

    def job(case):
        name, moment, delay = case
        command, title = programs[name]
        return lambda display: (case, start_once(display, watcher, command, title, moment=moment,
                                                 destroy_after=delay))
    bad = []
    for (name, moment, delay), (reached, status, out, err) in in_parallel(displays, [job(c) for c in cases]):
        if delay is None:
            clean = reached and status == 128 + signal.SIGTERM and not out and not err
        else:
            clean = status == 1 and not out and err == WINDOW_GONE
        if not clean:
            bad.append("%s, %s: status %s, window %s, stdout %r, stderr %r"
                       % (name, "left alone" if delay is None else "destroyed %d us after %s" % (delay, moment),
                          status, "reached" if reached else "not reached", out, err))
    assert not bad, "%d of %d starts:\n%s" % (len(bad), len(cases), "\n".join(bad))
